// The view as the pages see it: its slot table, the calls into the QML root, the file
// dialogs of import and export, and the wiring of keyed reads, writes and stores.
#include "../stores/DiskRead.h"
#include "ModulesFixture.h"
#include "PointerSettings.h"
#include "RecordingLink.h"
#include "FileSystem.h"
#include "myQQuickView.h"

#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>
#include <thread>

namespace {

// The page root stands in for the real QML. Each function appends its name and arguments to calls.
// record copies the array, appends, and assigns it back, so each call replaces the property value
// that rootCalls reads.
const char *const recordingRoot = R"(import QtQuick
Item {
    width: 64; height: 40
    property var calls: []
    function record(text) { var c = calls; c.push(text); calls = c }
    function initUI() { record("initUI") }
    function run() { record("run") }
    function setProtectUI(interval) { record("setProtectUI:" + interval) }
    function setCurrentDPI(value) { record("setCurrentDPI:" + value) }
    function detectKeyboard(isDown, usbCode) { record("detectKeyboard:" + isDown + ":" + usbCode) }
    function detectMouse(isDown, code, x, y) { record("detectMouse:" + isDown + ":" + code + ":" + x + ":" + y) }
}
)";

// A PointerSettings that accepts every value and records it. pointerSlots compares the list with
// the values it passed in, which shows what the view hands to the backend.
class AcceptingDesktop : public PointerSettings
{
public:
    // All three overrides append to this one list, so its order is the order of the calls.
    QList<unsigned> values;
    bool setPointerSpeed(unsigned v) override { values << v; return true; }
    bool setDoubleClickTime(unsigned v) override { values << v; return true; }
    bool setWheelScrollLines(unsigned v) override { values << v; return true; }
};

// Builds a 64-entry list read as 16 groups of four, where only the third entry of each group (i %
// 4 == 2) holds value. For example, sixtyFour(0xF1) yields {0, 0, 0xF1, 0} sixteen times, which is
// what mouseGetKeydefine returns for keys 0 to 15.
QVariantList sixtyFour(int value = 0)
{
    QVariantList l;
    for (int i = 0; i < 64; ++i)
        l << (i % 4 == 2 ? value : 0);
    return l;
}

// Every call that changes a file, as "call file" (the file name without its folder; a
// temporary file as "tmp"); a rename can be made to fail (no space).
class FileCalls : public FileSystem
{
public:
    QStringList calls;
    bool failRenames = false;

    // Construction installs this object through FileSystem::install and destruction installs
    // nullptr, whatever was there before. The object's lifetime therefore bounds the recording,
    // and only one may be alive at a time.
    FileCalls() { FileSystem::install(this); }
    ~FileCalls() override { FileSystem::install(nullptr); }

    // Forwards to the base call, then remembers the short name for the returned descriptor. This
    // lets later writes and syncs on that descriptor be logged by name.
    int open(const QByteArray &path, int flags, mode_t mode) override
    {
        const int fd = FileSystem::open(path, flags, mode);
        names[fd] = name(path);
        return note("open", path, fd);
    }
    // The name is taken after the call has filled in the template, so the log shows the real file.
    // A name containing .tmp is logged as tmp.
    int mkstemp(QByteArray &pathTemplate) override
    {
        const int fd = FileSystem::mkstemp(pathTemplate);
        names[fd] = name(pathTemplate);
        return note("open", pathTemplate, fd);
    }
    // Labelled by the name remembered at open. A descriptor not opened through this object gives
    // an empty name.
    ssize_t write(int fd, const char *data, size_t size) override
    {
        calls << QStringLiteral("write ") + names.value(fd);
        return FileSystem::write(fd, data, size);
    }
    // fchmod and close pass through without a log entry, so calls lists only opens, writes, syncs,
    // renames, links and unlinks.
    int fchmod(int fd, mode_t mode) override { return FileSystem::fchmod(fd, mode); }
    // A sync of the settings folder itself is logged as "fsync setting", because the folder's last
    // path component is its name. The replacement test counts these separately from "fsync tmp".
    int fsync(int fd) override
    {
        calls << QStringLiteral("fsync ") + names.value(fd);
        return FileSystem::fsync(fd);
    }
    int close(int fd) override { return FileSystem::close(fd); }
    // The entry is logged before the failure check, so a refused rename still counts. With
    // failRenames set, nothing is renamed and the caller sees -1 with errno ENOSPC.
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        calls << QStringLiteral("rename ") + name(to);
        if (failRenames) {
            errno = ENOSPC;
            return -1;
        }
        return FileSystem::rename(from, to);
    }
    int link(const QByteArray &from, const QByteArray &to) override
    {
        calls << QStringLiteral("link ") + name(to);
        return FileSystem::link(from, to);
    }
    int unlink(const QByteArray &path) override
    {
        calls << QStringLiteral("unlink ") + name(path);
        return FileSystem::unlink(path);
    }
    // Counts exact matches of a whole entry, such as "rename p3.bin" or "fsync tmp".
    int count(const QString &call) const { return int(calls.count(call)); }

private:
    // Descriptor to short name. A reused descriptor number is overwritten by its next open.
    QMap<int, QString> names;
    // Reduces a path to its last component. For example, "modules/setting/p3.bin" gives "p3.bin",
    // any name containing .tmp gives "tmp", and a path with an empty file name gives "folder".
    static QString name(const QByteArray &path)
    {
        const QString n = QFileInfo(QFile::decodeName(path)).fileName();
        return n.contains(QStringLiteral(".tmp")) ? QStringLiteral("tmp") : n.isEmpty() ? QStringLiteral("folder") : n;
    }
    // Returns the descriptor unchanged, so open and mkstemp can log and return in one statement.
    int note(const char *call, const QByteArray &path, int fd)
    {
        calls << QString::fromLatin1(call) + u' ' + name(path);
        return fd;
    }
};

} // namespace

// Each test gets a new fixture and view from init and is torn down in cleanup. Every file dialog
// the view opens is recorded in dialogs and answered with nextChoice.
class TestSettingsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModulesFixture> modules;
    // Held by pointer so tests can destroy and rebuild the view after changing files it reads at
    // construction.
    std::unique_ptr<myQQuickView> view;
    // Every dialog request in order, so a test can check title, filter, directory and mode, or
    // that none was made.
    QList<FileDialogRequest> dialogs;
    // The path the next dialog returns. When empty, the dialog answers with an empty string, which
    // the slots treat as a cancel.
    QString nextChoice;

    // The dialog function is set right after construction, before any slot can open a dialog. The
    // lambda reads nextChoice at each call, so a test can change the answer between slot calls.
    void makeView()
    {
        view = std::make_unique<myQQuickView>();
        view->setFileDialog([this](QWidget *, const FileDialogRequest &r) {
            dialogs << r;
            return nextChoice;
        });
    }

    // Valid only after loadRoot, since it dereferences the root object.
    QStringList rootCalls() const { return view->rootObject()->property("calls").toStringList(); }

    // Writes recordingRoot into the fixture's temporary folder and loads it. On failure, the first
    // load error is the message. QVERIFY here returns only from this helper.
    void loadRoot()
    {
        const QString qml = modules->tmp.filePath(QStringLiteral("root.qml"));
        QFile f(qml);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(recordingRoot);
        f.close();
        view->setSource(QUrl::fromLocalFile(qml));
        QVERIFY2(view->rootObject(), qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
    }

private slots:
    // The fixture is made and checked before the view, because the view reads its settings files
    // when constructed.
    void init()
    {
        modules = std::make_unique<ModulesFixture>();
        QVERIFY(modules->ready());
        dialogs.clear();
        nextChoice.clear();
        makeView();
    }
    // The view is destroyed before the fixture whose files it was built on.
    void cleanup()
    {
        view.reset();
        modules.reset();
    }

    // Walks only the methods myQQuickView declares itself, starting at methodOffset. It requires
    // each to be a public slot and builds signature, parameter names and return type in
    // declaration order. An unnamed parameter shows as an empty name, which gives "|,|" for two of
    // them.
    void slotTable()
    {
        // name(parameter types) -> parameter names, result type; in slot-index order.
        const QStringList expected = {
            "clearHidBusy()||void", "initUI()||void", "runUI()||void", "resetApconfig()||void",
            "loadMacroFile(QVariant)|macroFileName|bool", "saveMacroFile(QVariant)|macroFileName|void",
            "loadProfile(int)|profile|bool", "saveProfile(int)|profile|void", "resetProfile(int)|profile|void",
            "copyProfile(int,int)|destprofile,srcprofile|void",
            "getLangStrings(QString,QString)|typeStr,langCode|QStringList",
            "createMacroIni(QVariant,QVariant)|name,macroIndex|QVariant",
            "updataNameList(QVariant,QStringList)|type,nameList|QVariant",
            "modifyMacroNameUpdateProfile(QVariant,QVariant)|oldname,newname|QVariant",
            "deleteMacroUpdateProfile(QVariant)|macroName|void", "deleteMacroIni(QVariant)|name|QVariant",
            "getNameList(QVariant)|type|QVariantList",
            "saveMacroIni(QVariant,QStringList,QVariant)|name,macros,repeat|QVariant",
            "mouseSendMacroData(QVariantList,QVariant)|macroData,macroIndex|QVariant",
            "loadMacroIni(QVariant)|name|QStringList",
            "mouseSaveGundata(QVariant,QVariantList)|index,src6|void",
            "mouseSendGundata(int,QVariantList)|,|void",
            "modifyGundata(QVariant,QVariantList)|modifyType,src6|void",
            "getGunData(QVariant)|name|QVariantList", "getGunDataKey()||QStringList",
            "getXYSensitive(QVariant)|index|QVariant", "getselectGun(QVariant)|index|QVariant",
            "setXYSensitive(QVariant,QVariant)|index,xyData|void", "setSelectGun(QVariant,QVariant)|index,xyData|void",
            "setCurrentProfile(int)|profile|void",
            "mouseSetKeyboardoption(uchar,uchar,uchar,uchar)|byte1,byte2,byte3,byte4|void",
            "mouseSetReportRate(uchar)|rate|void", "mouseSetCurrentDPI(uchar)|currentDPI|void",
            "mouseResetKeyMatrix()||void", "mouseGetCurrentDPI()||QVariant",
            "mouseSetKeyMatrix(QVariantList,bool,QVariantList)|src64,isSendData,otherParam|void",
            "mouseSetDpi(int,QString,QVariantList)|dpiCount,sensorType,dpiValueArray|void",
            "mouseSetRGBEffect(uchar,uchar,uchar)|effect,option1,option2|void",
            "mouseSetRGBColor(uchar,QVariantList)|type,src24|void", "mouseSetFixColor(QVariantList)|src3|void",
            "mouseSetProfile(uint)|profileNo|void", "mouseReadProfile(uint)|profileNo|void",
            "mouseReadCurrentProfile()||QVariant", "mouseSwitchKeyMatrix(int)|indexNo|void",
            "GetKeyboardoption()||QVariantList", "mouseSetCursorSpeed(uint)|cursorSpeed|void",
            "mouseSetVerticalScrollLines(uint)|lines|void", "mouseSetDoubleClickSpeed(uint)|speed|void",
            "mouseGetKeydefine(QVariant,bool)|index,|QVariantList", "openUpdateExe()||void",
            "getData(QVariant,bool)|key,isRecovery|QVariant", "getGlobalData(QVariant)|key|QVariant",
            "getDataList(QVariant,bool)|key,isRecovery|QVariantList", "setData(QVariant,QVariant)|key,data|void",
            "setGlobalData(QVariant,QVariant)|key,tmpdata|void",
            "setDataList(QVariant,QVariantList)|key,datalist|void", "setBusy(int)|busyTime|void",
            "setCurrentDPI(int)|dpiValue|void",
            "renameMacro(QVariant,QVariant)|oldname,newname|QVariant", "deleteMacro(QVariant)|macroName|QVariant",
        };
        // Guards the expected list itself, so an edit that drops or adds an entry is caught before
        // the comparison.
        QCOMPARE(expected.size(), 60);
        const QMetaObject &mo = myQQuickView::staticMetaObject;
        QStringList actual;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            const QMetaMethod m = mo.method(i);
            QCOMPARE(m.methodType(), QMetaMethod::Slot);
            QCOMPARE(m.access(), QMetaMethod::Public);
            QStringList names;
            for (const QByteArray &n : m.parameterNames())
                names << QString::fromLatin1(n);
            actual << QString::fromLatin1(m.methodSignature()) + '|' + names.join(',') + '|' + m.typeName();
        }
        QCOMPARE(actual, expected);
        // The class may declare no properties and no class info of its own; both counts must equal
        // the inherited offsets.
        QCOMPARE(mo.propertyCount(), mo.propertyOffset());
        QCOMPARE(mo.classInfoCount(), mo.classInfoOffset());
        QCOMPARE(view->objectName(), QStringLiteral("ui_View"));
    }

    // The view is destroyed first, so the two settings are written before a new view reads them.
    // icType 560 with is571 set gives gun, colourful and 571, but not 55328.
    void familyFlagsAreReadOnce()
    {
        view.reset();
        ModulesFixture::set("apConfig.bin", "mouse/icType", "560");
        ModulesFixture::set("apConfig.bin", "mouse/is571", true);
        makeView();
        QCOMPARE(view->icType(), QStringLiteral("560"));
        QVERIFY(view->isGun());
        QVERIFY(view->isColorful());
        QVERIFY(view->is571());
        QVERIFY(!view->is55328());
        // resetApconfig rewrites the global file, which now reads icType 553. icType() still
        // answers 560, so the family is fixed when the view is constructed.
        view->resetApconfig();  // the factory file says 553; the cached family stays
        QCOMPARE(view->getGlobalData("mouse/icType").toString(), QStringLiteral("553"));
        QCOMPARE(view->icType(), QStringLiteral("560"));
    }

    // initUI and runUI are queued: nothing is recorded until events run. setBusy and setCurrentDPI
    // call the root directly, so their entries come first. QTRY_COMPARE spins the event loop until
    // the two queued entries follow.
    void rootFunctions()
    {
        loadRoot();
        view->initUI();
        view->runUI();
        QVERIFY(rootCalls().isEmpty());  // queued
        view->setBusy(500);
        view->setCurrentDPI(3);
        QCOMPARE(rootCalls(), (QStringList{"setProtectUI:500", "setCurrentDPI:3"}));  // direct
        QTRY_COMPARE(rootCalls().size(), 4);
        QCOMPARE(rootCalls().mid(2), (QStringList{"initUI", "run"}));

        // From the notification loop's thread the QML function waits for the GUI thread.
        std::thread loop([this] { view->setCurrentDPI(7); });
        // After join the list is unchanged: a call made from another thread only reaches the root
        // once the GUI thread processes events.
        loop.join();
        QCOMPARE(rootCalls().size(), 4);
        QTRY_COMPARE(rootCalls().last(), QStringLiteral("setCurrentDPI:7"));

        // The expected strings show the code 0x104 reaching the page as 4 and 0xF0 as 240, with
        // the pressed flag and x, y passed as given.
        view->forwardKeyboard(0x104, true);
        view->forwardMouse(0xF0, false, 10, 20);
        QTRY_COMPARE(rootCalls().mid(5),
                     (QStringList{"detectKeyboard:true:4", "detectMouse:false:240:10:20"}));
    }

    // Calls made before a root exists are dropped, not held. Loading the root afterwards and
    // processing events leaves its list empty.
    void withoutRootNothingHappens()
    {
        QVERIFY(!view->rootObject());
        view->initUI();
        view->setBusy(0);
        view->setCurrentDPI(1);
        view->forwardKeyboard(4, true);
        loadRoot();
        QCoreApplication::processEvents();
        QVERIFY(rootCalls().isEmpty());  // nothing was waiting for the root to appear
    }

    // An unsaved value is set first, and the exported file must contain it.
    void profileDialogs()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        view->setData("mouse/reportRate", 1);  // not yet on disk; the export must hold it

        // nextChoice is empty, so the dialog is cancelled. Exactly one save dialog was made and no
        // .pf file appeared.
        view->saveProfile(0);  // cancelled
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs[0].save);
        QCOMPARE(dialogs[0].title, QStringLiteral("Save File"));
        QCOMPARE(dialogs[0].filter, QStringLiteral("Profile(*.pf)"));
        QCOMPARE(dialogs[0].directory, desktop);
        QCOMPARE(QDir(modules->tmp.path()).entryList({"*.pf"}), QStringList());

        // Profile 0 is exported from p1.bin, so profile numbers map to file names one higher.
        nextChoice = modules->tmp.filePath("mine.pf");
        view->saveProfile(0);
        QCOMPARE(ModulesFixture::contents(nextChoice), ModulesFixture::contents("modules/setting/p1.bin"));
        QVERIFY(ModulesFixture::contents(nextChoice).contains("reportRate=1"));

        // Import over profile 3; the current profile (0) is untouched.
        const QByteArray p1 = ModulesFixture::contents("modules/setting/p1.bin");
        // nextChoice still names the exported file, so importing into profile 2 makes p3.bin equal
        // to it.
        QVERIFY(view->loadProfile(2));
        QCOMPARE(dialogs.last().title, QStringLiteral("Open File"));
        QVERIFY(!dialogs.last().save);
        QCOMPARE(ModulesFixture::contents("modules/setting/p3.bin"), p1);

        // A cancelled open returns false. A chosen file that does not exist also returns false and
        // leaves p3.bin byte for byte as it was.
        nextChoice.clear();
        QVERIFY(!view->loadProfile(2));
        nextChoice = modules->tmp.filePath("missing.pf");
        const QByteArray p3 = ModulesFixture::contents("modules/setting/p3.bin");
        QVERIFY(!view->loadProfile(2));  // failed copy: reported, old file kept
        QCOMPARE(ModulesFixture::contents("modules/setting/p3.bin"), p3);
    }

    // resetProfile(2) copies pD.bin over p3.bin. The current profile then reads the factory value
    // 3, not the 0 set just before, so the view rereads the replaced file.
    void profileReplacementSlots()
    {
        view->setCurrentProfile(2);
        view->setData("mouse/reportRate", 0);
        view->resetProfile(2);
        QCOMPARE(ModulesFixture::contents("modules/setting/p3.bin"), ModulesFixture::contents("modules/setting/pD.bin"));
        QCOMPARE(view->getData("mouse/reportRate", false).toInt(), 3);
        view->setCurrentProfile(4);
        view->setData("mouse/name", "five");
        // The parameters are destination then source: profile 1 (p2.bin) receives profile 4
        // (p5.bin). This includes the name set on profile 4 just before, which must be stored
        // before the copy.
        view->copyProfile(1, 4);
        view->setCurrentProfile(1);
        QCOMPARE(view->getData("mouse/name", false).toString(), QStringLiteral("five"));
        // On disk: p2 is now p5, and p5 is as it was.
        QCOMPARE(DiskSettings("modules/setting/p5.bin").value("mouse/name").toString(), QStringLiteral("five"));
        QCOMPARE(fileBytes("modules/setting/p2.bin"), fileBytes("modules/setting/p5.bin"));
    }

    // A button left bound to a macro whose file is gone (a run that ended between deleting
    // the macro and unbinding it) gets its factory assignment back when the controller starts.
    void danglingMacroBindingsAreRepairedAtStart()
    {
        // The view is destroyed first so the repair runs when the next view is built. "Kept" is
        // created as a real macro; "Gone" has no file.
        view.reset();
        QVERIFY(MacroStore().createMacroIni("Kept", 0));
        ModulesFixture::set("p3.bin", "mouseKeyMatrix/6", QVariantList{4, 0, 6, 0});
        ModulesFixture::set("p3.bin", "mouseMacroKey/6", "Gone");
        ModulesFixture::set("p3.bin", "mouseKeyMatrix/7", QVariantList{4, 0, 7, 0});
        ModulesFixture::set("p3.bin", "mouseMacroKey/7", "Kept");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("p3.bin: button 6 was bound to the missing macro \"Gone\""));
        // Construction must log the repair of button 6 and restore its entry from pD.bin. Button
        // 7, bound to an existing macro, keeps its values.
        makeView();
        const DiskSettings p3("modules/setting/p3.bin");
        const DiskSettings pD("modules/setting/pD.bin");
        QCOMPARE(p3.value("mouseKeyMatrix/6"), pD.value("mouseKeyMatrix/6"));
        QCOMPARE(p3.value("mouseKeyMatrix/7").toStringList(), (QStringList{"4", "0", "7", "0"}));
    }

    // A three-step macro with repeat count 2 is stored, then exported. The .mc file must equal the
    // macro's stored file.
    void macroDialogs()
    {
        QVERIFY(view->createMacroIni("M1", 0).toBool());
        QVERIFY(view->saveMacroIni("M1", {"1,A", "0,50", "2,A"}, 2).toBool());

        nextChoice = modules->tmp.filePath("m1.mc");
        view->saveMacroFile("M1");
        QCOMPARE(dialogs.last().filter, QStringLiteral("Macro(*.mc)"));
        QVERIFY(dialogs.last().save);
        QCOMPARE(ModulesFixture::contents(nextChoice), ModulesFixture::contents("modules/macro/M1.bin"));

        // nextChoice still names m1.mc, so the import creates M2 from it. loadMacroIni returns the
        // steps followed by the repeat count as its last entry.
        QVERIFY(view->loadMacroFile("M2"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Open File"));
        QCOMPARE(view->loadMacroIni("M2"), (QStringList{"1,A", "0,50", "2,A", "2"}));

        // A cancelled import returns false and creates no macro file.
        nextChoice.clear();
        QVERIFY(!view->loadMacroFile("M3"));
        QVERIFY(!QFile::exists("modules/macro/M3.bin"));

        // Names with a path separator or a parent reference are refused before any dialog, so the
        // dialog count stays unchanged.
        const int asked = dialogs.size();
        QVERIFY(!view->loadMacroFile("../escape"));  // refused before any dialog
        view->saveMacroFile("a/b");
        QCOMPARE(dialogs.size(), asked);
    }

    // Profile 3 is stored in p4.bin. A true second argument answers from the factory values, here
    // 3 for reportRate and 500 as the first DPI.
    void keyedAccess()
    {
        view->setCurrentProfile(3);
        view->setData("mouse/reportRate", 2);
        view->setDataList("mouse/fixColor", {9, 8, 7});
        QCOMPARE(view->getData("mouse/reportRate", false).toInt(), 2);
        QCOMPARE(view->getData("mouse/reportRate", true).toInt(), 3);
        QCOMPARE(view->getDataList("mouse/fixColor", false), (QVariantList{9, 8, 7}));
        QCOMPARE(view->getDataList("mouse/dpiValueArray", true).first().toString(), QStringLiteral("500"));
        QVERIFY(!view->getData("no/such", false).isValid());
        QVERIFY(view->getDataList("no/such", false).isEmpty());
        // getDataList on a key that holds a single value returns an empty list, not a one-element
        // list.
        QVERIFY(view->getDataList("mouse/reportRate", false).isEmpty());

        // The stored entry comes back with its original values. The factory entry comes back as
        // strings read from the file, and key 16 lies past the 16 keys 0 to 15, so it gives an
        // empty list.
        view->setData("mouseKeyMatrix/3", QVariantList{6, 0, 0x94, 1});
        QCOMPARE(view->mouseGetKeydefine(3, false), (QVariantList{6, 0, 0x94, 1}));
        QCOMPARE(view->mouseGetKeydefine(3, true), (QVariantList{"0", "0", "244", "0"}));
        QVERIFY(view->mouseGetKeydefine(16, false).isEmpty());

        view->setGlobalData("mouse/profileNo", 3);
        QCOMPARE(view->getGlobalData("mouse/profileNo").toInt(), 3);
        // Stores are deferred until the event loop runs, so a separate DiskSettings reading p4.bin
        // sees the list only after processEvents, and then as strings.
        QCoreApplication::processEvents();  // the keys a handler stores are written when it returns
        DiskSettings fresh("modules/setting/p4.bin");
        QCOMPARE(fresh.value("mouse/fixColor").toStringList(), (QStringList{"9", "8", "7"}));
    }

    // Pages hand lists over as script arrays; the files must hold them as lists. (A settings
    // object of this process would answer from its cache, so the raw line is read.)
    void scriptValuesAreStoredAsPlainValues_data()
    {
        // Each row gives a script call, the file it must change and the expected line as
        // "[group]/entry". The profile is set to 2, so per-profile keys land in p3.bin.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("setGlobalData") << "ui_View.setGlobalData('mouse/selectGun', [0, 1, 2])"
                                       << "apConfig.bin" << QByteArray("[mouse]/selectGun=0, 1, 2");
        QTest::newRow("setData") << "ui_View.setData('mouse/lightValue', [3, 2, 1])"
                                 << "p3.bin" << QByteArray("[mouse]/lightValue=3, 2, 1");
        QTest::newRow("setXYSensitive") << "ui_View.setXYSensitive(0, [5, 6])"
                                        << "p3.bin" << QByteArray("[XYSensitive]/0=5, 6");
        QTest::newRow("setSelectGun") << "ui_View.setSelectGun(1, ['AKM', 'M4'])"
                                      << "p3.bin" << QByteArray("[selectGun]/1=AKM, M4");
        QTest::newRow("plain number") << "ui_View.setData('mouse/reportRate', 2)"
                                      << "p3.bin" << QByteArray("[mouse]/reportRate=2");
    }
    // The view is exposed to expressions as ui_View, the name the pages use, and evaluated without
    // a scope object.
    void scriptValuesAreStoredAsPlainValues()
    {
        QFETCH(QString, call);
        view->rootContext()->setContextProperty(QStringLiteral("ui_View"), view.get());
        view->setCurrentProfile(2);
        QQmlExpression expression(view->rootContext(), nullptr, call);
        expression.evaluate();
        QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
        QCoreApplication::processEvents();

        QFETCH(QString, file);
        QFETCH(QByteArray, line);
        // The expected line is split into its group, its entry and the key prefix. For
        // "[mouse]/selectGun=0, 1, 2", this gives "[mouse]", "selectGun=0, 1, 2" and "selectGun=".
        const QByteArray group = line.left(line.indexOf('/'));
        const QByteArray entry = line.mid(line.indexOf('/') + 1);
        const QByteArray key = entry.left(entry.indexOf('=') + 1);
        QByteArray found, current;
        // Tracks the current section header and keeps the last line in the right section that
        // starts with the key. found must then equal the entry exactly, so a script array must be
        // stored as a plain comma list.
        for (const QByteArray &l : ModulesFixture::contents(QStringLiteral("modules/setting/") + file).split('\n')) {
            if (l.startsWith('['))
                current = l.trimmed();
            else if (current == group && l.startsWith(key))
                found = l.trimmed();
        }
        QCOMPARE(found, entry);
    }

    // At every start the pages store what they have just read, in the forms they use (script
    // numbers and arrays, the name list as the profile page rewrites it): none of it touches
    // a file.
    void startStoringWhatItReadWritesNothing()
    {
        // FileCalls is created before the new view and outlives it to the final comparison.
        // Anything done at construction, during the script or at destruction would appear in
        // calls.
        view.reset();
        FileCalls fs;
        makeView();
        view->rootContext()->setContextProperty(QStringLiteral("ui_View"), view.get());
        view->setCurrentProfile(0);
        // The script reads each value and writes it straight back in page form: numbers through
        // Number, lists through map(Number), name lists as read. An equal value must not count as
        // a change.
        QQmlExpression start(view->rootContext(), nullptr, QStringLiteral(R"(
            function nums(key) { return ui_View.getDataList(key, false).map(Number) }
            function num(key) { return Number(ui_View.getData(key, false)) }
            ui_View.setGlobalData("mouse/profileNo", Number(ui_View.getGlobalData("mouse/profileNo")))
            ui_View.updataNameList(2, ui_View.getNameList(2))
            ui_View.updataNameList(0, ui_View.getNameList(0))
            ui_View.setDataList("mouse/dpiValueArray", nums("mouse/dpiValueArray"))
            ui_View.setData("mouse/currentDpiCount", num("mouse/currentDpiCount"))
            ui_View.setDataList("mouse/lightValue", nums("mouse/lightValue"))
            ui_View.setDataList("mouse/colorValue", nums("mouse/colorValue"))
            ui_View.setDataList("mouse/fixColor", nums("mouse/fixColor"))
            ui_View.setData("mouse/reportRate", num("mouse/reportRate"))
            ui_View.setData("mouse/mouseRate", num("mouse/mouseRate"))
            ui_View.setData("mouse/doubleRate", num("mouse/doubleRate"))
            ui_View.setData("mouse/scrollRate", num("mouse/scrollRate"))
        )"));
        start.evaluate();
        QVERIFY2(!start.hasError(), qPrintable(start.error().toString()));
        QCoreApplication::processEvents();
        view.reset();
        QCOMPARE(fs.calls, QStringList());
    }

    // A page's save stores a panel's keys one call at a time; each file they change is
    // replaced once, with one sync of the file and one of its folder, once the handler has
    // returned. A failed replacement is reported and the keys read as on disk again.
    void oneReplacementPerFileAndOperation_data()
    {
        // Each row is one page's save as script calls, with the files it must replace. Profile 2
        // is current, so profile keys go to p3.bin. The profile change also writes apConfig.bin
        // and then p5.bin for profile 4.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("DPI page") << R"(ui_View.setDataList("mouse/dpiValueArray", [400, 800, 1600, 3200, 4800, 6400, 8000, 12000])
                                        ui_View.setData("mouse/currentDpiCount", 3))"
                                  << QStringList{"p3.bin"};
        QTest::newRow("lighting page") << R"(ui_View.setDataList("mouse/lightValue", [2, 1, 3])
                                             ui_View.setDataList("mouse/colorValue", Array(36).fill(7))
                                             ui_View.setDataList("mouse/fixColor", [7, 7, 7]))"
                                       << QStringList{"p3.bin"};
        QTest::newRow("pointer settings") << R"(ui_View.setData("mouse/mouseRate", 33)
                                                ui_View.setData("mouse/doubleRate", 44)
                                                ui_View.setData("mouse/scrollRate", 1000))"
                                          << QStringList{"p3.bin"};
        QTest::newRow("profile change") << R"(ui_View.setGlobalData("mouse/profileNo", 4)
                                              ui_View.setCurrentProfile(4)
                                              ui_View.setData("mouse/reportRate", 0))"
                                        << QStringList{"apConfig.bin", "p5.bin"};
    }
    // The file contents are recorded once. The failing pass must leave them unchanged, and the
    // real pass must change them.
    void oneReplacementPerFileAndOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, files);
        view->rootContext()->setContextProperty(QStringLiteral("ui_View"), view.get());
        view->setCurrentProfile(2);
        QMap<QString, QByteArray> before;
        for (const QString &f : files)
            before[f] = ModulesFixture::contents(QStringLiteral("modules/setting/") + f);
        // First with every replacement failing, then the same operation again for real.
        for (const bool fails : {true, false}) {
            // A new FileCalls per pass, so each pass's log starts empty and the hook is removed
            // between passes.
            FileCalls fs;
            fs.failRenames = fails;
            for (const QString &f : files) {
                if (fails)
                    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(f + " was not written"));
            }
            QQmlExpression expression(view->rootContext(), nullptr, operation);
            expression.evaluate();
            QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
            // Nothing touches a file while the script runs; the writes happen when events are
            // processed.
            QCOMPARE(fs.calls, QStringList());  // nothing while the handler runs
            QCoreApplication::processEvents();
            // Each file gets one rename and one sync of its temporary file. The folder is synced
            // only after a successful rename. For the profile change with two files, that makes 2
            // renames and 4 syncs for real, but 2 syncs when renames fail.
            QCOMPARE(fs.calls.filter(QStringLiteral("rename")).size(), files.size());
            QCOMPARE(fs.count("fsync tmp"), files.size());
            QCOMPARE(fs.count("fsync setting"), fails ? 0 : files.size());
            QCOMPARE(fs.calls.filter(QStringLiteral("fsync")).size(), fails ? files.size() : 2 * files.size());
            for (const QString &f : files) {
                QCOMPARE(fs.count("rename " + f), 1);
                const QByteArray now = ModulesFixture::contents(QStringLiteral("modules/setting/") + f);
                // The real pass must still change the file. This shows the failed pass did not
                // leave the new values marked as already stored.
                QCOMPARE(now != before[f], !fails);
            }
        }
    }

    // A busy period disables the view. The keyboard focus stays where it was in the page: it
    // does not move on to the next field (which would confirm its number when it later loses
    // the focus), and the view has it again once enabled.
    void busyPeriodKeepsTheFocus()
    {
        // Two tab-focusable fields; the window must be shown and active before any item can hold
        // active focus.
        const QString qml = modules->tmp.filePath(QStringLiteral("fields.qml"));
        QFile f(qml);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nItem { width: 200; height: 100\n"
                "  TextInput { objectName: \"first\"; width: 50; height: 20; text: \"1\"; activeFocusOnTab: true }\n"
                "  TextInput { objectName: \"second\"; y: 40; width: 50; height: 20; text: \"2\"; activeFocusOnTab: true } }\n");
        f.close();
        view->setSource(QUrl::fromLocalFile(qml));
        QVERIFY(view->rootObject());
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        auto *second = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("second"));
        // The first round keeps whatever focus the window gives, which must not be the second
        // field. The second round forces focus onto the second field.
        for (QQuickItem *focused : {static_cast<QQuickItem *>(nullptr), second}) {
            view->setFocus();
            if (focused)
                focused->forceActiveFocus();
            QTRY_VERIFY(view->hasFocus());
            QQuickItem *before = view->quickWindow()->activeFocusItem();
            QVERIFY(before);
            QCOMPARE(before == second, focused == second);
            // While the view is disabled, the first field must not gain active focus. After
            // re-enabling, the window's active focus item must be the same one as before.
            view->setEnabled(false);
            QCOMPARE(view->rootObject()->findChild<QQuickItem *>(QStringLiteral("first"))->hasActiveFocus(), false);
            view->setEnabled(true);
            QTRY_VERIFY(view->hasFocus());
            QCOMPARE(view->quickWindow()->activeFocusItem(), before);
        }
    }

    // Profile 5 starts with XYSensitive 1 at 4. Changes made there are read back under profile 5
    // only; profile 0 still reads 4.
    void storesUseTheCurrentProfile()
    {
        view->setCurrentProfile(5);
        QCOMPARE(view->getXYSensitive(1).toInt(), 4);
        view->setXYSensitive(1, 7);
        view->setSelectGun(0, "AKM");
        QCOMPARE(view->getXYSensitive(1).toInt(), 7);
        QCOMPARE(view->getselectGun(0).toString(), QStringLiteral("AKM"));
        view->setCurrentProfile(0);
        QCOMPARE(view->getXYSensitive(1).toInt(), 4);

        // The name list read back after an update ends with the entry "loadervintor" after the
        // given names.
        QVERIFY(view->updataNameList(0, {"Only"}).toBool());
        QCOMPARE(view->getNameList(0), (QVariantList{"Only", "loadervintor"}));
        QCOMPARE(view->getGunDataKey().size(), 6);
        QCOMPARE(view->getGunData("0").size(), 6);
        QVERIFY(!view->getLangStrings("keyCode", "English").isEmpty());
    }

    // Renaming a macro rewrites the button binding to the new name. Deleting it puts the button's
    // key define back to the factory entry.
    void macroBindingsFollowRenameAndDelete()
    {
        QVERIFY(view->createMacroIni("Fire", 0).toBool());
        view->setCurrentProfile(1);
        view->setData("mouseKeyMatrix/6", QVariantList{4, 0, 6, 0});
        view->setData("mouseMacroKey/6", "Fire");
        QVERIFY(view->modifyMacroNameUpdateProfile("Fire", "Blast").toBool());
        QCOMPARE(view->getData("mouseMacroKey/6", false).toString(), QStringLiteral("Blast"));
        view->deleteMacroUpdateProfile("Blast");
        QCOMPARE(view->mouseGetKeydefine(6, false), view->mouseGetKeydefine(6, true));

        // The editor's one operations: list, bindings and file together.
        QVERIFY(view->createMacroIni("Gun", 0).toBool());
        QVERIFY(view->updataNameList(0, {"Gun", "Other"}).toBool());
        view->setData("mouseKeyMatrix/6", QVariantList{4, 0, 6, 0});
        view->setData("mouseMacroKey/6", "Gun");
        QVERIFY(view->renameMacro("Gun", "Boom").toBool());
        QCOMPARE(view->getData("mouseMacroKey/6", false).toString(), QStringLiteral("Boom"));
        QCOMPARE(view->getNameList(0), (QVariantList{"Boom", "Other"}));
        QVERIFY(view->loadMacroIni("Gun").isEmpty());
        QVERIFY(view->deleteMacro("Boom").toBool());
        QCOMPARE(view->getNameList(0), (QVariantList{"Other", "loadervintor"}));
        QCOMPARE(view->mouseGetKeydefine(6, false), view->mouseGetKeydefine(6, true));
        QVERIFY(view->loadMacroIni("Boom").isEmpty());
    }

    // A RecordingLink attached to the mouse captures what would be sent. With sending off, the
    // matrix is only stored; all 16 keys read back the new value and the link sees no call.
    void keyMatrixIsStoredBeforeSending()
    {
        RecordingLink link;
        view->mouse().setLink(&link);
        view->setCurrentProfile(2);
        view->mouseSetKeyMatrix(sixtyFour(0xF1), false, {});
        QVERIFY(link.calls.isEmpty());
        for (int k = 0; k < 16; ++k)
            QCOMPARE(view->mouseGetKeydefine(k, false), (QVariantList{0, 0, 0xF1, 0}));

        // With sending on, the matrix is stored and one command named "553_12" goes out.
        view->mouseSetKeyMatrix(sixtyFour(0xF2), true, {});
        QCOMPARE(link.names(), QStringList{"553_12"});
        QCOMPARE(view->mouseGetKeydefine(0, false), (QVariantList{0, 0, 0xF2, 0}));

        // A 60-entry list is refused with a warning: nothing is sent and key 0 keeps its previous
        // value. The link is detached before it goes out of scope.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("expected 64"));
        view->mouseSetKeyMatrix(sixtyFour(0xF3).mid(0, 60), true, {});
        QCOMPARE(link.calls.size(), 1);
        QCOMPARE(view->mouseGetKeydefine(0, false), (QVariantList{0, 0, 0xF2, 0}));
        view->mouse().setLink(nullptr);
    }

    // With the default backend, each slot logs that its setting failed, one debug line per call.
    void pointerSlots()
    {
        // The shipped Linux backend refuses: every slot says so, nothing pretends.
        QTest::ignoreMessage(QtDebugMsg, "setCursorSpeed Failed");
        view->mouseSetCursorSpeed(3);
        QTest::ignoreMessage(QtDebugMsg, "setDoubleClickSpeed Failed");
        view->mouseSetDoubleClickSpeed(3);
        QTest::ignoreMessage(QtDebugMsg, "setVerticalScrollLines Failed");
        view->mouseSetVerticalScrollLines(1000);

        // With an accepting backend, inputs 0, 10 and 1000 arrive as 1, 200 and 1000, so the view
        // converts the first two. The backend is detached before it is destroyed.
        AcceptingDesktop desktop;
        view->setPointerSettings(&desktop);
        view->mouseSetCursorSpeed(0);
        view->mouseSetDoubleClickSpeed(10);
        view->mouseSetVerticalScrollLines(1000);
        QCOMPARE(desktop.values, (QList<unsigned>{1, 200, 1000}));
        view->setPointerSettings(nullptr);
    }
};

// QTEST_MAIN provides main and creates the application object that the view, its windows and the
// event loop need.
QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
