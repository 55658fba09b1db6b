/*
 * Implements SettingsBackend over in-memory maps that a test fills before exercising a model.
 * Reads are answered from those maps, and each changing call goes through record(), which appends
 * one text line to calls. Several writes also update the maps, so later reads see the change:
 * setData, setDataList, setGlobalData, updataNameList, mouseSetKeyMatrix, mouseSetCurrentDPI and
 * mouseSaveGundata. Other writes are only logged. callsOf() lets a test look at just the calls of
 * one kind.
 */
#pragma once
#include "SettingsBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QStringList>

// A controller for model tests: profile, factory-profile and global values in maps, and every
// call that changes a file or reaches the mouse recorded as one line "name arg arg ..." (lists
// as compact JSON), so a test states exactly what a model stored and sent, in order.
class RecordingBackend : public SettingsBackend
{
public:
    QMap<QString, QVariant> profile;   // current profile, "group/key" -> value (lists as lists)
    QMap<QString, QVariant> defaults;  // factory profile
    QMap<QString, QVariant> globals;   // program settings
    QMap<QString, QStringList> langs;  // text group -> texts
    QMap<QString, QVariantList> nameLists;
    QMap<QString, QStringList> macros;  // macro name -> its file's lines
    QMap<int, QVariantList> keyDefines;  // button -> stored entry (four codes)
    QMap<int, QVariantList> factoryKeyDefines;  // the factory profile's entries
    // Returned by mouseGetCurrentDPI and replaced by each mouseSetCurrentDPI call.
    QVariant currentDpi = 1;
    // The log of changing calls, in the order they were made.
    QStringList calls;

    // Lists and string lists become compact JSON arrays; for example, QStringList{"a","b"} becomes
    // ["a","b"]. Everything else goes through toString(), so a bool is shown as true or false.
    static QString text(const QVariant &v)
    {
        if (v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList)
            return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(v.toList())).toJson(QJsonDocument::Compact));
        return v.toString();
    }
    // Arguments are joined with single spaces, so a string argument that contains spaces looks the
    // same as several separate arguments.
    void record(const QString &name, const QVariantList &args = {})
    {
        QStringList parts{name};
        for (const QVariant &a : args)
            parts << text(a);
        calls << parts.join(QLatin1Char(' '));
    }
    // Matches by prefix only, so a "setData" prefix also picks up "setDataList" lines.
    QStringList callsOf(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

    // A key that is absent from the chosen map returns an invalid QVariant.
    QVariant getData(QVariant key, bool isRecovery) override
    {
        return (isRecovery ? defaults : profile).value(key.toString());
    }
    QVariantList getDataList(QVariant key, bool isRecovery) override
    {
        return (isRecovery ? defaults : profile).value(key.toString()).toList();
    }
    void setData(QVariant key, QVariant data) override
    {
        record(QStringLiteral("setData"), {key, data});
        // Stores the string form of data, so a later getData returns a string QVariant even when
        // an int was written. The log above keeps the original value.
        profile.insert(key.toString(), data.toString());
    }
    void setDataList(QVariant key, QVariantList list) override
    {
        record(QStringLiteral("setDataList"), {key, list});
        profile.insert(key.toString(), list);
    }
    QVariant getGlobalData(QVariant key) override { return globals.value(key.toString()); }
    void setGlobalData(QVariant key, QVariant data) override
    {
        record(QStringLiteral("setGlobalData"), {key, data});
        globals.insert(key.toString(), data);
    }
    QStringList getLangStrings(QString type, QString) override { return langs.value(type); }
    QVariantList getNameList(QVariant type) override { return nameLists.value(type.toString()); }
    QVariant updataNameList(QVariant type, QStringList list) override
    {
        record(QStringLiteral("updataNameList"), {type, list});
        // Converts the list to a QVariantList, so getNameList returns the stored names. The call
        // always reports success.
        nameLists.insert(type.toString(), QVariantList(list.begin(), list.end()));
        return true;
    }
    QStringList loadMacroIni(QVariant name) override { return macros.value(name.toString()); }
    void setCurrentProfile(int n) override { record(QStringLiteral("setCurrentProfile"), {n}); }
    void resetProfile(int n) override { record(QStringLiteral("resetProfile"), {n}); }
    // An index with no stored entry gives an empty list.
    QVariantList mouseGetKeydefine(QVariant index, bool isRecovery) override
    {
        return (isRecovery ? factoryKeyDefines : keyDefines).value(index.toInt());
    }
    // The controller keeps a matrix of 64 codes in the profile whether or not it sends it.
    void mouseSetKeyMatrix(QVariantList src64, bool send, QVariantList other) override
    {
        record(QStringLiteral("mouseSetKeyMatrix"), {src64, send, other});
        // Only a 64-entry list is split. Button k gets elements 4k to 4k+3; for example, button 2
        // gets elements 8 to 11. A list of any other size is only logged.
        if (src64.size() == 64)
            for (int k = 0; k < 16; ++k)
                keyDefines.insert(k, src64.mid(k * 4, 4));
    }
    void mouseSwitchKeyMatrix(int index) override { record(QStringLiteral("mouseSwitchKeyMatrix"), {index}); }
    void mouseResetKeyMatrix() override { record(QStringLiteral("mouseResetKeyMatrix")); }
    QVariant mouseSendMacroData(QVariantList data, QVariant index) override
    {
        record(QStringLiteral("mouseSendMacroData"), {data, index});
        return true;
    }
    void mouseSetDpi(int count, QString sensor, QVariantList values) override
    {
        record(QStringLiteral("mouseSetDpi"), {count, sensor, values});
    }
    void mouseSetCurrentDPI(uchar stage) override
    {
        record(QStringLiteral("mouseSetCurrentDPI"), {int(stage)});
        currentDpi = int(stage);
    }
    QVariant mouseGetCurrentDPI() override { return currentDpi; }
    void mouseSetReportRate(uchar rate) override { record(QStringLiteral("mouseSetReportRate"), {int(rate)}); }
    // Gun records as "gunData/<row>" beside the globals.
    QVariantList getGunData(QVariant name) override { return globals.value(QStringLiteral("gunData/") + name.toString()).toList(); }
    // Uses this->record because the parameter named record hides the member function. The gun row
    // is stored under "gunData/<index>", so getGunData with the same name reads it back.
    void mouseSaveGundata(QVariant index, QVariantList record) override
    {
        this->record(QStringLiteral("mouseSaveGundata"), {index, record});
        globals.insert(QStringLiteral("gunData/") + index.toString(), record);
    }
    void mouseSendGundata(int mode, QVariantList data) override { record(QStringLiteral("mouseSendGundata"), {mode, data}); }
    void mouseSetCursorSpeed(uint speed) override { record(QStringLiteral("mouseSetCursorSpeed"), {speed}); }
    void mouseSetDoubleClickSpeed(uint speed) override { record(QStringLiteral("mouseSetDoubleClickSpeed"), {speed}); }
    void mouseSetVerticalScrollLines(uint lines) override { record(QStringLiteral("mouseSetVerticalScrollLines"), {lines}); }
    void mouseSetRGBEffect(uchar effect, uchar o1, uchar o2) override
    {
        record(QStringLiteral("mouseSetRGBEffect"), {int(effect), int(o1), int(o2)});
    }
    void mouseSetRGBColor(uchar type, QVariantList src24) override
    {
        record(QStringLiteral("mouseSetRGBColor"), {int(type), src24});
    }
    void mouseSetFixColor(QVariantList src3) override { record(QStringLiteral("mouseSetFixColor"), {QVariant(src3)}); }
};
