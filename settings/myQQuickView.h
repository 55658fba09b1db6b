#pragma once
#include "DeviceFamily.h"
#include "FileDialogs.h"
#include "GunStore.h"
#include "LangStore.h"
#include "MacroStore.h"
#include "MouseOperations.h"
#include "NameListStore.h"
#include "ProfileFiles.h"
#include "SettingsBackend.h"

#include <QQuickWidget>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

class Hid_Thread;
class HidThreadLink;
class PointerSettings;

// The QML host view and the settings controller the pages reach as ui_View. Its slots are
// the pages' interface (names, parameters and their order are fixed); the rules behind them
// live in ProfileFiles, MouseOperations, the stores and the encoding namespaces.
class myQQuickView : public QQuickWidget, public SettingsBackend
{
    Q_OBJECT
public:
    explicit myQQuickView(QWidget *parent = nullptr);
    ~myQQuickView() override;

    // The device link every device command goes to (null: commands are dropped).
    void setDeviceLink(Hid_Thread *link);
    Hid_Thread *deviceLink() const { return hid; }

    // Family flags cached at construction.
    bool isColorful() const { return ops.family.isColorful; }
    bool isGun() const { return ops.family.isGun; }
    QString icType() const { return ops.family.icType; }
    bool is55328() const { return ops.family.is55328; }
    bool is571() const { return ops.family.is571; }

    // Captured input for the QML root's detectKeyboard / detectMouse (queued).
    void forwardKeyboard(int usbCode, bool pressed);
    void forwardMouse(uint code, bool pressed, uint x, uint y);

    // Seams: the file dialog of the import/export operations and the desktop's pointer
    // settings. Both default to the real ones.
    void setFileDialog(FileDialogFunction dialog);
    void setPointerSettings(PointerSettings *settings);

    ProfileFiles &profileFiles() { return files; }
    MouseOperations &mouse() { return ops; }

public slots:
    void clearHidBusy();
    void initUI();
    void runUI();
    void resetApconfig();
    bool loadMacroFile(QVariant macroFileName);
    void saveMacroFile(QVariant macroFileName);
    bool loadProfile(int profile);
    void saveProfile(int profile);
    void resetProfile(int profile) override;
    void copyProfile(int destprofile, int srcprofile);
    QStringList getLangStrings(QString typeStr, QString langCode) override;
    QVariant createMacroIni(QVariant name, QVariant macroIndex);
    QVariant updataNameList(QVariant type, QStringList nameList) override;
    QVariant modifyMacroNameUpdateProfile(QVariant oldname, QVariant newname);
    void deleteMacroUpdateProfile(QVariant macroName);
    QVariant deleteMacroIni(QVariant name);
    QVariantList getNameList(QVariant type) override;
    QVariant saveMacroIni(QVariant name, QStringList macros, QVariant repeat);
    QVariant mouseSendMacroData(QVariantList macroData, QVariant macroIndex) override;
    QStringList loadMacroIni(QVariant name) override;
    void mouseSaveGundata(QVariant index, QVariantList src6) override;
    void mouseSendGundata(int, QVariantList) override;
    void modifyGundata(QVariant modifyType, QVariantList src6);
    QVariantList getGunData(QVariant name) override;
    QStringList getGunDataKey();
    QVariant getXYSensitive(QVariant index);
    QVariant getselectGun(QVariant index);
    void setXYSensitive(QVariant index, QVariant xyData);
    void setSelectGun(QVariant index, QVariant xyData);
    void setCurrentProfile(int profile) override;
    void mouseSetKeyboardoption(uchar byte1, uchar byte2, uchar byte3, uchar byte4);
    void mouseSetReportRate(uchar rate) override;
    void mouseSetCurrentDPI(uchar currentDPI) override;
    void mouseResetKeyMatrix() override;
    QVariant mouseGetCurrentDPI() override;
    void mouseSetKeyMatrix(QVariantList src64, bool isSendData, QVariantList otherParam) override;
    void mouseSetDpi(int dpiCount, QString sensorType, QVariantList dpiValueArray) override;
    void mouseSetRGBEffect(uchar effect, uchar option1, uchar option2) override;
    void mouseSetRGBColor(uchar type, QVariantList src24) override;
    void mouseSetFixColor(QVariantList src3) override;
    void mouseSetProfile(uint profileNo);
    void mouseReadProfile(uint profileNo);
    QVariant mouseReadCurrentProfile();
    void mouseSwitchKeyMatrix(int indexNo) override;
    QVariantList GetKeyboardoption();
    void mouseSetCursorSpeed(uint cursorSpeed) override;
    void mouseSetVerticalScrollLines(uint lines) override;
    void mouseSetDoubleClickSpeed(uint speed) override;
    QVariantList mouseGetKeydefine(QVariant index, bool) override;
    void openUpdateExe();
    QVariant getData(QVariant key, bool isRecovery) override;
    QVariant getGlobalData(QVariant key) override;
    QVariantList getDataList(QVariant key, bool isRecovery) override;
    void setData(QVariant key, QVariant data) override;
    void setGlobalData(QVariant key, QVariant tmpdata) override;
    void setDataList(QVariant key, QVariantList datalist) override;
    void setBusy(int busyTime);
    void setCurrentDPI(int dpiValue);
    // Beyond the table: the macro editor's rename and delete, each one operation of the store
    // over the name list, every profile's bindings and the macro files.
    QVariant renameMacro(QVariant oldname, QVariant newname);
    QVariant deleteMacro(QVariant macroName);

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;

public:
    // Writes the keys the last operation stored, now when the link is idle, otherwise once it
    // is (they are also written by themselves after the operation, from the event loop). A caller
    // that reports the operation done calls it first, so the files hold what it reports.
    void commitKeyedWrites();

private:
    void batchKeyedWrites();
    QString chooseFile(bool save, const QString &title, const QString &filter);
    QList<IniFile *> profileList() const;
    void callRoot(const char *function, Qt::ConnectionType type, const QVariantList &args = {});

    Hid_Thread *hid = nullptr;
    std::unique_ptr<HidThreadLink> hidLink;
    ProfileFiles files;
    MouseOperations ops;
    MacroStore macros;
    NameListStore names;
    GunStore guns;
    LangStore langs;
    FileDialogFunction fileDialog;
    PointerSettings *pointer = nullptr;
    bool commitWaitsForLink = false;
    bool focusedBeforeDisabled = false;  // a busy period took the keyboard focus; it comes back after  // the batch's commit met a busy link; linkIdle() posts it again
};
