#pragma once
#include "HidLinkOwner.h"
#include "Hid_Thread.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

class MouseAccess;
class Ui_Controler;
class DeviceMonitor;
class myQQuickView;
class DeviceSession;
class NoMouseView;
class QAction;

// Set by checkDevice(): a mouse answered. Restore requests are honoured only while it is true.

// The frameless main window: owns the device link, the QML host and the tray icon. It stays
// hidden while no mouse is connected.
class Widget : public QWidget, public HidLinkOwner
{
    Q_OBJECT
public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    QTimer checkTimer;
    Ui_Controler *uiControler = nullptr;
    Hid_Thread hid;
    QSystemTrayIcon *trayIcon = nullptr;

    static constexpr int checkDelayMs = 2048;
    // After a failed connect while the mouse is present the check is repeated, the wait doubling
    // from checkDelayMs up to this.
    static constexpr int maxRetryDelayMs = 16 * checkDelayMs;
    int retryDelayMs = 0;  // the wait before the pending retry; 0 when none is due
    // The window was shown when the mouse went missing, so a later connect shows it again; a
    // window kept in the tray (autostart, or closed by the user) stays there.
    bool hiddenForNoMouse = false;

    myQQuickView *view() const;
    DeviceSession *session() const;
    // Whether the mouse can be reached and why not (the window's "no mouse" state can show it).
    MouseAccess *mouseAccess() const { return access; }

    // Without a tray host the window is the only sign of the program: it stays up while no
    // mouse answers, showing the "no mouse connected" page, and a second start raises it.
    bool keepsWindowWithoutMouse() const { return !trayHost; }
    bool trayHost;  // a tray host was there at start
    NoMouseView *noMouseView() const { return noMouse; }
    // Why the mouse cannot be used when more is known than "not there" (for example no
    // permission to open its nodes): the no-mouse page says it; "" for the plain hint.
    void setNoMouseReason(const QString &reason);

    // The tray menu's "Start at login": checked while the user's autostart entry is in force.
    QAction *startAtLoginAction() const { return startAtLogin; }
    // Writes or removes the entry; the action shows what is on disk afterwards.
    void setStartAtLogin(bool on);

    // A mouse answered the last check and its notification interface has not been lost since.
    bool mouseAnswering() const { return deviceConnected && !linkLost; }
    bool deviceConnected = false;  // the last check found a mouse that answered

    // The warning box of a copy-data message: modal, titled like the window, Ok only, and the
    // other process's text shown as plain text (never as markup). Returns once it is closed.
    void showCopyDataBox(const QString &text);

    // A device came or went: check again once the burst is over, unless the notification loop
    // is watching the mouse anyway.
    void deviceChangeNotified();

    // HidLinkOwner
    bool isGun() const;
    QString icType() const;
    void setCurrentDPI(int stage) override;
    void showBalloon(const QString &title, const QString &text) override;
    QString dpiSwitchText(int stage) const override;  // in the language the page shows
    void disableView() override;  // also has the mouse checked again after the debounce
    void commandInterfaceLost() override;  // likewise

protected:
    void customEvent(QEvent *event) override;

signals:
    // mouseAnswering() may have changed: a check ended, or the mouse went away.
    void connectionChanged();

public slots:
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void checkDevice();
    void exitSYS();
    void receiveMessage(QString message);

private:
    void setupTrayIcon();
    void updateTrayMenu();
    void requestRestore();
    void restoreWindow();

    void showAccessProblem();

    DeviceMonitor *deviceMonitor = nullptr;
    NoMouseView *noMouse = nullptr;
    QAction *startAtLogin = nullptr;
    MouseAccess *access = nullptr;
    bool linkLost = false;
};
