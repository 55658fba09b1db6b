// Runs the QML tests of the pages against recording stand-ins for the three objects the program
// publishes to QML (ui_View, hid, ui_Ctl). The stand-in controller keeps profile, default-profile,
// global and name-list values in maps the tests fill and read, and records every call as one line
// "name arg arg ..." (lists as compact JSON), so a test states exactly what a page sent.
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariant>
#include <QRegularExpression>
#include <QtQuickTest>

#include "DeviceSession.h"
#include "SettingsBackend.h"

namespace {
// A round trip through JSON turns script arrays and nested variants into a plain QVariantList;
// anything that is not an array, including an invalid variant or a string, gives an empty list.
QVariantList plainList(const QVariant &v)
{
    // Script arrays arrive as QJSValue; the stores hold plain lists.
    const QVariant plain = v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    return QJsonValue::fromVariant(plain).toArray().toVariantList();
}
// A script array counts as a list just like a C++ QVariantList or QStringList, so both record the
// same way.
bool isList(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        return v.value<QJSValue>().isArray();
    return v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList;
}
// A list becomes compact JSON, so ["a",1] is written exactly as ["a",1]; any other value uses
// toString(), so a bool reads "true".
QString argText(const QVariant &v)
{
    if (isList(v))
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(
                                     v.metaType() == QMetaType::fromType<QJSValue>() ? plainList(v) : v.toList()))
                                     .toJson(QJsonDocument::Compact));
    return v.toString();
}
}

// The MEMBER properties let a QML test fill and read these maps and logs directly, before and
// after a page acts.
class FakeView : public QObject, public SettingsBackend
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap globals MEMBER globals)
    Q_PROPERTY(QVariantMap profile MEMBER profile)
    Q_PROPERTY(QVariantMap defaults MEMBER defaults)
    Q_PROPERTY(QVariantMap nameLists MEMBER nameLists)
    Q_PROPERTY(QVariantMap langs MEMBER langs)
    Q_PROPERTY(QVariantMap macros MEMBER macros)
    Q_PROPERTY(QVariant importFile MEMBER importFile)
    Q_PROPERTY(QVariantList calls MEMBER calls)
    Q_PROPERTY(QVariantList enabledLog MEMBER enabledLog)
    Q_PROPERTY(int currentDPI MEMBER currentDPI)
    Q_PROPERTY(int currentProfile MEMBER currentProfile)
    Q_PROPERTY(bool loadProfileResult MEMBER loadProfileResult)
public:
    QVariantMap globals;    // apConfig keys, "group/key" -> value
    QVariantMap profile;    // current profile keys
    QVariantMap defaults;   // default profile keys (isRecovery reads)
    QVariantMap nameLists;  // type number as text -> list
    QVariantMap langs;      // group -> list; a group not listed answers ["group:lang"]
    QVariantMap macros;     // macro name -> list of events, then the repeat count
    QVariant importFile;    // events (+ repeat) an import reads; unset = cancelled
    // One text line per recorded call, in the order the calls came.
    QVariantList calls;
    // setEnabled arguments only; they are kept apart from calls.
    QVariantList enabledLog;
    // These start values must match the ones reset() restores.
    int currentDPI = 1;
    int currentProfile = 1;
    bool loadProfileResult = true;

    // For example, record("setData", {"mouse/dpi", 3}) appends "setData mouse/dpi 3".
    void record(const QString &name, const QVariantList &args = {})
    {
        QStringList parts{name};
        for (const QVariant &a : args)
            parts << argText(a);
        calls << parts.join(QLatin1Char(' '));
    }

signals:
    // reset() was called: the test that follows gets a new session.
    void wasReset();

public:
    // All state is cleared before wasReset is emitted, so the new session Setup builds on that
    // signal reads empty maps.
    Q_INVOKABLE void reset()
    {
        globals.clear();
        profile.clear();
        defaults.clear();
        nameLists.clear();
        langs.clear();
        macros.clear();
        importFile = QVariant();
        calls.clear();
        enabledLog.clear();
        currentDPI = 1;
        currentProfile = 1;
        loadProfileResult = true;
        emit wasReset();
    }
    // Calls whose line starts with prefix.
    Q_INVOKABLE QVariantList callsOf(const QString &prefix) const
    {
        QVariantList out;
        for (const QVariant &c : calls)
            if (c.toString().startsWith(prefix))
                out << c;
        return out;
    }

    Q_INVOKABLE QVariant getGlobalData(QVariant key) override
    {
        record(QStringLiteral("getGlobalData"), {key});
        // An unknown key gives an invalid QVariant.
        return globals.value(key.toString());
    }
    Q_INVOKABLE void setGlobalData(QVariant key, QVariant tmpdata) override
    {
        record(QStringLiteral("setGlobalData"), {key, tmpdata});
        // Script arrays are kept as lists, as the real store writes them.
        globals.insert(key.toString(), isList(tmpdata) ? QVariant(plainList(tmpdata)) : QVariant(tmpdata.toString()));
    }
    Q_INVOKABLE QVariant getData(QVariant key, bool isRecovery) override
    {
        record(QStringLiteral("getData"), {key, isRecovery});
        // isRecovery reads the defaults map; otherwise the current profile map is read.
        return (isRecovery ? defaults : profile).value(key.toString());
    }
    Q_INVOKABLE void setData(QVariant key, QVariant data) override
    {
        record(QStringLiteral("setData"), {key, data});
        // Stored as text, unlike setDataList, which keeps the list it is given.
        profile.insert(key.toString(), data.toString());
    }
    Q_INVOKABLE QVariantList getDataList(QVariant key, bool isRecovery) override
    {
        record(QStringLiteral("getDataList"), {key, isRecovery});
        return plainList((isRecovery ? defaults : profile).value(key.toString()));
    }
    Q_INVOKABLE void setDataList(QVariant key, QVariantList datalist) override
    {
        record(QStringLiteral("setDataList"), {key, datalist});
        profile.insert(key.toString(), datalist);
    }
    Q_INVOKABLE QVariantList mouseGetKeydefine(QVariant index, bool fromDefault) override
    {
        record(QStringLiteral("mouseGetKeydefine"), {index, fromDefault});
        // Index 3 reads "mouseKeyMatrix/3" from the map that fromDefault chooses.
        const QString key = QStringLiteral("mouseKeyMatrix/") + index.toString();
        return plainList((fromDefault ? defaults : profile).value(key));
    }
    Q_INVOKABLE QStringList getLangStrings(QString typeStr, QString langCode) override
    {
        record(QStringLiteral("getLangStrings"), {typeStr, langCode});
        if (langs.contains(typeStr))
            return langs.value(typeStr).toStringList();
        // An unlisted group answers one item naming itself, so ("main","en") gives ["main:en"].
        return {typeStr + QLatin1Char(':') + langCode};
    }
    Q_INVOKABLE QVariantList getNameList(QVariant type) override
    {
        record(QStringLiteral("getNameList"), {type});
        // The key is the type's text form, so type 0 reads "0"; a missing type gives an empty
        // list.
        return plainList(nameLists.value(type.toString()));
    }
    Q_INVOKABLE QVariant updataNameList(QVariant type, QStringList nameList) override
    {
        record(QStringLiteral("updataNameList"), {type, nameList});
        // Replaces the whole list and always reports success.
        nameLists.insert(type.toString(), nameList);
        return true;
    }
    Q_INVOKABLE QStringList loadMacroIni(QVariant name) override
    {
        record(QStringLiteral("loadMacroIni"), {name});
        // An unknown macro gives an empty list.
        return macros.value(name.toString()).toStringList();
    }
    Q_INVOKABLE QVariant saveMacroIni(QVariant name, QStringList events, QVariant repeat)
    {
        record(QStringLiteral("saveMacroIni"), {name, events, repeat});
        // Like the store: only an existing macro is saved, and it reads back with its repeat last.
        if (!macros.contains(name.toString()))
            return false;
        // Events ["a","b"] with repeat 2 are stored as ["a","b","2"].
        macros.insert(name.toString(), QStringList(events) << repeat.toString());
        return true;
    }
    Q_INVOKABLE QVariant createMacroIni(QVariant name, QVariant macroIndex)
    {
        record(QStringLiteral("createMacroIni"), {name, macroIndex});
        // A new macro holds only ["1"] and replaces any macro of the same name.
        macros.insert(name.toString(), QStringList{QStringLiteral("1")});
        return true;
    }
    Q_INVOKABLE QVariant deleteMacroIni(QVariant name)
    {
        record(QStringLiteral("deleteMacroIni"), {name});
        // True only when a macro by that name existed.
        return macros.remove(name.toString()) > 0;
    }
    // Import: the file the test put under importFile (none: the dialog was cancelled).
    Q_INVOKABLE bool loadMacroFile(QVariant macroFileName)
    {
        record(QStringLiteral("loadMacroFile"), {macroFileName});
        if (!importFile.isValid())
            return false;
        // An import never overwrites an existing macro, yet still reports success.
        if (!macros.contains(macroFileName.toString()))
            macros.insert(macroFileName.toString(), importFile);
        return true;
    }
    Q_INVOKABLE void saveMacroFile(QVariant macroFileName)
    {
        record(QStringLiteral("saveMacroFile"), {macroFileName});
    }
    Q_INVOKABLE QVariant mouseSendMacroData(QVariantList macroData, QVariant macroIndex) override
    {
        record(QStringLiteral("mouseSendMacroData"), {macroData, macroIndex});
        return true;
    }
    // Not recorded: only the value is returned.
    Q_INVOKABLE QVariant mouseGetCurrentDPI() override { return currentDPI; }
    Q_INVOKABLE QVariant mouseReadCurrentProfile()
    {
        record(QStringLiteral("mouseReadCurrentProfile"));
        return currentProfile;
    }
    // Logged only in enabledLog, never in calls.
    Q_INVOKABLE void setEnabled(bool enabled) { enabledLog << enabled; }
    Q_INVOKABLE void setCurrentProfile(int profile) override { record(QStringLiteral("setCurrentProfile"), {profile}); }
    Q_INVOKABLE void resetProfile(int profile) override { record(QStringLiteral("resetProfile"), {profile}); }
    // What the import dialog answers: false as if the user cancelled.
    Q_INVOKABLE bool loadProfile(int profile)
    {
        record(QStringLiteral("loadProfile"), {profile});
        return loadProfileResult;
    }
    Q_INVOKABLE void saveProfile(int profile) { record(QStringLiteral("saveProfile"), {profile}); }
    Q_INVOKABLE void mouseSetCursorSpeed(uint cursorSpeed) override { record(QStringLiteral("mouseSetCursorSpeed"), {cursorSpeed}); }
    Q_INVOKABLE void mouseSetDoubleClickSpeed(uint speed) override { record(QStringLiteral("mouseSetDoubleClickSpeed"), {speed}); }
    Q_INVOKABLE void mouseSetVerticalScrollLines(uint lines) override
    {
        record(QStringLiteral("mouseSetVerticalScrollLines"), {lines});
    }
    Q_INVOKABLE void mouseSetReportRate(uchar rate) override { record(QStringLiteral("mouseSetReportRate"), {rate}); }
    Q_INVOKABLE void mouseSetCurrentDPI(uchar stage) override { record(QStringLiteral("mouseSetCurrentDPI"), {stage}); }
    Q_INVOKABLE void mouseResetKeyMatrix() override { record(QStringLiteral("mouseResetKeyMatrix")); }
    Q_INVOKABLE void mouseSwitchKeyMatrix(int indexNo) override { record(QStringLiteral("mouseSwitchKeyMatrix"), {indexNo}); }
    Q_INVOKABLE void mouseSetKeyMatrix(QVariantList src64, bool isSendData, QVariantList otherParam) override
    {
        record(QStringLiteral("mouseSetKeyMatrix"), {src64, isSendData, otherParam});
    }
    Q_INVOKABLE void mouseSetDpi(int dpiCount, QString sensorType, QVariantList dpiValueArray) override
    {
        record(QStringLiteral("mouseSetDpi"), {dpiCount, sensorType, dpiValueArray});
    }
    Q_INVOKABLE void mouseSetRGBEffect(uchar effect, uchar option1, uchar option2) override
    {
        record(QStringLiteral("mouseSetRGBEffect"), {effect, option1, option2});
    }
    Q_INVOKABLE void mouseSetRGBColor(uchar type, QVariantList src24) override
    {
        record(QStringLiteral("mouseSetRGBColor"), {type, src24});
    }
    Q_INVOKABLE void mouseSetFixColor(QVariantList src3) override
    {
        // Wrapped in a one-item list so the line reads "mouseSetFixColor [..]" rather than the
        // colours as separate arguments.
        record(QStringLiteral("mouseSetFixColor"), QVariantList{QVariant(src3)});   // one list argument
    }
    Q_INVOKABLE QVariant getselectGun(QVariant index)
    {
        record(QStringLiteral("getselectGun"), {index});
        // Read from the profile map under "selectGun/<index>".
        return profile.value(QStringLiteral("selectGun/") + index.toString());
    }
    Q_INVOKABLE QVariantList getGunData(QVariant name) override
    {
        record(QStringLiteral("getGunData"), {name});
        return plainList(globals.value(QStringLiteral("gunData/") + name.toString()));
    }
    Q_INVOKABLE QStringList getGunDataKey()
    {
        record(QStringLiteral("getGunDataKey"));
        // The key list is the globals entry "gunDataKey".
        return globals.value(QStringLiteral("gunDataKey")).toStringList();
    }
    // Gun records live beside the globals as "gunData/<index>", where getGunData reads them.
    Q_INVOKABLE void mouseSaveGundata(QVariant index, QVariantList src6) override
    {
        record(QStringLiteral("mouseSaveGundata"), {index, src6});
        globals.insert(QStringLiteral("gunData/") + index.toString(), src6);
    }
    Q_INVOKABLE void mouseSendGundata(int mode, QVariantList data) override
    {
        record(QStringLiteral("mouseSendGundata"), {mode, data});
    }
    // Like the store's one operation: the macro file, the stored list and the bindings.
    Q_INVOKABLE QVariant renameMacro(QVariant oldname, QVariant newname)
    {
        record(QStringLiteral("renameMacro"), {oldname, newname});
        const QString from = oldname.toString(), to = newname.toString();
        // Renaming onto an existing macro is refused, and nothing else changes.
        if (macros.contains(to))
            return false;
        // A missing source macro still lets the name list and the bindings be renamed, and the
        // call returns true.
        if (macros.contains(from))
            macros.insert(to, macros.take(from));
        QStringList list = nameLists.value(QStringLiteral("0")).toStringList();
        // The pattern is escaped and anchored, so only an entry exactly equal to the old name
        // changes: "a.b" does not touch "axb".
        list.replaceInStrings(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(from) + u'$'), to);
        nameLists.insert(QStringLiteral("0"), list);
        // Only "mouseMacroKey/" entries whose value equals the old name are rebound.
        for (auto it = profile.begin(); it != profile.end(); ++it) {
            if (it.key().startsWith(QLatin1String("mouseMacroKey/")) && it.value().toString() == from)
                it.value() = to;
        }
        return true;
    }
    Q_INVOKABLE QVariant deleteMacro(QVariant macroName)
    {
        record(QStringLiteral("deleteMacro"), {macroName});
        QStringList list = nameLists.value(QStringLiteral("0")).toStringList();
        // Every copy of the name goes from list "0"; the result reports only whether the macro
        // itself existed.
        list.removeAll(macroName.toString());
        nameLists.insert(QStringLiteral("0"), list);
        return macros.remove(macroName.toString()) > 0;
    }
    // Only recorded; it changes no map.
    Q_INVOKABLE void deleteMacroUpdateProfile(QVariant macroName)
    {
        record(QStringLiteral("deleteMacroUpdateProfile"), {macroName});
    }
    Q_INVOKABLE QVariant modifyMacroNameUpdateProfile(QVariant oldname, QVariant newname)
    {
        record(QStringLiteral("modifyMacroNameUpdateProfile"), {oldname, newname});
        return true;
    }
};

// Records the profile-switch command of the device link as "02H" followed by the profile.
class FakeLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls MEMBER calls)
public:
    QVariantList calls;
    Q_INVOKABLE void hid560_02H_SetCurrentProfile(uchar profile)
    {
        calls << QStringLiteral("02H %1").arg(profile);
    }
    Q_INVOKABLE void reset() { calls.clear(); }
};

// Window commands become short lines such as "x 100".
class FakeControler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls MEMBER calls)
public:
    QVariantList calls;
    Q_INVOKABLE void onMinimize() { calls << QStringLiteral("minimize"); }
    Q_INVOKABLE void onClose() { calls << QStringLiteral("close"); }
    Q_INVOKABLE void onXChanged(int x) { calls << QStringLiteral("x %1").arg(x); }
    Q_INVOKABLE void onYChanged(int y) { calls << QStringLiteral("y %1").arg(y); }
    Q_INVOKABLE void reset() { calls.clear(); }
};

class Setup : public QObject
{
    Q_OBJECT
    FakeView view;
    FakeLink link;
    FakeControler controler;
    // A child of this Setup, replaced with a new one on every reset.
    DeviceSession *session = nullptr;
public slots:
    // QUICK_TEST_MAIN_WITH_SETUP calls this once the engine exists and before any test runs, so
    // the context properties are set before the pages load.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("ui_View"), &view);
        engine->rootContext()->setContextProperty(QStringLiteral("hid"), &link);
        engine->rootContext()->setContextProperty(QStringLiteral("ui_Ctl"), &controler);
        // Each test starts on a session of its own, as the program starts on a new one: what one
        // test left in the models does not leak into the next.
        auto freshSession = [this, engine] {
            // deleteLater lets bindings still pointing at the old session finish before the object
            // is destroyed.
            if (session)
                session->deleteLater();
            session = new DeviceSession(&view, this);
            engine->rootContext()->setContextProperty(QStringLiteral("session"), session);
        };
        freshSession();
        // Each reset() from a test builds a new session; with this as the context object, the
        // connection ends when Setup is destroyed.
        connect(&view, &FakeView::wasReset, this, freshSession);
        // The automatic profiles' rules and focus are the program's; the dialog shows none here.
        engine->rootContext()->setContextProperty(QStringLiteral("autoProfiles"), QVariant::fromValue<QObject *>(nullptr));
    }
};

// Generates main(), which runs the QML tests with Setup attached to the engine.
QUICK_TEST_MAIN_WITH_SETUP(qml_main, Setup)
#include "tst_qml_main.moc"
