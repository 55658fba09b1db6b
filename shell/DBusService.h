#pragma once
#include "DBusCallQueue.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

class AutoProfiles;
class DBusObject;
class ProfileList;
class QDBusServiceWatcher;
class Widget;

// The running program on the user's session bus: the mouse's state as properties (with
// PropertiesChanged) and the changes a script may ask for. A change goes through the session's
// and the models' own operations, so the window shows it and the files and the mouse get what
// the window's control sends; it runs only while the page is idle, one at a time, and answers
// once it is over. Waiting calls are bounded (DBusCallQueue), and one runs per turn of the event
// loop, so the window, the tray and a quit are served between them.
// The interface is dbus/io.github.quillon.Mouse1.xml; docs/DBUS.md describes it. The object on
// the bus is a virtual object of QtDBus (DBusObject): it hands every call of the interface here
// as its message, and a call answered later keeps that message.
class DBusService : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *serviceName = "io.github.quillon";
    static constexpr const char *objectPath = "/io/github/quillon";
    static constexpr const char *interfaceName = "io.github.quillon.Mouse1";
    static constexpr const char *errorNoMouse = "io.github.quillon.Mouse1.Error.NoMouse";
    static constexpr const char *errorBusy = "io.github.quillon.Mouse1.Error.Busy";
    static constexpr const char *errorFailed = "io.github.quillon.Mouse1.Error.Failed";
    static constexpr const char *errorInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
    // A call waits this long for the page to become idle before it is refused as busy: longer
    // than the window's longest operation (a 560 profile change with gun functions writes for
    // up to about 13 s), shorter than the 25 s a client waits for its reply.
    static constexpr int busyWaitMs = 20000;
    // How often a waiting call looks whether the page has become idle.
    static constexpr int retryMs = 20;
    static constexpr int profileCount = 6;
    // The longest application id or window class taken (a desktop file id or WM_CLASS is far
    // shorter); the rules hold no longer name either.
    static constexpr int maxNameLength = 255;
    static constexpr int reportRates[4] = {125, 250, 500, 1000};

    explicit DBusService(Widget *window);

    // Only on a session bus that is there already: no bus is started for it. False (with one
    // debug line) when there is none or another copy of the program owns the name.
    bool registerOnSessionBus();

    bool connected() const;
    QString family() const;
    int activeProfile() const;
    QStringList profileNames() const;
    int dpiStage() const;
    QList<int> dpiStages() const;
    int reportRate() const;
    QString lightingEffect() const;
    bool autoProfiles() const;
    QString activeApplication() const;
    QString autoProfilesUnavailable() const;

    // The automatic profiles switch through here, so that their change, too, runs only while
    // the page is idle and never between the steps of another. Unlike a script's call it also
    // waits while a dialog holds the page, for as long as that takes. One request is kept: a
    // newer one replaces it. `done` gets "" once the change is made, or why it was not.
    void setAutoProfileSource(AutoProfiles *source);
    void requestAutoProfile(int profile, std::function<void(const QString &error)> done);
    void cancelAutoProfile();
    bool autoProfileRunning() const { return autoRunning; }
    // The profile numbers of the profile list; empty until the page is filled.
    QList<int> profileNumbers() const;
    const ProfileList *profileList() const;
    bool pageReady() const;

    // Every property of the interface by name, as Get and GetAll answer them.
    QVariantMap snapshot() const;

    // The methods of the interface: each takes the call and returns its answer, or an invalid
    // message when the call waits and is answered once it has run.
    QDBusMessage SetActiveProfile(const QDBusMessage &call);
    QDBusMessage SetDpiStage(const QDBusMessage &call);
    QDBusMessage SetReportRate(const QDBusMessage &call);
    QDBusMessage ShowWindow(const QDBusMessage &call);
    // The rules of the automatic profiles: application -> profile (0 ... 5), and the profile
    // for applications without a rule (-1: left as it is).
    QDBusMessage AutoProfileRules(const QDBusMessage &call);
    QDBusMessage AutoProfileDefault(const QDBusMessage &call);
    QDBusMessage SetAutoProfileRule(const QDBusMessage &call);
    QDBusMessage RemoveAutoProfileRule(const QDBusMessage &call);
    QDBusMessage SetAutoProfileDefault(const QDBusMessage &call);
    // The desktop's shell (KWin script, GNOME Shell extension) tells which application has the
    // focus: its application id (desktop file id) and its window class.
    QDBusMessage ReportFocus(const QDBusMessage &call);
    // The one writable property: only a boolean is taken (QtDBus would have converted "yes" or
    // 1 to true); any other type is InvalidArgs.
    QDBusMessage setAutoProfiles(const QDBusMessage &call, const QVariant &value);

private slots:
    void scheduleRefresh();

private:
    using Kind = DBusCallQueue::Kind;
    using Call = DBusCallQueue::Call;

    QDBusMessage enqueue(const QDBusMessage &call, Kind kind, int value);
    void runQueue();
    void scheduleQueue();
    void answer(const QList<DBusCallQueue::Refusal> &refused);
    // The clients with waiting calls are watched: one that leaves the bus takes its calls along.
    void watchSender(const QString &sender);
    void senderLeft(const QString &sender);
    void unwatchIdleSenders();
    // The program quits: waiting calls are answered, none is taken any more.
    void shutDown();
    // The page runs a command of its own or has not been filled yet: a call waits.
    bool pageBusy() const;
    // Empty when the call may run now; otherwise the D-Bus error name, with its text in message.
    QString refusal(const Call &call, QString *message) const;
    void perform(const Call &call);
    void reply(const QDBusMessage &to, const QString &errorName = {}, const QString &text = {});

    void watchSession();
    void refresh();

    bool dialogOpen() const;
    void runAutoProfile();

    QPointer<Widget> window;
    QDBusConnection bus;
    DBusObject *object = nullptr;
    DBusCallQueue queue;
    QElapsedTimer clock;
    QDBusServiceWatcher *senderWatch = nullptr;
    bool running = false;
    bool quitting = false;
    QTimer retryTimer;
    QTimer refreshTimer;
    QVariantMap last;
    struct AutoRequest {
        int profile;
        std::function<void(const QString &)> done;
    };
    std::optional<AutoRequest> autoRequest;
    bool autoRunning = false;
    QPointer<AutoProfiles> automatic;
};
