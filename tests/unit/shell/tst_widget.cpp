// The main window against the emulated mouse (in-process), in a copy of the shipped modules/.
#include "Hid_Thread.h"
#include "MouseAccess.h"
#include "Ui_Controler.h"
#include "Scrambling.h"
#include "UserEvent.h"
#include "Widget.h"
#include "emulator.h"
#include "myQQuickView.h"
#include "NoMouseView.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QApplication>
#include <QTimer>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).path());
        QFile::copy(src, dst);
    }
}

QStringList sentBlocks(const QString &logPath)
{
    QStringList blocks;
    QFile f(logPath);
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains("\"op\":\"send_feature\"") && line.contains("\"iface\":0")) {
            const int at = line.indexOf("\"data\":\"") + 8;
            blocks << QString::fromLatin1(line.mid(at, 18));
        }
    return blocks;
}

// The window's UserEvents, each with whether the page had already run initUI() when it arrived.
struct UserEventProbe : QObject {
    QQuickItem *root = nullptr;
    QList<QPair<int, bool>> seen;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == UserEvent::eventType)
            seen.append({static_cast<UserEvent *>(event)->code, root->isVisible()});
        return false;
    }
};
}

class WidgetTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString emuIni;
    QString emuLog;

    void emulate(const QByteArray &ini)
    {
        QFile f(emuIni);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(ini);
        f.close();
        QFile::remove(emuLog);
        emu::reset(emuIni.toStdString());
        emu::setLogPath(emuLog.toStdString());
    }

    // Device table of apConfig.bin: one group per entry, each a list of key=value.
    void deviceTable(const QList<QMap<QString, QString>> &entries)
    {
        QSettings config(QStringLiteral("./modules/setting/apConfig.bin"), QSettings::IniFormat);
        for (int n = 0; n < 8; ++n)
            config.remove(QString::number(n));
        config.setValue(QStringLiteral("common/deviceCount"), entries.size());
        for (int n = 0; n < entries.size(); ++n)
            for (auto it = entries[n].begin(); it != entries[n].end(); ++it)
                config.setValue(QStringLiteral("%1/%2").arg(n).arg(it.key()), it.value());
        config.sync();
    }

    static QMap<QString, QString> mouseEntry(const QString &pid = QStringLiteral("a1ee"))
    {
        return {{"type", "1"}, {"vid", "04d9"}, {"pid", pid}, {"usagePage", "ff00"},
                {"usage", "ff00"}, {"usagePage2", "ff01"}, {"usage2", "ff01"},
                {"reportLength", "32"}, {"isEncode", "false"}, {"sCode", "725194"}};
    }

    // trayHost: whether the desktop has a tray (the offscreen platform has none of its own).
    std::unique_ptr<Widget> makeWidget(bool trayHost = true)
    {
        auto w = std::make_unique<Widget>();
        w->trayHost = trayHost;
        w->hid.setDelayFunction([](int) {});
        w->showNormal();
        return w;
    }

private slots:
    void initTestCase()
    {
        copyTree(QStringLiteral(QUILLON_MODULES_DIR), dir.filePath(QStringLiteral("modules")));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("modules/setting/apConfig.bin"))));
        QDir::setCurrent(dir.path());
        emuIni = dir.filePath(QStringLiteral("emu.ini"));
        emuLog = dir.filePath(QStringLiteral("emu.log"));
    }

    void windowIsBuiltAsTheFramelessHostOfThePage()
    {
        emulate("[device0]\nplugged=false\n");
        auto w = makeWidget();
        QCOMPARE(w->objectName(), QStringLiteral("Widget"));
        QCOMPARE(int(w->windowFlags() & (Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint)),
                 0x02000801);
        QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(w->size(), QSize(1024, 640));
        QCOMPARE(w->windowTitle(), QStringLiteral("ORVANE QUILLON MOUSE Q88"));
        myQQuickView *view = w->view();
        QCOMPARE(view->objectName(), QStringLiteral("ui_View"));
        QCOMPARE(view->parentWidget(), w.get());
        QVERIFY(view->rootObject());
        QVERIFY(!view->rootObject()->isVisible());
        QQmlContext *context = view->rootContext();
        QCOMPARE(context->contextProperty("ui_View").value<QObject *>(), view);
        QCOMPARE(context->contextProperty("hid").value<QObject *>(), &w->hid);
        QCOMPARE(context->contextProperty("ui_Ctl").value<QObject *>(), w->uiControler);
        QCOMPARE(w->hid.owner, static_cast<HidLinkOwner *>(w.get()));
        QCOMPARE(w->trayIcon->toolTip(), QStringLiteral("ORVANE QUILLON MOUSE Q88"));
        QVERIFY(!w->trayIcon->icon().isNull());
        QMenu *menu = w->trayIcon->contextMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0], w->startAtLoginAction());
        QVERIFY(w->startAtLoginAction()->isCheckable());
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Quit (&Q)"));
        QCOMPARE(menu->styleSheet(),
                 QStringLiteral("QMenu { border: 1px solid rgb(100, 100, 100); background: rgb(68, 69, 73); } "
                                "QMenu::item { height: 22px; padding: 0px 25px 0px 20px; } "
                                "QMenu::item:enabled { color: rgb(225, 225, 225); } "
                                "QMenu::item:!enabled { color: rgb(155, 155, 155); } "
                                "QMenu::item:enabled:selected { color: rgb(230, 230, 230); "
                                "background: rgba(255, 255, 255, 40); } "
                                "QMenu::separator { height: 1px; background: rgb(100, 100, 100); } "
                                "QMenu::indicator { width: 13px; height: 13px; } "
                                "QMenu::icon { padding-left: 2px; padding-right: 2px; } "));
        QVERIFY(w->checkTimer.isSingleShot());
        QCOMPARE(w->checkTimer.interval(), 2048);
    }

    // (Runs before the controller case: its onClose() without a tray quits the application, and
    // after that no modal loop starts in this process.)
    // Another process's text is shown as it is, never rendered as markup.
    void copyDataBoxShowsPlainText()
    {
        emulate("[device0]\nplugged=false\n");
        auto w = makeWidget();
        const QString text = QStringLiteral("<b>bold</b> <img src=\"x\"> & more");
        QString shownTitle, shownText;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownTitle = box->windowTitle();
            shownText = box->text();
            format = box->textFormat();
            QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            box->done(QMessageBox::Ok);
        });
        w->showCopyDataBox(text);
        QCOMPARE(shownTitle, QStringLiteral("ORVANE QUILLON MOUSE Q88"));
        QCOMPARE(shownText, text);
        QCOMPARE(format, Qt::PlainText);
    }

    void controllerKeepsANamedWindowAndMovesIt()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("mine"));
        Ui_Controler controler;
        controler.attachWindow(&window);
        QCOMPARE(window.objectName(), QStringLiteral("mine"));
        // What QML may call, in declaration order; setBusy() without argument included.
        QStringList slotNames;
        const QMetaObject *mo = controler.metaObject();
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            slotNames << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(slotNames, (QStringList{"onMinimize()", "onClose()", "onXChanged(int)",
                                         "onYChanged(int)", "setBusy(int)", "setBusy()"}));
        window.move(100, 100);
        controler.onXChanged(30);
        controler.onYChanged(-10);
        QCOMPARE(window.pos(), QPoint(130, 90));
        controler.onClose();
        QVERIFY(window.isHidden());

        Ui_Controler detached;  // no window: the controls do nothing
        detached.onMinimize();
        detached.onClose();
        detached.onXChanged(5);
        detached.setBusy();
    }

    void busyOverlayThroughTheController()
    {
        emulate("[device0]\nplugged=false\n");
        auto w = makeWidget();
        QObject *root = w->view()->rootObject();
        w->uiControler->setBusy(60000);
        QVERIFY(root->property("busy").toBool());  // direct: locked on return
        QVERIFY(!w->view()->isEnabled());
        // The page calls ui_Ctl.setBusy() without an argument: the lock ends at once.
        QVERIFY(QMetaObject::invokeMethod(w->uiControler, "setBusy"));
        QTRY_VERIFY_WITH_TIMEOUT(!root->property("busy").toBool(), 1000);
        QVERIFY(w->view()->isEnabled());
    }

    void firstAnsweringEntryInTableOrderConnects()
    {
        // Entry 0 absent, entry 1 holds another secrecy code, entry 2 answers, entry 3 would too.
        emulate("[device0]\nisEncode=true\nsCode=q8x2k5\n");
        auto wrongCode = mouseEntry();
        wrongCode["isEncode"] = "true";
        wrongCode["sCode"] = "zzzzzz";
        auto rightCode = wrongCode;
        rightCode["sCode"] = "q8x2k5";
        deviceTable({mouseEntry(QStringLiteral("1234")), wrongCode, rightCode, rightCode});
        auto w = makeWidget();
        UserEventProbe probe;
        probe.root = w->view()->rootObject();
        w->installEventFilter(&probe);
        w->checkDevice();
        QVERIFY(!probe.root->isVisible());  // initUI() is queued, not run inside the check
        QVERIFY(w->deviceConnected);
        QCOMPARE(w->hid.currentIndex, 2);
        QCOMPARE(w->hid.deviceList.size(), 4);
        QVERIFY(w->hid.deviceList[0]->path.isEmpty());
        QVERIFY(!w->hid.deviceList[2]->path2.isEmpty());
        QVERIFY(w->hid.notifyRunning);
        QVERIFY(w->view()->isEnabled());
        QVERIFY(w->isVisible());
        // Two handshakes (entries 1 and 2), then the notices switched on; entry 3 is not probed.
        const QStringList blocks = sentBlocks(emuLog);
        QCOMPARE(blocks.size(), 4);
        const uint8_t code[8] = {0, 'q', '8', 'x', '2', 'k', '5', 0};
        QList<int> commands;
        for (const QString &hex : blocks.mid(1)) {
            QByteArray raw = QByteArray::fromHex(hex.toLatin1());
            scrambling::decipher(reinterpret_cast<uint8_t *>(raw.data()) + 1, code);
            commands << uchar(raw[1]);
        }
        QCOMPARE(commands, (QList<int>{0x00, 0x83, 0x03}));
        // The page starts: initUI() has run (root item visible) before the run() request arrives.
        QTRY_COMPARE(probe.seen, (QList<QPair<int, bool>>{{UserEvent::runUICode, true}}));
        w->hid.stopNotify();
    }

    void entryWithoutCommandInterfaceIsNeverProbed()
    {
        emulate("[device0]\ninterfaces=ff01:ff01\n");  // only the notification interface
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        UserEventProbe probe;
        probe.root = w->view()->rootObject();
        w->installEventFilter(&probe);
        w->checkDevice();
        QVERIFY(!w->deviceConnected);
        QVERIFY(w->hid.deviceList[0]->path.isEmpty());
        QVERIFY(!w->hid.deviceList[0]->path2.isEmpty());
        QVERIFY(sentBlocks(emuLog).isEmpty());
        QVERIFY(!w->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(probe.seen.isEmpty());  // the page is not started
        QVERIFY(!probe.root->isVisible());
    }

    void entryWithoutIdsMatchesNoDevice()
    {
        // hidapi would read id 0 as "any device"; such an entry must not reach the mouse.
        emulate("[device0]\n");
        auto anyVendor = mouseEntry();
        anyVendor["vid"] = "0";
        auto anyProduct = mouseEntry();
        anyProduct.remove("pid");
        deviceTable({anyVendor, anyProduct});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(!w->deviceConnected);
        QVERIFY(w->hid.deviceList[0]->path.isEmpty());
        QVERIFY(w->hid.deviceList[1]->path.isEmpty());
        QVERIFY(sentBlocks(emuLog).isEmpty());
    }

    void noTableMeansNoDevice()
    {
        emulate("[device0]\n");
        deviceTable({});
        auto w = makeWidget();
        w->hid.deviceList.append(QSharedPointer<DevInfo>::create());
        w->deviceConnected = true;
        w->checkDevice();
        QVERIFY(!w->deviceConnected);
        QVERIFY(w->hid.deviceList.isEmpty());
        QVERIFY(!w->isVisible());
        QVERIFY(sentBlocks(emuLog).isEmpty());
    }

    void restoreOnlyWhileConnected()
    {
        emulate("[device0]\nplugged=false\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(!w->isVisible());
        w->trayIconActivated(QSystemTrayIcon::DoubleClick);
        w->receiveMessage(QString());
        QCoreApplication::processEvents();
        QVERIFY(!w->isVisible());

        w->deviceConnected = true;
        w->trayIconActivated(QSystemTrayIcon::Trigger);
        QCoreApplication::processEvents();
        QVERIFY(!w->isVisible());
        w->trayIconActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(!w->isVisible());  // posted, not done on the spot
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());

        w->hide();
        w->receiveMessage(QStringLiteral("anything"));
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());

        // A restore still on its way when the mouse is found gone shows nothing.
        w->hide();
        w->receiveMessage(QString());
        w->deviceConnected = false;
        QCoreApplication::processEvents();
        QVERIFY(!w->isVisible());
    }

    // Without a tray the window is the only sign of the program: it stays up without a mouse,
    // showing the no-mouse page in the configured language, and a restore request brings it
    // back whether a mouse is there or not.
    void withoutTrayTheWindowStaysAndSaysNoMouse()
    {
        emulate("[device0]\nplugged=false\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget(false);
        w->checkDevice();
        QVERIFY(w->isVisible());
        QVERIFY(w->noMouseView() && w->noMouseView()->shown());
        QQuickItem *page = w->noMouseView()->item();
        QCOMPARE(page->property("titleText").toString(), QStringLiteral("No mouse connected"));
        QVERIFY(page->property("hintText").toString().contains("Plug in"));
        // It lies over the main page, which stays hidden until a mouse answers.
        QVERIFY(!w->view()->rootObject()->isVisible());
        QVERIFY(page->z() > w->view()->rootObject()->z());

        w->hide();
        w->receiveMessage(QString());
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());

        // Why the mouse cannot be used, when the program knows.
        w->setNoMouseReason(QStringLiteral("No permission to open /dev/hidraw3"));
        QCOMPARE(page->property("hintText").toString(), QStringLiteral("No permission to open /dev/hidraw3"));
        w->setNoMouseReason(QString());

        // In Chinese, shown again after a connect and a removal.
        w->view()->setGlobalData(QStringLiteral("common/language"), QStringLiteral("ChineseSimplified"));
        emulate("[device0]\nplugged=true\n");
        w->checkDevice();
        QVERIFY(w->deviceConnected);
        QVERIFY(!w->noMouseView()->shown());
        QVERIFY(w->isVisible());
        w->hid.stopNotify();
        w->hid.waitNotifyFinished();
        emulate("[device0]\nplugged=false\n");
        w->checkDevice();
        QVERIFY(w->isVisible());
        QVERIFY(w->noMouseView()->shown());
        QCOMPARE(page->property("titleText").toString(), QString::fromUtf8("未连接鼠标"));
        w->view()->setGlobalData(QStringLiteral("common/language"), QStringLiteral("English"));
    }

    void deviceNotificationsLeadToOneCheckAfterTheLast()
    {
        emulate("[device0]\nplugged=false\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        QSignalSpy checks(&w->checkTimer, &QTimer::timeout);

        w->hid.notifyRunning = true;  // the loop watches the mouse: nothing to do
        w->deviceChangeNotified();
        QVERIFY(!w->checkTimer.isActive());
        w->hid.notifyRunning = false;

        for (int i = 0; i < 3; ++i) {  // a burst: each notice restarts the wait
            w->deviceChangeNotified();
            QTest::qWait(100);
        }
        w->deviceChangeNotified();
        QVERIFY(w->checkTimer.isActive());
        QVERIFY(w->checkTimer.remainingTime() > 1900);
        QCOMPARE(checks.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(checks.count(), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(checks.count(), 1);
    }

    void linkActionsReachTheViewOnTheGuiThread()
    {
        emulate("[device0]\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(w->view()->isEnabled());
        // The notification loop sees the mouse go and has the view disabled on this thread.
        QCOMPARE(emu::control("unplug 0"), std::string("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->view()->isEnabled(), 3000);
        QTRY_VERIFY(!w->hid.notifyRunning);
    }

    // A mouse that is present but failed its handshake is asked again, the wait doubling; without
    // a mouse nothing is retried.
    void failedConnectIsRetried()
    {
        emulate("[device0]\nplugged=false\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(!w->checkTimer.isActive());

        QCOMPARE(emu::control("plug 0"), std::string("ok"));
        QTRY_VERIFY(w->checkTimer.isActive());  // the plug event
        w->checkTimer.stop();  // its check is done by hand below
        QCOMPARE(emu::control("fail 0 get_feature 1"), std::string("ok"));
        w->checkDevice();
        QVERIFY(!w->deviceConnected);
        QVERIFY(w->checkTimer.isActive());
        QCOMPARE(w->checkTimer.interval(), 2048);
        QCOMPARE(emu::control("fail 0 open 1"), std::string("ok"));
        w->checkDevice();
        QCOMPARE(w->checkTimer.interval(), 4096);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(emu::control("fail 0 send_feature 1"), std::string("ok"));
            w->checkDevice();
        }
        QCOMPARE(w->checkTimer.interval(), Widget::maxRetryDelayMs);
        // A device notice meanwhile brings the check back to the debounce.
        w->deviceChangeNotified();
        QCOMPARE(w->checkTimer.interval(), 2048);

        w->checkTimer.stop();
        w->checkDevice();
        QVERIFY(w->deviceConnected);
        QVERIFY(!w->checkTimer.isActive());
        QCOMPARE(w->retryDelayMs, 0);
        w->hid.stopNotify();
    }

    // One failed reopen of the notification interface disables the view; the check that follows
    // finds the mouse and connects again.
    void removalIsCheckedAgain()
    {
        emulate("[device0]\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(w->view()->isEnabled());
        QTRY_COMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0")))
                         .object().value("openHandles").toArray().at(1).toInt(), 1);
        // The page's own start-up lock and queries are over before the failures are armed, so
        // the notification loop is the one to meet them.
        QTest::qWait(1500);
        QTRY_VERIFY(w->view()->isEnabled());
        QCOMPARE(emu::control("fail 0 open 1"), std::string("ok"));
        QCOMPARE(emu::control("fail 0 read 1"), std::string("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->hid.notifyRunning, 5000);
        QTRY_VERIFY(!w->view()->isEnabled());
        QVERIFY(w->checkTimer.isActive());
        QCOMPARE(w->checkTimer.interval(), 2048);
        w->checkTimer.stop();
        w->checkDevice();
        QVERIFY(w->deviceConnected);
        QVERIFY(w->view()->isEnabled());
        QVERIFY(w->hid.notifyRunning);
        w->hid.stopNotify();
    }

    // The check timer may fire inside a device command's event processing; the check then waits
    // for the link instead of swapping the table under the command.
    void checkWaitsForABusyLink()
    {
        emulate("[device0]\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        const auto before = w->hid.deviceList;
        w->hid.hidIdle = false;
        w->checkDevice();
        QVERIFY(!w->deviceConnected);
        QCOMPARE(w->hid.deviceList, before);
        QFile log(emuLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray());  // not even enumerated
        QVERIFY(w->checkTimer.isActive());
        w->hid.hidIdle = true;
        w->checkTimer.stop();
        w->checkDevice();
        QVERIFY(w->deviceConnected);
        w->hid.stopNotify();
    }

    // A failed open of the command interface clears its path, and with it every later command:
    // the window checks again, which resolves the path and connects.
    void lostCommandInterfaceIsResolvedAgain()
    {
        emulate("[device0]\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(w->deviceConnected);
        QVERIFY(!w->checkTimer.isActive());
        QTRY_COMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0")))
                         .object().value("openHandles").toArray().at(1).toInt(), 1);  // the loop has opened
        QCOMPARE(emu::control("fail 0 open 1"), std::string("ok"));
        w->hid.hid553_01H_SetReportRate(2);
        QVERIFY(w->hid.deviceList[0]->path.isEmpty());
        QVERIFY(w->checkTimer.isActive());
        w->checkTimer.stop();
        w->checkDevice();
        QVERIFY(!w->hid.deviceList[0]->path.isEmpty());
        w->hid.hid553_01H_SetReportRate(3);
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0")))
                     .object().value("reportRate").toInt(), 3);
        w->hid.stopNotify();
    }

    // A mouse whose nodes exist but may not be opened is not "no mouse": the tray says once why,
    // in the current language, and its tooltip says so until the mouse answers.
    void permissionProblemIsShownOnce_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("English") << "English" << "The mouse is connected, but this user may not open it.";
        QTest::newRow("ChineseSimplified") << "ChineseSimplified" << "鼠标已连接，但当前用户无权打开它。";
    }
    void permissionProblemIsShownOnce()
    {
        QFETCH(QString, language);
        QFETCH(QString, firstLine);
        emulate("[device0]\n");
        deviceTable({mouseEntry()});
        {
            QSettings config(QStringLiteral("./modules/setting/apConfig.bin"), QSettings::IniFormat);
            config.setValue(QStringLiteral("common/language"), language);
        }
        static QStringList balloons;
        balloons.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("quillon.shell.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &c,
                                                                    const QString &text) {
            if (QByteArray(c.category) == "quillon.shell" && text.startsWith(QLatin1String("balloon:")))
                balloons << text;
        });
        auto w = makeWidget();
        QSignalSpy changes(w->mouseAccess(), &MouseAccess::changed);
        QCOMPARE(emu::control("fail 0 open 1000 EACCES"), std::string("ok"));
        for (int i = 0; i < 3; ++i)  // the retries find it the same way
            w->checkDevice();
        QVERIFY(!w->deviceConnected);
        QVERIFY(w->mouseAccess()->permissionDenied());
        QCOMPARE(w->mouseAccess()->deniedNodes(), QStringList{"emu:0:0"});
        const QString text = w->mouseAccess()->problem();
        QVERIFY(text.startsWith(firstLine));
        QVERIFY(text.endsWith(QString::fromLatin1(MouseAccess::udevInstallLine)));
        QCOMPARE(balloons.size(), 1);
        QVERIFY(balloons[0].contains(firstLine));
        QVERIFY(w->trayIcon->toolTip().contains(text));
        QCOMPARE(changes.size(), 1);
        QVERIFY(w->checkTimer.isActive());  // asked again: the rule may be installed meanwhile

        // Another failure of the open is not a permission problem.
        QCOMPARE(emu::control("fail 0 open 1 EIO"), std::string("ok"));
        w->checkDevice();
        QCOMPARE(w->mouseAccess()->state(), MouseAccess::State::NoMouse);
        QCOMPARE(w->trayIcon->toolTip(), QStringLiteral("ORVANE QUILLON MOUSE Q88"));

        QCOMPARE(emu::control("fail 0 open 0"), std::string("ok"));
        w->checkDevice();
        QVERIFY(w->deviceConnected);
        QCOMPARE(w->mouseAccess()->state(), MouseAccess::State::Connected);
        QVERIFY(w->mouseAccess()->problem().isEmpty());
        QTRY_COMPARE(balloons.size(), 2);  // "Detect Device", after the page's first step
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        w->hid.stopNotify();
        QSettings config(QStringLiteral("./modules/setting/apConfig.bin"), QSettings::IniFormat);
        config.setValue(QStringLiteral("common/language"), QStringLiteral("English"));
    }

    // A check that finds no mouse answering stops the loop of the earlier connect: while it ran,
    // no device notification would start a check.
    void failedCheckStopsTheLoop()
    {
        emulate("[device0]\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(w->hid.notifyRunning);
        QCOMPARE(emu::control("unplug 0"), std::string("ok"));
        QCOMPARE(emu::control("plug 0"), std::string("ok"));
        QCOMPARE(emu::control("fail 0 get_feature 1"), std::string("ok"));
        w->checkDevice();
        QVERIFY(!w->deviceConnected);
        QVERIFY(!w->hid.notifyRunning);
        w->checkTimer.stop();
        w->deviceChangeNotified();
        QVERIFY(w->checkTimer.isActive());
        w->hid.waitNotifyFinished();
    }

    // Plugging the mouse in raises a hidraw event that the window's device monitor receives.
    void plugEventLeadsToACheck()
    {
        emulate("[device0]\nplugged=false\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(!w->checkTimer.isActive());
        QCOMPARE(emu::control("plug 0"), std::string("ok"));
        QTRY_VERIFY(w->checkTimer.isActive());
        QCOMPARE(w->checkTimer.interval(), 2048);
    }

    void destructionWaitsForTheNotificationLoop()
    {
        emulate("[device0]\n");
        deviceTable({mouseEntry()});
        auto w = makeWidget();
        w->checkDevice();
        QVERIFY(w->hid.notifyRunning);
        QFuture<void> loop = w->hid.notifyFuture;
        w.reset();
        QVERIFY(loop.isFinished());
    }
};

QTEST_MAIN(WidgetTest)
#include "tst_widget.moc"
