#include "Widget.h"
#include "StoreFiles.h"

#include "Autostart.h"
#include "DebugMessage.h"
#include "DesktopSession.h"
#include "DeviceSession.h"
#include "LangStore.h"
#include "NoMouseView.h"
#include "DeviceMonitor.h"
#include "DeviceTable.h"
#include "MouseAccess.h"
#include "Ui_Controler.h"
#include "UserEvent.h"
#include "myQQuickView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>
#include <cerrno>

// Traces of what the shell shows and does, silent unless enabled with
// QT_LOGGING_RULES="quillon.shell.debug=true".
Q_LOGGING_CATEGORY(lcShell, "quillon.shell", QtInfoMsg)


namespace {
const char *const menuStyle =
    "QMenu { border: 1px solid rgb(100, 100, 100); background: rgb(68, 69, 73); } "
    "QMenu::item { height: 22px; padding: 0px 25px 0px 20px; } "
    "QMenu::item:enabled { color: rgb(225, 225, 225); } "
    "QMenu::item:!enabled { color: rgb(155, 155, 155); } "
    "QMenu::item:enabled:selected { color: rgb(230, 230, 230); background: rgba(255, 255, 255, 40); } "
    "QMenu::separator { height: 1px; background: rgb(100, 100, 100); } "
    "QMenu::indicator { width: 13px; height: 13px; } "
    "QMenu::icon { padding-left: 2px; padding-right: 2px; } ";
}

Widget::Widget(QWidget *parent) : QWidget(parent), trayHost(DesktopSession::trayAvailable())
{
    hid.owner = this;

    uiControler = new Ui_Controler;
    uiControler->attachWindow(this, &hid);
    view()->setDeviceLink(&hid);
    // The family comes from the configuration once; the link and every front end take it from here.
    session()->setFamily(DeviceSession::familyOf(view()->icType()));
    hid.setFamily(session()->family() == DeviceSession::Family::Family560, view()->isGun());
    connect(this, &Widget::connectionChanged, session(), [this] { session()->setConnected(mouseAnswering()); });

    checkTimer.setInterval(checkDelayMs);
    checkTimer.setSingleShot(true);
    connect(&checkTimer, &QTimer::timeout, this, &Widget::checkDevice);

    access = new MouseAccess(this);
    setupTrayIcon();

    deviceMonitor = new DeviceMonitor(this);
    connect(deviceMonitor, &DeviceMonitor::devicesChanged, this, &Widget::deviceChangeNotified);
    if (!deviceMonitor->start())
        qCDebug(lcShell) << "no device notifications; plug-in is not seen until restart";
}

Widget::~Widget()
{
    // Entries other objects put in the tray menu outlive it; removed while the menu is whole,
    // they take their items of the desktop's (D-Bus) menu with them.
    if (trayIcon && trayIcon->contextMenu())
        trayIcon->contextMenu()->clear();
    hid.stopNotify();
    // The loop reads through the link; it must be over before the link goes.
    hid.waitNotifyFinished();
    delete noMouse;
    uiControler->deleteLater();
}

myQQuickView *Widget::view() const
{
    return uiControler ? uiControler->view : nullptr;
}

DeviceSession *Widget::session() const
{
    return uiControler ? uiControler->session : nullptr;
}

void Widget::showCopyDataBox(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::NoButton);
    box.exec();
}

void Widget::setNoMouseReason(const QString &reason)
{
    if (!noMouse)
        noMouse = new NoMouseView(view());
    noMouse->setReason(reason);
}

void Widget::setupTrayIcon()
{
    trayIcon = new QSystemTrayIcon(this);
    startAtLogin = new QAction(QStringLiteral("Start at login"), this);
    startAtLogin->setObjectName(QStringLiteral("startAtLogin"));
    startAtLogin->setCheckable(true);
    connect(startAtLogin, &QAction::triggered, this, &Widget::setStartAtLogin);
    auto *quit = new QAction(tr("Quit (&Q)"), this);
    connect(quit, &QAction::triggered, this, &Widget::exitSYS);
    auto *menu = new QMenu(this);
    menu->addAction(startAtLogin);
    menu->addAction(quit);
    // The entry may change outside the program, and the language in the settings dialog.
    connect(menu, &QMenu::aboutToShow, this, &Widget::updateTrayMenu);
    updateTrayMenu();
    menu->setStyleSheet(QString::fromLatin1(menuStyle));
    trayIcon->setContextMenu(menu);
    trayIcon->setToolTip(QStringLiteral("ORVANE QUILLON MOUSE Q88"));
    trayIcon->setIcon(QIcon(QStringLiteral("./modules/img/logo.ico")));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &Widget::trayIconActivated);
    trayIcon->setVisible(true);
}

void Widget::updateTrayMenu()
{
    // The language the page uses, as the settings dialog leaves it.
    QString language = view() ? view()->getGlobalData(QStringLiteral("common/language")).toString() : QString();
    if (language.isEmpty())
        language = QStringLiteral("English");
    const QStringList texts = LangStore().getLangStrings(QStringLiteral("tray"), language);
    startAtLogin->setText(!texts.isEmpty() && !texts[0].isEmpty() ? texts[0] : QStringLiteral("Start at login"));
    startAtLogin->setChecked(Autostart::enabled());
}

void Widget::setStartAtLogin(bool on)
{
    QString error;
    const QString program = Autostart::programForEntry(QCoreApplication::applicationFilePath());
    if (!Autostart::setEnabled(on, program, &error))
        qWarning().noquote() << "quillon: the autostart entry" << Autostart::entryPath()
                             << "could not be" << (on ? "written:" : "removed:") << error;
    startAtLogin->setChecked(Autostart::enabled());
    qCDebug(lcShell) << "start at login" << startAtLogin->isChecked();
}

void Widget::deviceChangeNotified()
{
    if (!hid.notifyRunning)
        checkTimer.start(checkDelayMs);  // restarts a running wait, also a retry's longer one
}

void Widget::customEvent(QEvent *event)
{
    if (event->type() == UserEvent::eventType
        && static_cast<UserEvent *>(event)->code == UserEvent::runUICode)
        view()->runUI();
}

void Widget::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick && deviceConnected)
        requestRestore();
}

void Widget::receiveMessage(QString)
{
    if (deviceConnected || keepsWindowWithoutMouse())
        requestRestore();
}

void Widget::requestRestore()
{
    // Handled after the current event, like a posted window message.
    QMetaObject::invokeMethod(this, &Widget::restoreWindow, Qt::QueuedConnection);
}

void Widget::restoreWindow()
{
    // Posted while a mouse was connected; a check may have found it gone since. Without a tray
    // the window is up anyway, with or without a mouse.
    if (!deviceConnected && !keepsWindowWithoutMouse())
        return;
    if (isMinimized())
        showNormal();
    else
        setVisible(true);
    raise();
    activateWindow();
}

void Widget::checkDevice()
{
    // Run from event processing inside a device command (the timer fired during a transfer), a
    // check would swap the table and force the link free under that command: check once it is
    // over instead.
    if (hid.busy()) {
        qCDebug(lcShell) << "link busy; device check postponed";
        checkTimer.start(checkDelayMs);
        return;
    }
    QSettings config(StoreFiles::globalConfigPath(), QSettings::IniFormat);
    DeviceTable::Table table = DeviceTable::read(config);
    DeviceTable::resolveAll(table);
    hid.deviceList = table;
    const bool present = std::any_of(table.cbegin(), table.cend(),
                                     [](const auto &e) { return !e->path.isEmpty(); });

    bool found = false;
    QStringList denied;  // nodes with the table's ids that this user may not open
    for (int n = 0; n < table.size() && !found; ++n) {
        const QString path = table[n]->path;
        if (path.isEmpty())
            continue;
        found = hid.chkDeviceIsEnCode(n);
        if (!found && (hid.lastOpenError() == EACCES || hid.lastOpenError() == EPERM))
            denied << path;
    }

    myQQuickView *v = view();
    const MouseAccess::State state = found ? MouseAccess::State::Connected
        : !denied.isEmpty()                ? MouseAccess::State::NoPermission
                                           : MouseAccess::State::NoMouse;
    if (access->set(state, denied, MouseAccess::currentLanguage()))
        showAccessProblem();
    if (found) {
        retryDelayMs = 0;
        linkLost = false;
        debugMessage("Device Connect");
        v->clearHidBusy();
        if (noMouse)
            noMouse->setShown(false);
        deviceConnected = true;
        hid.startNotify(hid.currentIndex);
        if (session()->family() == DeviceSession::Family::Family560) {
            v->mouseReadProfile(0);
            v->mouseReadProfile(1);
            if (isGun()) {
                v->mouseReadProfile(2);
                v->mouseReadProfile(3);
                v->mouseReadProfile(4);
            }
        }
        v->setEnabled(true);
        v->initUI();
        // From "no mouse" (and at start) the window comes back if it was showing then. Shown
        // after the page's first step, so mapping it does not hold up the exchange with the mouse;
        // a mouse gone again meanwhile leaves it hidden, to come back with the next connect.
        if (hiddenForNoMouse) {
            QMetaObject::invokeMethod(this, [this] {
                if (!deviceConnected || !hiddenForNoMouse)
                    return;
                hiddenForNoMouse = false;
                setVisible(true);
            }, Qt::QueuedConnection);
        }
        // The balloon is a window of its own where no notification service runs: built after
        // the exchange with the mouse and the page's first step, not in the middle of them (the
        // link processes pending events before each transfer).
        QMetaObject::invokeMethod(this, [this] {
            trayIcon->showMessage(QStringLiteral("Info"), QStringLiteral("Detect Device"),
                                  QSystemTrayIcon::Information, 10000);
            qCDebug(lcShell).noquote() << "balloon:" << "Detect Device";
        }, Qt::QueuedConnection);
        QCoreApplication::postEvent(this, new UserEvent(UserEvent::runUICode));
    } else {
        debugMessage("Device DisConnect");
        deviceConnected = false;
        if (keepsWindowWithoutMouse()) {
            // Nothing else on screen would say the program runs: the window stays, saying why
            // it has nothing to show.
            if (!noMouse)
                noMouse = new NoMouseView(view());
            noMouse->setShown(true);
            if (!isVisible())
                setVisible(true);
            hiddenForNoMouse = false;
        } else {
            hiddenForNoMouse = hiddenForNoMouse || isVisible();
            setVisible(false);
        }
        // The no-mouse page says why when the mouse is there but may not be opened.
        if (noMouse)
            noMouse->setReason(access->problem());
        // A loop left running from an earlier connect would watch a mouse that no longer
        // answers and, while it runs, keep every device notification from starting a check.
        hid.stopNotify();
        // A mouse that is there but did not answer (a failed open, send or get) gets asked
        // again: no device notification would come for it.
        if (present) {
            retryDelayMs = retryDelayMs ? std::min(2 * retryDelayMs, maxRetryDelayMs) : checkDelayMs;
            checkTimer.start(retryDelayMs);
            qCDebug(lcShell) << "mouse present but silent; next check in" << retryDelayMs << "ms";
        } else {
            retryDelayMs = 0;
        }
    }
    emit connectionChanged();
}

// The tray says once why a mouse that is there cannot be reached; its tooltip says so while it
// lasts.
void Widget::showAccessProblem()
{
    const QString product = QStringLiteral("ORVANE QUILLON MOUSE Q88");
    if (!access->permissionDenied()) {
        trayIcon->setToolTip(product);
        return;
    }
    qCDebug(lcShell).noquote() << "no permission to open" << access->deniedNodes().join(QLatin1Char(' '));
    trayIcon->setToolTip(product + QLatin1Char('\n') + access->problem());
    showBalloon(QStringLiteral("Info"), access->problem());
}

void Widget::exitSYS()
{
    hid.stopNotify();
    QCoreApplication::exit(0);
}

// The link calls these on the GUI thread; its notification loop hands its actions over first.
bool Widget::isGun() const
{
    return view() && view()->isGun();
}

QString Widget::icType() const
{
    return view() ? view()->icType() : QString();
}

QString Widget::dpiSwitchText(int stage) const
{
    return LangStore::dpiSwitchText(
        LangStore().getLangStrings(QStringLiteral("other"), MouseAccess::currentLanguage()), stage);
}

void Widget::setCurrentDPI(int stage)
{
    qCDebug(lcShell) << "setCurrentDPI" << stage;
    if (view())
        view()->setCurrentDPI(stage);
}

void Widget::showBalloon(const QString &title, const QString &text)
{
    trayIcon->showMessage(title, text, QSystemTrayIcon::Information, 10000);
    qCDebug(lcShell).noquote() << "balloon:" << text;
}

void Widget::commandInterfaceLost()
{
    // Without a path every command would fail from now on, the mouse present or not: detection
    // resolves it again (and reconnects) after the debounce.
    if (deviceConnected)
        checkTimer.start(checkDelayMs);
}

void Widget::disableView()
{
    qCDebug(lcShell) << "view disabled";
    if (view())
        view()->setEnabled(false);
    linkLost = true;
    emit connectionChanged();
    // The notification interface could not be reopened: the mouse may be gone or may have failed
    // once. Check after the debounce; it reconnects if the mouse answers.
    checkTimer.start(checkDelayMs);
}
