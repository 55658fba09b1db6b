#pragma once
#include <QJSValue>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

#include "Profile.h"
#include "ProfileList.h"
class SettingsBackend;

// The mouse the program talks to, as every front end sees it: connected or not, its family,
// the profile and DPI stage it is on, and whether an operation is sending. Operations that send
// run one at a time: one asked for while another is sending, or while the link is inside a
// command, waits and runs after it, in the order asked.
class DeviceSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(Family family READ family NOTIFY familyChanged)
    Q_PROPERTY(int activeProfile READ activeProfile NOTIFY activeProfileChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int dpiStage READ dpiStage NOTIFY dpiStageChanged)
    Q_PROPERTY(Profile *profile READ profile CONSTANT)
    Q_PROPERTY(ProfileList *profiles READ profiles CONSTANT)
    // The mouse has fire modes (a gun mouse): a whole profile sent resets its key matrix.
    Q_PROPERTY(bool gunModes READ gunModes WRITE setGunModes NOTIFY gunModesChanged)
    // What the window's page says of itself, for the front ends that must not act under it.
    Q_PROPERTY(bool pageReady READ pageReady WRITE setPageReady NOTIFY pageReadyChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen WRITE setDialogOpen NOTIFY dialogOpenChanged)
    Q_PROPERTY(bool pageLocked READ pageLocked WRITE setPageLocked NOTIFY pageLockedChanged)
public:
    // Requests beyond this many waiting are refused: every front end feeds one line, and none
    // may grow it without end.
    static constexpr int maxWaiting = 64;

    // The command set: 553 (scrambled) or 560 (in the clear); None before a mouse answered.
    enum class Family { None, Family553, Family560 };
    Q_ENUM(Family)

    explicit DeviceSession(SettingsBackend *backend, QObject *parent = nullptr);
    ~DeviceSession() override;

    bool connected() const { return isConnected; }
    Family family() const { return deviceFamily; }
    int activeProfile() const { return profileNumber; }
    // 1 ... 8 as the mouse reports it; 0 while unknown.
    int dpiStage() const { return stage; }
    bool busy() const { return running || !waiting.empty(); }
    Profile *profile() const { return current; }
    // The named profiles (rows of the profile list and the title bar's drop-down).
    ProfileList *profiles() const { return named; }
    SettingsBackend *backend() const { return store; }

    void setConnected(bool connected);
    void setFamily(Family family);
    static Family familyOf(const QString &icType);

    // Whether the link is inside a command now (the shell hands in the link's own answer).
    void setLinkBusy(std::function<bool()> linkBusy);

    // Runs op now when nothing is sending, otherwise after what is (name: for the trace).
    // False when maxWaiting requests wait already: op is dropped, not run.
    bool request(const char *name, std::function<void()> op);
    int waitingRequests() const { return int(waiting.size()); }
    // The page's operations go through the same line: fn (a script function) runs now, or after
    // what is sending. False when refused (the line is full).
    Q_INVOKABLE bool run(const QString &name, QJSValue fn);

    bool gunModes() const { return hasGunModes; }
    void setGunModes(bool gunModes);

    // The operations across the profile's models, each one request in the line above. The order
    // of the calls in each is the order of the commands the mouse gets.
    // Another profile becomes the current one: remembered, shown and sent whole. Done before
    // this returns when nothing else is sending.
    Q_INVOKABLE void changeProfile(int number);
    // A profile file was replaced (an import): when it is the current one, shown and sent.
    Q_INVOKABLE void profileReplaced(int number);
    // Every model with unsaved changes is stored and sent: keys, DPI, lighting.
    Q_INVOKABLE void saveAll();
    // The current profile goes back to the factory settings, on disk and in the mouse; so do the
    // guns' slots and presets.
    Q_INVOKABLE void factoryReset();
    // The models read the current profile again and send all of it; nothing is left unsaved.
    // (Runs inside an operation: call it from one.)
    Q_INVOKABLE void sendProfile();

    // The page's first fill after power-on is done; a dialog is open over it; its own lock
    // (the start-up second, a send of several steps) holds its controls. The page sets them.
    bool pageReady() const { return isPageReady; }
    bool dialogOpen() const { return isDialogOpen; }
    bool pageLocked() const { return isPageLocked; }
    void setPageReady(bool ready);
    void setDialogOpen(bool open);
    void setPageLocked(bool locked);
    // The window shows its automatic profiles dialog (the tray's entry): from the event loop,
    // once nothing is sending; never inside a transfer.
    Q_INVOKABLE void openAutoProfiles();

public slots:
    // The profile the window shows and the mouse holds (0 ... 5).
    void setActiveProfile(int number);
    // The stage the mouse reports (1 ... 8; 0: unknown).
    void setDpiStage(int stage);
    // The link finished its command: a request that waited for it runs now.
    void linkIdle();

signals:
    void connectedChanged();
    void familyChanged();
    void activeProfileChanged();
    void busyChanged();
    void dpiStageChanged();
    void gunModesChanged();
    // An operation is sending (the window holds its input meanwhile).
    void sending(bool active);
    void pageReadyChanged();
    void dialogOpenChanged();
    void pageLockedChanged();
    void autoProfilesDialogRequested();

private:
    struct Request
    {
        const char *name;
        std::function<void()> op;
    };
    bool canRun() const;
    void runNext();
    void scheduleNext();
    void noteBusy();

    SettingsBackend *store;
    Profile *current;
    ProfileList *named;
    std::function<bool()> linkBusy;
    std::deque<Request> waiting;
    bool running = false;
    bool scheduled = false;
    bool shownBusy = false;
    bool isConnected = false;
    bool hasGunModes = false;
    Family deviceFamily = Family::None;
    int profileNumber = 0;
    int stage = 0;
    bool isPageReady = false;
    bool isDialogOpen = false;
    bool isPageLocked = false;
};
