/*
 * The QQuickWidget whose slots the QML pages call. It forwards them to the profile files, the
 * macros, guns, names and langs members, the device operations (ops) and PointerValues, and calls
 * the page's root functions through callRoot. Keyed writes from the pages are batched: the first
 * write opens a batch on files and guns and queues commitKeyedWrites. That commit waits for the
 * Hid_Thread's linkIdle signal while the link is busy. The constructor takes the device family
 * from the global configuration and completes interrupted macro edits. The focus handlers keep the
 * keyboard focus in place across disabled periods.
 */
#include "myQQuickView.h"
#include "HidThreadLink.h"
#include "Hid_Thread.h"
#include "PointerSettings.h"
#include "PointerValues.h"

#include <QFocusEvent>
#include <QJSValue>
#include <QMetaObject>
#include <QQuickItem>
#include <QStandardPaths>
#include <QThread>

namespace {

// A script array or object reaches a QVariant parameter as a QJSValue, which a settings file
// cannot hold (it would be written as an empty binary blob); store what it stands for.
QVariant plainValue(const QVariant &value)
{
    // A script array or object becomes its plain list or map; every other value passes unchanged.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

} // namespace

myQQuickView::myQQuickView(QWidget *parent)
    : QQuickWidget(parent), fileDialog(runModalFileDialog), pointer(PointerSettings::system())
{
    setObjectName(QStringLiteral("ui_View"));
    DeviceFamily &f = ops.family;
    // Absent global keys read as false or empty, so an unconfigured mouse gets no optional
    // features.
    f.isColorful = files.getGlobalData(QStringLiteral("mouse/isColorful")).toBool();
    f.isGun = files.getGlobalData(QStringLiteral("mouse/isGun")).toBool();
    f.icType = files.getGlobalData(QStringLiteral("mouse/icType")).toString();
    f.is55328 = files.getGlobalData(QStringLiteral("mouse/is55328")).toBool();
    f.is571 = files.getGlobalData(QStringLiteral("mouse/is571")).toBool();
    // Set before any checked read, because keyDefine and the value checks depend on the family.
    files.setFamily(f);
    // A macro rename or delete that a run left half-way is completed first. Bindings to a
    // macro file that is gone (left by older versions, or by hand) then get their factory
    // assignment back.
    macros.finishInterrupted(profileList(), files.defaults());
    // Runs after finishInterrupted, so the repair sees the completed rename or delete rather than
    // a half-done one.
    macros.repairBindings(profileList(), files.defaults());
}

myQQuickView::~myQQuickView() = default;

void myQQuickView::setDeviceLink(Hid_Thread *link)
{
    if (hid)
        disconnect(hid, &Hid_Thread::linkIdle, this, nullptr);
    hid = link;
    if (link) {
        connect(link, &Hid_Thread::linkIdle, this, [this] {
            // Only a commit that found the link busy is resumed. It is queued so it runs after the
            // signal's emitter has returned.
            if (!commitWaitsForLink)
                return;
            commitWaitsForLink = false;
            QMetaObject::invokeMethod(this, &myQQuickView::commitKeyedWrites, Qt::QueuedConnection);
        });
    }
    // Without a link, ops holds null and drops every device command.
    hidLink = link ? std::make_unique<HidThreadLink>(link) : nullptr;
    ops.setLink(hidLink.get());
}

void myQQuickView::setFileDialog(FileDialogFunction dialog)
{
    fileDialog = std::move(dialog);
}

void myQQuickView::setPointerSettings(PointerSettings *settings)
{
    // A null argument falls back to the system settings, so pointer is never null.
    pointer = settings ? settings : PointerSettings::system();
}

QString myQQuickView::chooseFile(bool save, const QString &title, const QString &filter)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without a dialog function the path is empty, which every caller treats as a cancel.
    return fileDialog ? fileDialog(this, {save, title, desktop, filter}) : QString();
}

QList<IniFile *> myQQuickView::profileList() const
{
    QList<IniFile *> list;
    for (int n = 0; n < ProfileFiles::profileCount; ++n)
        list.append(files.profile(n));
    return list;
}

void myQQuickView::callRoot(const char *function, Qt::ConnectionType type, const QVariantList &args)
{
    QObject *root = rootObject();
    if (!root)
        return;
    // Covers the argument counts this class passes: 0, 1, 2 and 4.
    switch (args.size()) {
    case 0:
        QMetaObject::invokeMethod(root, function, type);
        break;
    case 1:
        QMetaObject::invokeMethod(root, function, type, Q_ARG(QVariant, args[0]));
        break;
    case 2:
        QMetaObject::invokeMethod(root, function, type, Q_ARG(QVariant, args[0]), Q_ARG(QVariant, args[1]));
        break;
    case 4:
        QMetaObject::invokeMethod(root, function, type, Q_ARG(QVariant, args[0]), Q_ARG(QVariant, args[1]),
                                  Q_ARG(QVariant, args[2]), Q_ARG(QVariant, args[3]));
        break;
    default:
        Q_UNREACHABLE();
    }
}

void myQQuickView::forwardKeyboard(int usbCode, bool pressed)
{
    // Only the low byte of the USB code reaches the page: 0x1E4 -> 0xE4.
    callRoot("detectKeyboard", Qt::QueuedConnection, {pressed, usbCode & 0xFF});
}

void myQQuickView::forwardMouse(uint code, bool pressed, uint x, uint y)
{
    callRoot("detectMouse", Qt::QueuedConnection, {pressed, code, x, y});
}

void myQQuickView::focusInEvent(QFocusEvent *event)
{
    // The base class hands focus on to the QML scene; without it text fields get no keys.
    QQuickWidget::focusInEvent(event);
    // Repaints the scene once the view has focus again.
    update();
    event->accept();
}

bool myQQuickView::focusNextPrevChild(bool next)
{
    // Disabling the view (the page's busy periods) moves the keyboard focus on, which the base
    // class passes into the page as a Tab: the next field would take the focus and confirm its
    // number when it next loses it. A busy period leaves the focus where it was instead: the view
    // lets it go and takes it back, with the page's own focus item, once enabled again.
    if (!isEnabled()) {
        // Remembered so that changeEvent takes the focus back on re-enable; returning false keeps
        // the base class from sending a Tab.
        focusedBeforeDisabled = true;
        return false;
    }
    return QQuickWidget::focusNextPrevChild(next);
}

void myQQuickView::changeEvent(QEvent *event)
{
    QQuickWidget::changeEvent(event);
    // Refocuses only on the change to enabled, and only when a focus move was refused while
    // disabled.
    if (event->type() == QEvent::EnabledChange && isEnabled() && focusedBeforeDisabled) {
        focusedBeforeDisabled = false;
        setFocus(Qt::OtherFocusReason);
    }
}

// ---- slots, in the order of the pages' interface ----

void myQQuickView::clearHidBusy()
{
    // With no link there is nothing to release.
    if (hid)
        hid->forceIdle();
}

void myQQuickView::initUI()
{
    callRoot("initUI", Qt::QueuedConnection);
}

void myQQuickView::runUI()
{
    callRoot("run", Qt::QueuedConnection);
}

void myQQuickView::resetApconfig()
{
    // On failure the old global file stays in use.
    if (!files.resetGlobal())
        qWarning("resetApconfig: could not copy %s", qPrintable(files.factoryGlobalPath()));
}

bool myQQuickView::loadMacroFile(QVariant macroFileName)
{
    // A bad macro name is refused before any dialog opens.
    if (!MacroStore::isValidMacroName(macroFileName.toString()))
        return false;
    const QString path = chooseFile(false, tr("Open File"), tr("Macro(*.mc)"));
    QString error;
    if (macros.loadMacroFile(macroFileName, path, &error))
        return true;
    // An empty path is a cancelled dialog and is not worth a warning.
    if (!path.isEmpty())
        qWarning("loadMacroFile: %s was not imported: %s", qPrintable(path), qPrintable(error));
    return false;
}

void myQQuickView::saveMacroFile(QVariant macroFileName)
{
    if (!MacroStore::isValidMacroName(macroFileName.toString()))
        return;
    const QString path = chooseFile(true, tr("Save File"), tr("Macro(*.mc)"));
    if (!path.isEmpty() && !macros.saveMacroFile(macroFileName, path))
        qWarning("saveMacroFile: could not write %s", qPrintable(path));
}

bool myQQuickView::loadProfile(int profile)
{
    const QString path = chooseFile(false, tr("Open File"), tr("Profile(*.pf)"));
    // A cancelled dialog leaves the profile untouched.
    if (path.isEmpty())
        return false;
    QString error;
    if (files.replaceProfile(profile, path, &error))
        return true;
    qWarning("loadProfile: %s was not imported: %s", qPrintable(path), qPrintable(error));
    return false;
}

void myQQuickView::saveProfile(int profile)
{
    const QString path = chooseFile(true, tr("Save File"), tr("Profile(*.pf)"));
    QString error;
    if (!path.isEmpty() && !files.exportProfile(profile, path, &error))
        qWarning("saveProfile: could not write %s: %s", qPrintable(path), qPrintable(error));
}

void myQQuickView::resetProfile(int profile)
{
    if (!files.resetProfile(profile))
        qWarning("resetProfile: could not reset profile %d", profile);
}

void myQQuickView::copyProfile(int destprofile, int srcprofile)
{
    if (!files.copyProfile(destprofile, srcprofile))
        qWarning("copyProfile: could not copy profile %d over %d", srcprofile, destprofile);
}

QStringList myQQuickView::getLangStrings(QString typeStr, QString langCode)
{
    return langs.getLangStrings(typeStr, langCode);
}

QVariant myQQuickView::createMacroIni(QVariant name, QVariant macroIndex)
{
    return macros.createMacroIni(name, macroIndex);
}

QVariant myQQuickView::updataNameList(QVariant type, QStringList nameList)
{
    return names.updataNameList(type, nameList);
}

QVariant myQQuickView::modifyMacroNameUpdateProfile(QVariant oldname, QVariant newname)
{
    return macros.modifyMacroNameUpdateProfile(oldname, newname, profileList());
}

void myQQuickView::deleteMacroUpdateProfile(QVariant macroName)
{
    macros.deleteMacroUpdateProfile(macroName, profileList(), files.defaults());
}

QVariant myQQuickView::renameMacro(QVariant oldname, QVariant newname)
{
    return macros.renameMacro(oldname, newname, profileList());
}

QVariant myQQuickView::deleteMacro(QVariant macroName)
{
    return macros.deleteMacro(macroName, profileList(), files.defaults());
}

QVariant myQQuickView::deleteMacroIni(QVariant name)
{
    return macros.deleteMacroIni(name);
}

QVariantList myQQuickView::getNameList(QVariant type)
{
    return names.getNameList(type);
}

QVariant myQQuickView::saveMacroIni(QVariant name, QStringList macros, QVariant repeat)
{
    return this->macros.saveMacroIni(name, macros, repeat);
}

QVariant myQQuickView::mouseSendMacroData(QVariantList macroData, QVariant macroIndex)
{
    return ops.sendMacroData(macroData, macroIndex);
}

QStringList myQQuickView::loadMacroIni(QVariant name)
{
    return macros.loadMacroIni(name);
}

void myQQuickView::mouseSaveGundata(QVariant index, QVariantList src6)
{
    batchKeyedWrites();
    guns.mouseSaveGundata(index, src6);
}

void myQQuickView::mouseSendGundata(int mode, QVariantList data)
{
    ops.sendGunData(mode, data);
}

void myQQuickView::modifyGundata(QVariant modifyType, QVariantList src6)
{
    guns.modifyGundata(modifyType, src6);
}

QVariantList myQQuickView::getGunData(QVariant name)
{
    return guns.getGunData(name);
}

QStringList myQQuickView::getGunDataKey()
{
    return guns.getGunDataKey();
}

QVariant myQQuickView::getXYSensitive(QVariant index)
{
    return GunStore::getXYSensitive(files.current(), index);
}

QVariant myQQuickView::getselectGun(QVariant index)
{
    return GunStore::getselectGun(files.current(), index);
}

void myQQuickView::setXYSensitive(QVariant index, QVariant xyData)
{
    // Converted so a script array is stored as its values and not as an empty blob.
    GunStore::setXYSensitive(files.current(), index, plainValue(xyData));
}

void myQQuickView::setSelectGun(QVariant index, QVariant xyData)
{
    GunStore::setSelectGun(files.current(), index, plainValue(xyData));
}

void myQQuickView::setCurrentProfile(int profile)
{
    // Only the index changes. An index outside 0 … 9 makes the profile reads empty and the writes
    // no-ops.
    files.setCurrentProfile(profile);
}

void myQQuickView::mouseSetKeyboardoption(uchar byte1, uchar byte2, uchar byte3, uchar byte4)
{
    ops.setKeyboardOption(byte1, byte2, byte3, byte4);
}

void myQQuickView::mouseSetReportRate(uchar rate)
{
    ops.setReportRate(rate);
}

void myQQuickView::mouseSetCurrentDPI(uchar currentDPI)
{
    ops.setCurrentDpi(currentDPI);
}

void myQQuickView::mouseResetKeyMatrix()
{
    // The reset uses the current profile's base matrix.
    ops.resetKeyMatrix(files.baseMatrix());
}

QVariant myQQuickView::mouseGetCurrentDPI()
{
    return ops.currentDpi();
}

void myQQuickView::mouseSetKeyMatrix(QVariantList src64, bool isSendData, QVariantList otherParam)
{
    const std::optional<KeyMatrix::Matrix> stored = KeyMatrix::storedMatrix(src64);
    // The matrix is checked before the batch opens, so a malformed list changes nothing on disk or
    // on the mouse.
    if (!stored) {
        qWarning("mouseSetKeyMatrix: expected 64 numbers, got %d; nothing stored or sent", int(src64.size()));
        return;
    }
    // The profile keeps the matrix whether or not the transfer goes through.
    batchKeyedWrites();
    files.storeKeyMatrix(src64);
    if (isSendData)
        ops.sendKeyMatrix(*stored, files.baseMatrix(), otherParam);
}

void myQQuickView::mouseSetDpi(int dpiCount, QString sensorType, QVariantList dpiValueArray)
{
    ops.setDpi(dpiCount, sensorType, dpiValueArray);
}

void myQQuickView::mouseSetRGBEffect(uchar effect, uchar option1, uchar option2)
{
    ops.setRGBEffect(effect, option1, option2);
}

void myQQuickView::mouseSetRGBColor(uchar type, QVariantList src24)
{
    ops.setRGBColor(type, src24);
}

void myQQuickView::mouseSetFixColor(QVariantList src3)
{
    ops.setFixColor(src3);
}

void myQQuickView::mouseSetProfile(uint profileNo)
{
    ops.setProfile(profileNo);
}

void myQQuickView::mouseReadProfile(uint profileNo)
{
    // Record numbers out of range are ignored without a read. A failed read only logs, because ops
    // re-reads before writing.
    if (profileNo < uint(deviceRecordCount) && !ops.readProfile(profileNo))
        qDebug("profile record %u could not be read from the mouse; it is read again before it is written", profileNo);
}

QVariant myQQuickView::mouseReadCurrentProfile()
{
    return ops.currentProfile();
}

void myQQuickView::mouseSwitchKeyMatrix(int indexNo)
{
    ops.switchKeyMatrix(indexNo);
}

QVariantList myQQuickView::GetKeyboardoption()
{
    return ops.keyboardOption();
}

void myQQuickView::mouseSetCursorSpeed(uint cursorSpeed)
{
    PointerValues::setCursorSpeed(*pointer, cursorSpeed);
}

void myQQuickView::mouseSetVerticalScrollLines(uint lines)
{
    PointerValues::setVerticalScrollLines(*pointer, lines);
}

void myQQuickView::mouseSetDoubleClickSpeed(uint speed)
{
    PointerValues::setDoubleClickSpeed(*pointer, speed);
}

QVariantList myQQuickView::mouseGetKeydefine(QVariant index, bool fromDefault)
{
    return files.keyDefine(index.toString(), fromDefault);
}

void myQQuickView::openUpdateExe()
{
    // Updates come from the distribution's packages; there is nothing to start.
}

QVariant myQQuickView::getData(QVariant key, bool isRecovery)
{
    return files.getData(key.toString(), isRecovery);
}

QVariant myQQuickView::getGlobalData(QVariant key)
{
    return files.getGlobalData(key.toString());
}

QVariantList myQQuickView::getDataList(QVariant key, bool isRecovery)
{
    return files.getDataList(key.toString(), isRecovery);
}

void myQQuickView::batchKeyedWrites()
{
    // A page stores a panel's keys one call at a time, and an operation (Save, a profile change,
    // a reset) stores several panels with commands to the mouse in between. The keys are written
    // when the operation has returned, one replacement per file for all of it: the commit is a
    // queued call, and it waits for the link while the link's waits run the event loop.
    if (files.inBatch())
        return;
    files.beginBatch();
    guns.beginBatch();
    // Queued so it runs only after the current page call and its device commands have returned.
    QMetaObject::invokeMethod(this, &myQQuickView::commitKeyedWrites, Qt::QueuedConnection);
}

void myQQuickView::commitKeyedWrites()
{
    // A busy link defers the commit; the linkIdle handler queues it again.
    if (hid && hid->busy()) {
        commitWaitsForLink = true;
        return;
    }
    // Profile files are committed before the gun data.
    files.commitBatch();
    guns.commitBatch();
}

void myQQuickView::setData(QVariant key, QVariant data)
{
    batchKeyedWrites();
    // Converted so script arrays are stored as plain values.
    files.setData(key.toString(), plainValue(data));
}

void myQQuickView::setGlobalData(QVariant key, QVariant tmpdata)
{
    batchKeyedWrites();
    files.setGlobalData(key.toString(), plainValue(tmpdata));
}

void myQQuickView::setDataList(QVariant key, QVariantList datalist)
{
    batchKeyedWrites();
    files.setDataList(key.toString(), datalist);
}

void myQQuickView::setBusy(int busyTime)
{
    // A direct call, so the page is marked busy before this returns.
    callRoot("setProtectUI", Qt::DirectConnection, {busyTime});
}

void myQQuickView::setCurrentDPI(int dpiValue)
{
    // On the GUI thread the page function runs directly. From any other thread it is queued to
    // this object's thread.
    if (QThread::currentThread() == thread()) {
        callRoot("setCurrentDPI", Qt::DirectConnection, {dpiValue});
        return;
    }
    // From the notification loop's pool thread: the QML function runs on the GUI thread.
    QMetaObject::invokeMethod(
        this, [this, dpiValue] { callRoot("setCurrentDPI", Qt::DirectConnection, {dpiValue}); },
        Qt::QueuedConnection);
}
