#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// What the models need of the settings controller: the current and the factory profile, the
// program's own settings, the stores' lists, and the commands to the mouse. The program's
// controller (ui_View) is one; the page tests' recording stand-in is another, so a model sends
// exactly what the page's own call would.
class SettingsBackend
{
public:
    virtual ~SettingsBackend() = default;

    // Profile keys ("group/key") of the current profile, or of the factory profile (isRecovery).
    virtual QVariant getData(QVariant key, bool isRecovery) = 0;
    virtual QVariantList getDataList(QVariant key, bool isRecovery) = 0;
    virtual void setData(QVariant key, QVariant data) = 0;
    virtual void setDataList(QVariant key, QVariantList datalist) = 0;
    // The program's own settings (apConfig).
    virtual QVariant getGlobalData(QVariant key) = 0;
    virtual void setGlobalData(QVariant key, QVariant tmpdata) = 0;
    virtual QStringList getLangStrings(QString typeStr, QString langCode) = 0;
    virtual QVariantList getNameList(QVariant type) = 0;
    virtual QVariant updataNameList(QVariant type, QStringList nameList) = 0;
    virtual QStringList loadMacroIni(QVariant name) = 0;

    // Profiles.
    virtual void setCurrentProfile(int profile) = 0;
    virtual void resetProfile(int profile) = 0;

    // The mouse.
    virtual QVariantList mouseGetKeydefine(QVariant index, bool isRecovery) = 0;
    virtual void mouseSetKeyMatrix(QVariantList src64, bool isSendData, QVariantList otherParam) = 0;
    virtual void mouseSwitchKeyMatrix(int indexNo) = 0;
    virtual void mouseResetKeyMatrix() = 0;
    virtual QVariant mouseSendMacroData(QVariantList macroData, QVariant macroIndex) = 0;
    virtual void mouseSetDpi(int dpiCount, QString sensorType, QVariantList dpiValueArray) = 0;
    virtual void mouseSetCurrentDPI(uchar currentDPI) = 0;
    virtual QVariant mouseGetCurrentDPI() = 0;
    virtual void mouseSetReportRate(uchar rate) = 0;
    virtual void mouseSetRGBEffect(uchar effect, uchar option1, uchar option2) = 0;
    virtual void mouseSetRGBColor(uchar type, QVariantList src24) = 0;
    virtual void mouseSetFixColor(QVariantList src3) = 0;
    // The guns: records of the gun data file (by row), and a gun slot's values to the mouse.
    virtual QVariantList getGunData(QVariant name) = 0;
    virtual void mouseSaveGundata(QVariant index, QVariantList src6) = 0;
    virtual void mouseSendGundata(int mode, QVariantList data) = 0;
    // The desktop's pointer settings.
    virtual void mouseSetCursorSpeed(uint cursorSpeed) = 0;
    virtual void mouseSetDoubleClickSpeed(uint speed) = 0;
    virtual void mouseSetVerticalScrollLines(uint lines) = 0;
};
