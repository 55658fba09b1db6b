/*
 * Keeps the mouse's session state (connection, command family, active profile, DPI stage, page
 * flags) and runs every sending operation through one first-in-first-out line of requests.
 * request() runs an operation at once only when the line is empty, nothing is running and the link
 * callback reports idle; otherwise it queues it, and scheduleNext() posts one queued call that
 * later runs the next waiting item. runNext() sets running around each operation, so a request
 * made from inside one always waits behind it. The profile operations send their models in a fixed
 * order inside one request, between sending(true) and sending(false).
 */
#include "DeviceSession.h"

#include "Profile.h"
#include "SettingsBackend.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <memory>

Q_LOGGING_CATEGORY(lcSession, "quillon.session")
Q_LOGGING_CATEGORY(lcActions, "quillon.ui", QtInfoMsg)

DeviceSession::DeviceSession(SettingsBackend *backend, QObject *parent)
    : QObject(parent), store(backend), current(new Profile(backend, this)),
      named(new ProfileList(backend, this))
{
}

// The default destructor deletes nothing itself: the Profile and ProfileList made in the
// constructor have this as parent and go with it, and the backend pointer is only stored.
DeviceSession::~DeviceSession() = default;

void DeviceSession::setConnected(bool connected)
{
    // Like every setter here, an unchanged value returns early so the NOTIFY signal fires only on
    // a real change.
    if (connected == isConnected)
        return;
    isConnected = connected;
    emit connectedChanged();
}

void DeviceSession::setFamily(Family family)
{
    if (family == deviceFamily)
        return;
    deviceFamily = family;
    emit familyChanged();
}

DeviceSession::Family DeviceSession::familyOf(const QString &icType)
{
    // The configuration names the chip; every chip but the 560 speaks the 553 command set.
    return icType == QLatin1String("560") ? Family::Family560 : Family::Family553;
}

void DeviceSession::setActiveProfile(int number)
{
    if (number == profileNumber)
        return;
    profileNumber = number;
    emit activeProfileChanged();
}

void DeviceSession::setDpiStage(int value)
{
    if (value == stage)
        return;
    stage = value;
    emit dpiStageChanged();
}

void DeviceSession::setLinkBusy(std::function<bool()> busy)
{
    // The callback may stay empty; canRun() then treats the link as never busy.
    linkBusy = std::move(busy);
}

bool DeviceSession::canRun() const
{
    // Both must hold: no operation inside runNext(), and the link callback, when set, answering
    // false.
    return !running && !(linkBusy && linkBusy());
}

bool DeviceSession::request(const char *name, std::function<void()> op)
{
    // The limit is checked before queueing: with 64 already waiting, the 65th call returns false
    // and its op is destroyed without running.
    if (waiting.size() >= size_t(maxWaiting)) {
        qCWarning(lcSession) << "refused:" << name << "with" << waiting.size() << "requests waiting";
        return false;
    }
    waiting.push_back({name, std::move(op)});
    // The size test keeps the order: even when nothing runs now, a new op must not overtake ones
    // that are already waiting.
    if (!canRun() || waiting.size() > 1) {
        // Asked for inside another operation (an accessibility action, a timer, a queued call
        // reaching the page during a wait): it runs once that one has ended, never within it.
        qCDebug(lcSession) << "waits:" << name << "with" << (waiting.size() - 1) << "waiting before it";
        // Turns busy on here, since the deque is no longer empty.
        noteBusy();
        scheduleNext();
        return true;
    }
    // The common path: op runs synchronously, so its effects are visible when request() returns.
    runNext();
    return true;
}

bool DeviceSession::run(const QString &name, QJSValue fn)
{
    if (!fn.isCallable()) {
        qCWarning(lcSession) << "run:" << name << "is not a function";
        return false;
    }
    // The name outlives the call only as long as the request; keep a copy with it.
    auto label = std::make_shared<QByteArray>(name.toUtf8());
    // The Request's name points into the QByteArray shared with this lambda, so it stays valid as
    // long as op is held. A script exception comes back as an error value from call(); it is only
    // logged and the line carries on.
    return request(label->constData(), [fn, label]() mutable {
        const QJSValue result = fn.call();
        if (result.isError())
            qCWarning(lcSession) << *label << "failed:" << result.toString();
    });
}

void DeviceSession::runNext()
{
    // Guards both callers, the queued call and request(): nothing starts while another op runs or
    // the link is busy.
    if (waiting.empty() || !canRun())
        return;
    // Moved out and popped before it runs, so a request made by op itself lands behind every other
    // waiting one.
    Request next = std::move(waiting.front());
    waiting.pop_front();
    running = true;
    noteBusy();
    qCDebug(lcSession) << "runs:" << next.name;
    next.op();
    running = false;
    noteBusy();
    // One op per pass; the rest follow one per event-loop turn through scheduleNext().
    scheduleNext();
}

void DeviceSession::noteBusy()
{
    // shownBusy is the last value emitted. Example: an op runs with two waiting; busy stays true
    // until the last one ends, so busyChanged fires once on and once off.
    if (busy() == shownBusy)
        return;
    shownBusy = busy();
    emit busyChanged();
}

// The next request runs from the event loop, after the stack that asked for it has unwound.
void DeviceSession::scheduleNext()
{
    // scheduled folds several calls into one pending invocation, and an empty line needs no pass.
    if (scheduled || waiting.empty())
        return;
    scheduled = true;
    // With this as the context object, the queued functor is dropped if the session is destroyed
    // first.
    QMetaObject::invokeMethod(this, [this] {
        scheduled = false;
        if (canRun())
            runNext();
        // Still held: linkIdle() or the running operation's end schedules it again.
    }, Qt::QueuedConnection);
}

void DeviceSession::setPageReady(bool ready)
{
    if (ready == isPageReady)
        return;
    isPageReady = ready;
    emit pageReadyChanged();
}

void DeviceSession::setDialogOpen(bool open)
{
    if (open == isDialogOpen)
        return;
    isDialogOpen = open;
    emit dialogOpenChanged();
}

void DeviceSession::setPageLocked(bool locked)
{
    if (locked == isPageLocked)
        return;
    isPageLocked = locked;
    emit pageLockedChanged();
}

void DeviceSession::openAutoProfiles()
{
    // Queued: the tray's menu closes and the window comes up first.
    QMetaObject::invokeMethod(this, [this] {
        // The emit itself goes through the line, so the dialog is requested only once nothing else
        // is sending.
        request("openAutoProfiles", [this] { emit autoProfilesDialogRequested(); });
    }, Qt::QueuedConnection);
}

void DeviceSession::linkIdle()
{
    // Only schedules: the waiting op then runs from the event loop, not inside the link's own
    // notification.
    scheduleNext();
}

void DeviceSession::setGunModes(bool value)
{
    if (value == hasGunModes)
        return;
    hasGunModes = value;
    emit gunModesChanged();
}

void DeviceSession::changeProfile(int number)
{
    request("changeProfile", [this, number] {
        // Checked when the op runs, not when it is asked for: two queued changeProfile(3) calls
        // send profile 3 once.
        if (number == profileNumber)
            return;
        qCDebug(lcActions) << "changeProfile" << number;
        emit sending(true);
        setActiveProfile(number);
        // The number is stored globally and made current in the backend before sendProfile()
        // reloads the models.
        store->setGlobalData(QStringLiteral("mouse/profileNo"), number);
        store->setCurrentProfile(number);
        sendProfile();
        emit sending(false);
    });
}

void DeviceSession::profileReplaced(int number)
{
    request("profileReplaced", [this, number] {
        // Also compared at run time: an import of a profile that is not current sends nothing.
        if (number != profileNumber)
            return;
        emit sending(true);
        sendProfile();
        emit sending(false);
    });
}

void DeviceSession::sendProfile()
{
    // Whatever was unsaved belonged to what was shown before.
    current->buttons()->setNeedsSave(false);
    current->buttons()->load(true);
    current->reportRate()->load(true);
    current->dpi()->load(true);
    current->lighting()->load(true);
    current->pointer()->load(true);
    // Only a gun mouse gets the key matrix switched and reset, after every model has been sent.
    if (hasGunModes) {
        store->mouseSwitchKeyMatrix(1);
        store->mouseResetKeyMatrix();
    }
}

void DeviceSession::saveAll()
{
    request("saveAll", [this] {
        ButtonActions *buttons = current->buttons();
        DpiStages *dpi = current->dpi();
        LightSettings *lighting = current->lighting();
        // With nothing unsaved there are no sending signals and no commands.
        if (!buttons->needsSave() && !dpi->needsSave() && !lighting->needsSave())
            return;
        emit sending(true);
        if (buttons->needsSave()) {
            // Only the keys' flag is cleared here before saving; DpiStages::save() clears its own
            // flag at its end.
            buttons->setNeedsSave(false);
            buttons->save(true);
        }
        if (dpi->needsSave())
            dpi->save(true);
        if (lighting->needsSave())
            lighting->save(true);
        emit sending(false);
    });
}

void DeviceSession::factoryReset()
{
    request("factoryReset", [this] {
        emit sending(true);
        // The reset profile is sent whole, then the mouse and the session are put on DPI stage 2,
        // and the guns are reset last, which sends their slots.
        store->resetProfile(profileNumber);
        sendProfile();
        store->mouseSetCurrentDPI(2);
        setDpiStage(2);
        current->guns()->reset();
        emit sending(false);
    });
}
