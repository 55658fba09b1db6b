/*
 * Puts the program's mouse state and a few of its controls on the session bus. DBusObject, a
 * virtual object, sends each method call to the DBusService handler matching its name and
 * signature, and answers the Properties interface from snapshot(). Profile, DPI stage and
 * report-rate changes are not run during delivery: enqueue() puts them in a DBusCallQueue and
 * returns an invalid message, and runQueue(), started by the single-shot retryTimer, runs at most
 * one per event-loop turn once the page is idle and then sends the answer. Automatic-profile
 * requests use the same timer and the same running flag, and go only when no call waits. refresh()
 * compares snapshot() against last and sends PropertiesChanged for the values that differ.
 */
#include "DBusService.h"

#include "AutoProfiles.h"
#include "DeviceSession.h"
#include "LightSettings.h"

#include "Widget.h"
#include "myQQuickView.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <dlfcn.h>

// Info is the lowest level on by default, so the qCDebug lines of this file print only when
// logging rules turn debug on for this category.
Q_LOGGING_CATEGORY(lcDBus, "quillon.dbus", QtInfoMsg)

static_assert(DBusService::maxNameLength == ProfileRules::maxApplicationLength);

namespace {
// A session bus that exists now. Without one, connecting would have the bus library start a
// bus of its own for the X display, which nobody else would look at.
bool sessionBusPresent()
{
    // A set address counts as a bus without checking that it answers; registerOnSessionBus learns
    // that when it connects.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The per-user socket under the runtime directory; the empty check keeps an unset variable
    // from testing "/bus" at the root.
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

// libdbus stops reading a connection while the messages it has handed over hold more than
// 63 MiB, and reads on once they are freed. Qt frees a message on the thread that handled it
// and cannot turn its socket notifier back on from there ("Socket notifiers cannot be enabled
// or disabled from another thread"), so one call of that size, or a burst of large ones, left
// the connection deaf for good. Without the limit reading never stops; the bus daemon still
// bounds what it queues for one connection. libdbus is loaded already (QtDBus links it).
void keepReading(const QDBusConnection &bus)
{
    using SetLimit = void (*)(void *, long);
    // RTLD_NOLOAD returns a handle only if the library is in the process already, so no second
    // copy gets loaded.
    void *lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD);
    // The connection's internal pointer is libdbus's connection object, the first argument this
    // function takes.
    const auto set = lib ? reinterpret_cast<SetLimit>(dlsym(lib, "dbus_connection_set_max_received_size")) : nullptr;
    // Without the library, the symbol or a connection pointer, the limit stays and only the
    // warning remains.
    if (set && bus.internalPointer())
        set(bus.internalPointer(), LONG_MAX);
    else
        qCWarning(lcDBus) << "the bus connection keeps libdbus's receive limit; a message of 63 MiB can silence it";
    // dlopen counted a reference even with RTLD_NOLOAD; dlclose gives it back and the library
    // stays loaded for QtDBus.
    if (lib)
        dlclose(lib);
}
} // namespace

// ---- the object on the bus ----

// The interface as QtDBus generated it from the service's meta-object before the object became
// virtual, byte for byte: clients and dbus/io.github.quillon.Mouse1.xml rely on it.
static const char interfaceXml[] = R"(  <interface name="io.github.quillon.Mouse1">
    <property name="Connected" type="b" access="read"/>
    <property name="Family" type="s" access="read"/>
    <property name="ActiveProfile" type="i" access="read"/>
    <property name="ProfileNames" type="as" access="read"/>
    <property name="DpiStage" type="i" access="read"/>
    <property name="DpiStages" type="ai" access="read">
      <annotation name="org.qtproject.QtDBus.QtTypeName" value="QList&lt;int&gt;"/>
    </property>
    <property name="ReportRate" type="i" access="read"/>
    <property name="LightingEffect" type="s" access="read"/>
    <property name="AutoProfiles" type="b" access="readwrite"/>
    <property name="ActiveApplication" type="s" access="read"/>
    <property name="AutoProfilesUnavailable" type="s" access="read"/>
    <method name="SetActiveProfile">
      <arg name="profile" type="i" direction="in"/>
    </method>
    <method name="SetDpiStage">
      <arg name="stage" type="i" direction="in"/>
    </method>
    <method name="SetReportRate">
      <arg name="hz" type="i" direction="in"/>
    </method>
    <method name="ShowWindow">
    </method>
    <method name="AutoProfileRules">
      <arg type="a{sv}" direction="out"/>
      <annotation name="org.qtproject.QtDBus.QtTypeName.Out0" value="QVariantMap"/>
    </method>
    <method name="AutoProfileDefault">
      <arg type="i" direction="out"/>
    </method>
    <method name="SetAutoProfileRule">
      <arg name="application" type="s" direction="in"/>
      <arg name="profile" type="i" direction="in"/>
    </method>
    <method name="RemoveAutoProfileRule">
      <arg name="application" type="s" direction="in"/>
    </method>
    <method name="SetAutoProfileDefault">
      <arg name="profile" type="i" direction="in"/>
    </method>
    <method name="ReportFocus">
      <arg name="appId" type="s" direction="in"/>
      <arg name="windowClass" type="s" direction="in"/>
    </method>
  </interface>
)";

// A path that holds a virtual object holds no other, so this one serves the whole interface:
// its methods and its properties (Get, GetAll, Set). What it leaves (Introspect, other
// interfaces, unknown members) QtDBus answers as it did for the plain object, with this
// interface's XML in the introspection. Its own errors repeat QtDBus's names and texts.
class DBusObject : public QDBusVirtualObject
{
public:
    // The object is a QObject child of the service and is deleted with it; service is kept to call
    // the handlers.
    DBusObject(DBusService *service) : QDBusVirtualObject(service), service(service) {}

    // The path is registered as a single node, so the same XML is returned whatever child path is
    // asked about.
    QString introspect(const QString &) const override { return QLatin1String(interfaceXml); }

    // Returning false hands the message back to QtDBus, which answers it as for an unknown member.
    bool handleMessage(const QDBusMessage &m, const QDBusConnection &connection) override
    {
        // Signals, replies and errors sent to this path are left to QtDBus.
        if (m.type() != QDBusMessage::MethodCallMessage)
            return false;
        std::optional<QDBusMessage> reply;
        const QString interface = m.interface();
        // A call with no interface tries the properties first and then the methods, so a bare
        // "Get" with signature "ss" is taken as a property read.
        if (interface.isEmpty() || interface == QLatin1String(propertiesInterface))
            reply = properties(m);
        if (!reply && (interface.isEmpty() || interface == QLatin1String(DBusService::interfaceName)))
            reply = method(m);
        if (!reply)
            return false;
        // enqueue() returns a default QDBusMessage, whose type is InvalidMessage; runQueue() sends
        // the answer later through reply().
        if (reply->type() != QDBusMessage::InvalidMessage)  // else answered once it has run
            connection.send(*reply);
        return true;
    }

private:
    static constexpr const char *propertiesInterface = "org.freedesktop.DBus.Properties";
    using Handler = QDBusMessage (DBusService::*)(const QDBusMessage &);
    // One row of the dispatch table: a member name, its exact D-Bus signature, and the DBusService
    // handler that builds the reply.
    struct Method {
        const char *name;
        const char *signature;
        Handler handler;
    };
    // Each entry matches the method and argument list of the same name in interfaceXml.
    static constexpr Method methods[] = {
        {"SetActiveProfile", "i", &DBusService::SetActiveProfile},
        {"SetDpiStage", "i", &DBusService::SetDpiStage},
        {"SetReportRate", "i", &DBusService::SetReportRate},
        {"ShowWindow", "", &DBusService::ShowWindow},
        {"AutoProfileRules", "", &DBusService::AutoProfileRules},
        {"AutoProfileDefault", "", &DBusService::AutoProfileDefault},
        {"SetAutoProfileRule", "si", &DBusService::SetAutoProfileRule},
        {"RemoveAutoProfileRule", "s", &DBusService::RemoveAutoProfileRule},
        {"SetAutoProfileDefault", "i", &DBusService::SetAutoProfileDefault},
        {"ReportFocus", "ss", &DBusService::ReportFocus},
    };

    std::optional<QDBusMessage> method(const QDBusMessage &m) const
    {
        for (const Method &entry : methods) {
            // Name and signature must both match, so SetActiveProfile sent with a "u" argument
            // reaches no handler and, with the interface named, gets UnknownMethod.
            if (m.member() == QLatin1String(entry.name) && m.signature() == QLatin1String(entry.signature))
                return (service->*entry.handler)(m);
        }
        if (m.interface().isEmpty())
            return std::nullopt;  // QtDBus says there is no such method in any interface
        // The error name and text follow the wording QtDBus uses for an unknown method.
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                  QStringLiteral("No such method '%1' in interface '%2' at object path '%3' (signature '%4')")
                                      .arg(m.member(), m.interface(), m.path(), m.signature()));
    }

    // Get and Set name this interface; Set and GetAll may also name none. Another interface is
    // QtDBus's to refuse.
    std::optional<QDBusMessage> properties(const QDBusMessage &m) const
    {
        // Indexing args is sound below: each accepted signature has at least one argument, args[1]
        // is read only for Get and Set (two or more), args[2] only for Set (three).
        const QVariantList args = m.arguments();
        const bool get = m.member() == QLatin1String("Get") && m.signature() == QLatin1String("ss");
        const bool set = m.member() == QLatin1String("Set") && m.signature() == QLatin1String("ssv");
        const bool getAll = m.member() == QLatin1String("GetAll") && m.signature() == QLatin1String("s");
        if (!get && !set && !getAll)
            return std::nullopt;
        const QString interface = args[0].toString();
        // Get must name this interface exactly; Set and GetAll also take an empty name. GetAll("")
        // answers with every property, Get("", name) goes back to QtDBus.
        if (interface != QLatin1String(DBusService::interfaceName) && (get || !interface.isEmpty()))
            return std::nullopt;
        // Computed anew for every request, also for a single Get, so answers agree with what
        // refresh() compares.
        const QVariantMap all = service->snapshot();
        // The map goes out as a{sv}, one entry per property.
        if (getAll)
            return m.createReply(QVariant::fromValue(all));
        const QString name = args[1].toString();
        // The interface, a dot and the property name, or the bare name when no interface was
        // given; used only in error texts.
        const QString shown = interface + (interface.isEmpty() ? QString() : QStringLiteral(".")) + name;
        // Checked before the read-only test, so a Set of a name that does not exist gets
        // UnknownProperty rather than PropertyReadOnly.
        if (!all.contains(name))
            return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                      QStringLiteral("Property %1 was not found in object %2").arg(shown, m.path()));
        if (get)
            return m.createReply(QVariant::fromValue(QDBusVariant(all.value(name))));
        // AutoProfiles is the only property marked readwrite in interfaceXml.
        if (name != QLatin1String("AutoProfiles"))
            return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                      QStringLiteral("Property %1 is read-only").arg(shown));
        // The value comes wrapped in a QDBusVariant; setAutoProfiles checks its type and answers
        // at once, not through the queue.
        return service->setAutoProfiles(m, args[2].value<QDBusVariant>().variant());
    }

    DBusService *service;
};

// The connection named "none" is not connected until registerOnSessionBus replaces it; refresh()
// checks isConnected() and sends nothing before that.
DBusService::DBusService(Widget *w)
    : QObject(w), window(w), bus(QStringLiteral("none"))
{
    // clock.elapsed() supplies the millisecond times the call queue compares: arrivals, expiry,
    // settling and the busy wait.
    clock.start();
    retryTimer.setSingleShot(true);
    // retryTimer is the one driver of runQueue(): started at 0 by scheduleQueue(), at retryMs
    // while the page is busy, and at the settle wait during a burst.
    connect(&retryTimer, &QTimer::timeout, this, &DBusService::runQueue);
    // On quit, shutDown() answers every waiting call, so no client waits for its D-Bus time-out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &DBusService::shutDown);
    // Coalesces the notifications of one change (a profile change touches every panel).
    refreshTimer.setSingleShot(true);
    // A zero interval fires once the current events are handled, so the many signals of one change
    // lead to one refresh().
    refreshTimer.setInterval(0);
    connect(&refreshTimer, &QTimer::timeout, this, &DBusService::refresh);
    connect(w, &Widget::connectionChanged, this, &DBusService::scheduleRefresh);
    // Connects only when a session exists at construction; with none, only the window's
    // connectionChanged leads to refreshes.
    watchSession();
    // Taken now so the first refresh() announces only what changed since construction, not every
    // property.
    last = snapshot();
}

bool DBusService::registerOnSessionBus()
{
    if (!sessionBusPresent()) {
        qCDebug(lcDBus) << "no session bus; the D-Bus interface is not offered";
        return false;
    }
    // Replaces the unconnected "none" connection from the constructor.
    bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCDebug(lcDBus) << "session bus not reachable:" << bus.lastError().message();
        return false;
    }
    // Lifts libdbus's receive limit on this connection.
    keepReading(bus);
    // Created once; a later call registers the same object again.
    if (!object)
        object = new DBusObject(this);
    // SingleNode serves this path alone; its children are not handled by the object.
    if (!bus.registerVirtualObject(QLatin1String(objectPath), object, QDBusConnection::SingleNode)) {
        qCDebug(lcDBus) << "could not register the object";
        return false;
    }
    // Another copy of the program (from another folder) may own the name: it stays the one
    // scripts reach; this one runs on without the interface.
    const auto reply = bus.interface()->registerService(
        QLatin1String(serviceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    // Fails when the bus call failed or when another connection owns the name; DontQueueService
    // means this copy does not wait in line for it.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        qCDebug(lcDBus) << "D-Bus name" << serviceName << "is taken";
        // The object is taken off again, so the losing copy leaves nothing of its own on the bus.
        bus.unregisterObject(QLatin1String(objectPath));
        return false;
    }
    // Created only after a successful registration; watchSender() does nothing while senderWatch
    // is null.
    senderWatch = new QDBusServiceWatcher(this);
    senderWatch->setConnection(bus);
    // A unique name is unregistered when its client disconnects, which calls senderLeft() for it.
    senderWatch->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(senderWatch, &QDBusServiceWatcher::serviceUnregistered, this, &DBusService::senderLeft);
    qCDebug(lcDBus) << "on the session bus as" << serviceName;
    return true;
}

// ---- the page ----

bool DBusService::dialogOpen() const
{
    // window and the session may be null; each getter below then returns its empty value.
    const DeviceSession *session = window ? window->session() : nullptr;
    return session && session->dialogOpen();
}

bool DBusService::pageReady() const
{
    const DeviceSession *session = window ? window->session() : nullptr;
    return session && session->pageReady();
}

bool DBusService::connected() const
{
    return window && window->mouseAnswering();
}

QString DBusService::family() const
{
    return window ? window->icType() : QString();
}

int DBusService::activeProfile() const
{
    const DeviceSession *session = window ? window->session() : nullptr;
    return session ? session->activeProfile() : 0;
}

QStringList DBusService::profileNames() const
{
    // profileCount empty strings first; each row fills the slot of its number, and numbers outside
    // 0 to profileCount-1 are skipped. With rows numbered 0 and 3, slots 1, 2, 4 and 5 stay empty.
    QStringList names(profileCount);
    if (const ProfileList *profiles = profileList()) {
        for (const ProfileList::Row &row : profiles->rows()) {
            if (row.number >= 0 && row.number < profileCount)
                names[row.number] = row.name;
        }
    }
    return names;
}

QList<int> DBusService::profileNumbers() const
{
    // Every row's number, in the list's order; membership tests use it to tell whether a profile
    // is in the list.
    QList<int> numbers;
    if (const ProfileList *profiles = profileList()) {
        for (const ProfileList::Row &row : profiles->rows())
            numbers.append(row.number);
    }
    return numbers;
}

const ProfileList *DBusService::profileList() const
{
    const DeviceSession *session = window ? window->session() : nullptr;
    return session ? session->profiles() : nullptr;
}

int DBusService::dpiStage() const
{
    const DeviceSession *session = window ? window->session() : nullptr;
    // 0 stands for no value while the page is not ready, as in the other page-bound getters.
    return session && pageReady() ? session->dpiStage() : 0;
}

QList<int> DBusService::dpiStages() const
{
    QList<int> stages;
    const DeviceSession *session = window ? window->session() : nullptr;
    if (!session || !pageReady())
        return stages;
    const DpiStages *dpi = session->profile()->dpi();
    const QVariantList values = dpi->values();
    // Only the active stages: with a count of 4 and 8 stored values the list has 4 entries; the
    // size bound guards a count larger than the list.
    for (int i = 0; i < dpi->currentDpiCount() && i < values.size(); ++i)
        stages.append(values[i].toInt());
    return stages;
}

int DBusService::reportRate() const
{
    const DeviceSession *session = window ? window->session() : nullptr;
    if (!session || !pageReady())
        return 0;
    const int index = session->profile()->reportRate()->currentIndex();
    // The row's index is mapped through reportRates; -1 or an index past its four entries gives 0.
    return index >= 0 && index < 4 ? reportRates[index] : 0;
}

QString DBusService::lightingEffect() const
{
    const DeviceSession *session = window ? window->session() : nullptr;
    if (!session || !pageReady())
        return {};
    const LightSettings *light = session->profile()->lighting();
    const QStringList names = light->effectNames();
    const int effect = light->effect();
    // The effect is an index into the names; an out-of-range index gives an empty string.
    return effect >= 0 && effect < names.size() ? names[effect] : QString();
}

// ---- automatic profiles ----

void DBusService::setAutoProfileSource(AutoProfiles *source)
{
    // The source can be set after construction; connecting its changed signal keeps the
    // automatic-profile properties announced.
    automatic = source;
    connect(source, &AutoProfiles::changed, this, &DBusService::scheduleRefresh);
    // Taken again so the next refresh() does not announce the automatic-profile values as changed
    // only because the source now exists.
    last = snapshot();
}

bool DBusService::autoProfiles() const
{
    return automatic && automatic->enabled();
}

QDBusMessage DBusService::setAutoProfiles(const QDBusMessage &call, const QVariant &value)
{
    QDBusMessage answer;
    // The type must be exactly bool; an int 1 in the variant is refused, not converted.
    if (value.metaType() != QMetaType::fromType<bool>())
        answer = call.createErrorReply(QLatin1String(errorInvalidArgs), QStringLiteral("AutoProfiles takes a boolean (b)"));
    else if (!automatic)
        answer = call.createErrorReply(QLatin1String(errorFailed), QStringLiteral("automatic profiles are not part of this program"));
    else if (!automatic->setEnabled(value.toBool()))
        answer = call.createErrorReply(QLatin1String(errorFailed), QStringLiteral("the rules file could not be written: %1")
                                                                       .arg(automatic->ruleStore().errorString()));
    else
        answer = call.createReply();
    return answer;
}

QString DBusService::activeApplication() const
{
    return automatic ? automatic->activeApplication() : QString();
}

QString DBusService::autoProfilesUnavailable() const
{
    // A reason is always given when there is no AutoProfiles object; otherwise the object's own
    // reason is passed on.
    return automatic ? automatic->unavailableReason() : QStringLiteral("automatic profiles are not part of this program");
}

QDBusMessage DBusService::AutoProfileRules(const QDBusMessage &call)
{
    QVariantMap map;
    if (automatic) {
        // The rules file is read again before answering, so the answer shows its current content.
        automatic->ruleStore().reload();
        for (const ProfileRules::Rule &rule : automatic->ruleStore().rules())
            map.insert(rule.application, rule.profile);
    }
    return call.createReply(QVariant::fromValue(map));
}

QDBusMessage DBusService::AutoProfileDefault(const QDBusMessage &call)
{
    // Without automatic profiles the default is ProfileRules::leaveAsIs.
    return call.createReply(automatic ? automatic->ruleStore().defaultProfile() : ProfileRules::leaveAsIs);
}

QDBusMessage DBusService::SetAutoProfileRule(const QDBusMessage &call)
{
    const QString application = call.arguments().value(0).toString();
    const int profile = call.arguments().value(1).toInt();
    // Without automatic profiles the call succeeds and changes nothing.
    if (!automatic)
        return call.createReply();
    // Measured after trimming; the static_assert ties maxNameLength to
    // ProfileRules::maxApplicationLength.
    if (application.trimmed().size() > maxNameLength)
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("an application name has at most %1 characters").arg(maxNameLength));
    // The rule limit stops only new names; an application that has a rule already can have it
    // replaced at the limit.
    if (!automatic->ruleStore().hasRule(application) && automatic->ruleStore().rules().size() >= ProfileRules::maxRules)
        return call.createErrorReply(QLatin1String(errorFailed),
                                     QStringLiteral("there are %1 rules already; remove one first").arg(ProfileRules::maxRules));
    // The range error wins when both fail; an application whose match key is empty, such as a
    // blank name, is refused as not given.
    if (profile < 0 || profile >= profileCount || ProfileRules::matchKey(application).isEmpty())
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     profile < 0 || profile >= profileCount
                                         ? QStringLiteral("profile %1 does not exist; profiles are 0 to 5").arg(profile)
                                         : QStringLiteral("no application given"));
    // Checked only while the page is ready; otherwise any profile from 0 to profileCount-1 is
    // stored.
    if (pageReady() && !profileNumbers().contains(profile))
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("profile %1 is not in the profile list").arg(profile));
    QDBusMessage reply = call.createReply();
    if (!automatic->ruleStore().setRule(application, profile))
        reply = call.createErrorReply(QLatin1String(errorFailed),
                                      QStringLiteral("the rules file could not be written: %1").arg(automatic->ruleStore().errorString()));
    // Called whether or not the write succeeded.
    automatic->rulesChanged();
    return reply;
}

QDBusMessage DBusService::RemoveAutoProfileRule(const QDBusMessage &call)
{
    const QString application = call.arguments().value(0).toString();
    if (!automatic)
        return call.createReply();
    ProfileRules &rules = automatic->ruleStore();
    // No rule has a longer name.
    if (application.trimmed().size() > maxNameLength || !rules.hasRule(application))
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("there is no rule for %1").arg(ProfileRules::shown(application)));
    // The rule's presence was checked above; a failure from here on is a failed write.
    QDBusMessage reply = call.createReply();
    if (!rules.removeRule(application))
        reply = call.createErrorReply(QLatin1String(errorFailed),
                                      QStringLiteral("the rules file could not be written: %1").arg(rules.errorString()));
    automatic->rulesChanged();
    return reply;
}

QDBusMessage DBusService::SetAutoProfileDefault(const QDBusMessage &call)
{
    const int profile = call.arguments().value(0).toInt();
    if (!automatic)
        return call.createReply();
    // -1 is allowed and, per the error text, leaves the profile unchanged; 0 to profileCount-1
    // name profiles.
    if (profile < -1 || profile >= profileCount)
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("profile %1 does not exist; profiles are 0 to 5, or -1 to leave the profile").arg(profile));
    QDBusMessage reply = call.createReply();
    if (!automatic->ruleStore().setDefaultProfile(profile))
        reply = call.createErrorReply(QLatin1String(errorFailed),
                                      QStringLiteral("the rules file could not be written: %1").arg(automatic->ruleStore().errorString()));
    automatic->rulesChanged();
    return reply;
}

QDBusMessage DBusService::ReportFocus(const QDBusMessage &call)
{
    const QString appId = call.arguments().value(0).toString();
    const QString windowClass = call.arguments().value(1).toString();
    // These lengths are not trimmed, unlike the rule names above.
    if (appId.size() > maxNameLength || windowClass.size() > maxNameLength)
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("an application id or window class has at most %1 characters").arg(maxNameLength));
    // One error covers both the missing source and a session whose focus is not taken from
    // reports.
    if (!automatic || !automatic->reportFocus(appId, windowClass))
        return call.createErrorReply(QLatin1String(errorFailed), QStringLiteral("this session's focus is not taken from reports"));
    return call.createReply();
}

void DBusService::requestAutoProfile(int profile, std::function<void(const QString &)> done)
{
    // Once quitting, a request is dropped and its done is never called.
    if (quitting)
        return;
    // Replaces a request that still waits; the replaced request's done is never called.
    autoRequest = AutoRequest{profile, std::move(done)};
    scheduleQueue();
}

void DBusService::cancelAutoProfile()
{
    if (autoRequest)
        qCDebug(lcDBus) << "automatic profile" << autoRequest->profile << "cancelled";
    autoRequest.reset();
}

// Runs the automatic profile's change once nothing else holds the page.
void DBusService::runAutoProfile()
{
    if (!autoRequest)
        return;
    // A change of the queue is under way; the request waits retryMs and is tried again.
    if (running) {
        retryTimer.start(retryMs);  // after the change running now
        return;
    }
    if (!connected()) {
        // Moved out and reset before done runs, so done can make a new request without it being
        // reset afterwards.
        const AutoRequest request = std::move(*autoRequest);
        autoRequest.reset();
        request.done(QStringLiteral("no mouse connected"));
        return;
    }
    // The request stays and is tried again after retryMs until the page is idle and no dialog is
    // open.
    if (pageBusy() || dialogOpen()) {
        retryTimer.start(retryMs);
        return;
    }
    const AutoRequest request = std::move(*autoRequest);
    autoRequest.reset();
    // done is not called in this case.
    if (request.profile == activeProfile()) {
        // Already there (by hand, or the same rule again): nothing to send, nothing to show.
        qCDebug(lcDBus) << "automatic profile" << request.profile << "is active already";
        return;
    }
    if (!profileNumbers().contains(request.profile)) {
        request.done(QStringLiteral("profile %1 is not in the profile list").arg(request.profile));
        return;
    }
    qCDebug(lcDBus) << "automatic profile" << request.profile;
    // Set for the length of the change, so runQueue() returns without starting a call if it is
    // reached meanwhile.
    running = true;
    autoRunning = true;
    // The mouse's failed-command counter before the change; a different count afterwards means at
    // least one command of it failed.
    const quint64 failedBefore = window->hid.failedCommands();
    window->session()->changeProfile(request.profile);
    autoRunning = false;
    running = false;
    // The profile change alters most properties; one refresh announces them.
    scheduleRefresh();
    if (!connected())
        request.done(QStringLiteral("the mouse went away during the change"));
    else if (window->hid.failedCommands() != failedBefore)
        request.done(QStringLiteral("the mouse did not take every command of the change"));
    else
        request.done({});
    // Calls and focus changes that came in meanwhile.
    if (!queue.empty() || autoRequest)
        scheduleQueue();
}

// ---- methods ----

QDBusMessage DBusService::SetActiveProfile(const QDBusMessage &call)
{
    const int profile = call.arguments().value(0).toInt();
    // Only the range is checked here; whether the profile is in the list is checked by refusal()
    // when it runs, since the list can change while the call waits.
    if (profile < 0 || profile >= profileCount)
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("profile %1 does not exist; profiles are 0 to 5").arg(profile));
    return enqueue(call, Kind::Profile, profile);
}

QDBusMessage DBusService::SetDpiStage(const QDBusMessage &call)
{
    const int stage = call.arguments().value(0).toInt();
    // Only 1 to 8 here; the active stage count of the profile is checked by refusal() when the
    // call runs.
    if (stage < 1 || stage > 8)
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("DPI stage %1 does not exist; stages are 1 to 8").arg(stage));
    return enqueue(call, Kind::DpiStage, stage);
}

QDBusMessage DBusService::SetReportRate(const QDBusMessage &call)
{
    const int hz = call.arguments().value(0).toInt();
    // The value must equal one of the reportRates entries; 300 is refused here.
    if (std::find(std::begin(reportRates), std::end(reportRates), hz) == std::end(reportRates))
        return call.createErrorReply(QLatin1String(errorInvalidArgs),
                                     QStringLiteral("report rate %1 Hz is not offered; use 125, 250, 500 or 1000").arg(hz));
    return enqueue(call, Kind::ReportRate, hz);
}

QDBusMessage DBusService::ShowWindow(const QDBusMessage &call)
{
    // Like a second start of the program: the window comes back only while a mouse is there.
    if (!connected())
        return call.createErrorReply(QLatin1String(errorNoMouse), QStringLiteral("no mouse connected; the window shows only with one"));
    // An empty message, as a second start of the program sends it.
    window->receiveMessage(QString());
    return call.createReply();
}

QDBusMessage DBusService::enqueue(const QDBusMessage &call, Kind kind, int value)
{
    // Same text as shutDown() gives the calls that were waiting.
    if (quitting)
        return call.createErrorReply(QLatin1String(errorFailed), QStringLiteral("Quillon is quitting; nothing was changed"));
    // Refusals are answered at once: this call if the queue was full, or the waiting stage or rate
    // call it replaced.
    answer(queue.push(kind, value, call, clock.elapsed()));
    // Watched only while it has a call waiting: a call refused as full adds no watch.
    if (queue.hasSender(call.service()))
        watchSender(call.service());
    // Later, from the event loop: the reply to this call must not come before its delivery ends.
    scheduleQueue();
    // Its type is InvalidMessage, so handleMessage() sends nothing now.
    return {};
}

void DBusService::scheduleQueue()
{
    // A timer, not a loop: the event loop takes its turn (input, a quit, other clients) between
    // two calls.
    retryTimer.start(0);
}

void DBusService::answer(const QList<DBusCallQueue::Refusal> &refused)
{
    // Each refused call gets its error through reply().
    for (const DBusCallQueue::Refusal &r : refused)
        reply(r.message, r.errorName, r.text);
}

void DBusService::watchSender(const QString &sender)
{
    // Nothing to watch before registration, for an empty sender, or for a name watched already.
    if (!senderWatch || sender.isEmpty() || senderWatch->watchedServices().contains(sender))
        return;
    // The watch goes in before asking, so leaving after the answer is seen by the watcher and
    // leaving before it by the answer.
    senderWatch->addWatchedService(sender);
    // It may have left before the watch was in place; the bus says whether it is still there.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << sender;
    // Asynchronous, so the event loop goes on meanwhile; the watcher is deleted in the handler
    // with deleteLater.
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<bool> there = *call;
        call->deleteLater();
        // Only a valid "false" drops the calls; an error answer leaves them waiting.
        if (there.isValid() && !there.value())
            senderLeft(sender);
    });
}

void DBusService::senderLeft(const QString &sender)
{
    // The dropped calls get no answer: their client is gone.
    if (const int dropped = queue.dropSender(sender))
        qCDebug(lcDBus).noquote() << dropped << "waiting calls dropped: their client" << sender << "left the bus";
    if (senderWatch)
        senderWatch->removeWatchedService(sender);
}

void DBusService::unwatchIdleSenders()
{
    if (!senderWatch)
        return;
    // Names without a waiting call lose their watch, so the watcher follows the queue's current
    // senders.
    const QStringList waiting = queue.senders();
    for (const QString &name : senderWatch->watchedServices()) {
        if (!waiting.contains(name))
            senderWatch->removeWatchedService(name);
    }
}

void DBusService::shutDown()
{
    // Set first, so enqueue() and requestAutoProfile() refuse what arrives later and runQueue()
    // starts nothing.
    quitting = true;
    retryTimer.stop();
    // Every waiting call is answered with Failed before the program ends.
    answer(queue.clear(QLatin1String(errorFailed), QStringLiteral("Quillon is quitting; nothing was changed")));
    autoRequest.reset();
}

bool DBusService::pageBusy() const
{
    const DeviceSession *session = window->session();
    // running covers this service's own change; the rest are the page's start-up, the HID link,
    // the session's work and its lock.
    return running || !pageReady() || window->hid.busy() || (session && (session->busy() || session->pageLocked()));
}

QString DBusService::refusal(const Call &call, QString *text) const
{
    // Checked in this order, so a call without a mouse gets NoMouse whatever its value, and an
    // open dialog comes before the value checks.
    if (!connected()) {
        *text = QStringLiteral("no mouse connected");
        return QLatin1String(errorNoMouse);
    }
    if (dialogOpen()) {
        *text = QStringLiteral("a dialog is open in the window; close it first");
        return QLatin1String(errorBusy);
    }
    // A missing list or a profile with no row (rowOfProfile below 0) is refused.
    if (call.kind == Kind::Profile && (!profileList() || profileList()->rowOfProfile(call.value) < 0)) {
        *text = QStringLiteral("profile %1 is not in the profile list").arg(call.value);
        return QLatin1String(errorInvalidArgs);
    }
    if (call.kind == Kind::DpiStage) {
        // With 4 active stages a call for stage 6 is refused: "DPI stage 6 is not active; the
        // profile has 4 stages".
        const int count = window->session()->profile()->dpi()->currentDpiCount();
        if (call.value > count) {
            *text = QStringLiteral("DPI stage %1 is not active; the profile has %2 stages").arg(call.value).arg(count);
            return QLatin1String(errorInvalidArgs);
        }
    }
    // An empty error name means the call may run.
    return {};
}

void DBusService::runQueue()
{
    // Expired calls are answered on every pass, also while a change runs.
    answer(queue.expire(clock.elapsed()));
    if (running || quitting)
        return;  // the call running now schedules the next once it is over
    // The automatic profile runs only when no call waits, so script calls go first.
    if (queue.empty()) {
        unwatchIdleSenders();
        runAutoProfile();
        return;
    }
    // Without a mouse the busy wait is skipped; refusal() then answers NoMouse.
    if (connected() && pageBusy()) {
        // The page's own command (or its start-up lock) ends first; never in between.
        if (clock.elapsed() - queue.front().arrived < busyWaitMs) {
            retryTimer.start(retryMs);
            return;
        }
        // Only the front call is refused as busy; the next gets its own check on a later turn.
        reply(queue.takeFront().message, QLatin1String(errorBusy),
              QStringLiteral("the window stayed busy for %1 s").arg(busyWaitMs / 1000));
        scheduleQueue();
        return;
    }
    // A burst of stage (rate) calls: the newest runs once the burst pauses.
    if (const qint64 wait = queue.waitBeforeFront(clock.elapsed())) {
        retryTimer.start(int(wait));
        return;
    }
    // Taken out before the checks, so a refused call leaves the queue too.
    const Call taken = queue.takeFront();
    QString text;
    const QString error = refusal(taken, &text);
    if (!error.isEmpty()) {
        reply(taken.message, error, text);
        scheduleQueue();
        return;
    }
    running = true;
    // Compared after perform(), as in runAutoProfile(), to tell whether any command of the change
    // failed.
    const quint64 failedBefore = window->hid.failedCommands();
    perform(taken);
    if (window->view())
        window->view()->commitKeyedWrites();  // the files hold the change before it is answered
    running = false;
    // A mouse that left is reported before failed commands, since its commands fail as well.
    if (!connected())
        reply(taken.message, QLatin1String(errorNoMouse), QStringLiteral("the mouse went away during the change"));
    else if (window->hid.failedCommands() != failedBefore)
        reply(taken.message, QLatin1String(errorFailed),
              QStringLiteral("the mouse did not take every command of the change"));
    else
        reply(taken.message);
    // One call a turn: the next (or the automatic profile's change) after the event loop's turn.
    if (!queue.empty() || autoRequest)
        scheduleQueue();
    else
        unwatchIdleSenders();
}

void DBusService::perform(const Call &call)
{
    qCDebug(lcDBus) << "perform" << int(call.kind) << call.value;
    switch (call.kind) {
    case Kind::Profile:
        // The title bar's and the profile dialog's path; the same profile again does nothing.
        window->session()->changeProfile(call.value);
        break;
    case Kind::ReportRate: {
        // Position of the value in reportRates; SetReportRate admitted only listed values, so the
        // index is in range.
        const int index = int(std::find(std::begin(reportRates), std::end(reportRates), call.value)
                              - std::begin(reportRates));
        // As the row's choice: stored and sent; the row shows it.
        window->session()->profile()->reportRate()->choose(index);
        break;
    }
    case Kind::DpiStage:
        // Sent like the reset sends its stage, and shown like a switch reported by the mouse.
        window->view()->mouseSetCurrentDPI(uchar(call.value));
        window->session()->setDpiStage(call.value);
        break;
    }
    // The change shows in the properties through one refresh after the signals it raised.
    scheduleRefresh();
}

void DBusService::reply(const QDBusMessage &to, const QString &errorName, const QString &text)
{
    if (!errorName.isEmpty())
        qCDebug(lcDBus).noquote() << "refused:" << errorName << text;
    // An empty error name sends a plain reply; otherwise an error with the text.
    bus.send(errorName.isEmpty() ? to.createReply() : to.createErrorReply(errorName, text));
}

// ---- PropertiesChanged ----

void DBusService::watchSession()
{
    // Every signal that can change a value of snapshot() leads to a scheduled refresh.
    if (DeviceSession *session = window ? window->session() : nullptr) {
        connect(session, &DeviceSession::pageReadyChanged, this, &DBusService::scheduleRefresh);
        connect(session, &DeviceSession::activeProfileChanged, this, &DBusService::scheduleRefresh);
        connect(session, &DeviceSession::dpiStageChanged, this, &DBusService::scheduleRefresh);
        connect(session->profile()->dpi(), &DpiStages::valuesChanged, this, &DBusService::scheduleRefresh);
        connect(session->profile()->dpi(), &DpiStages::currentDpiCountChanged, this, &DBusService::scheduleRefresh);
        connect(session->profile()->reportRate(), &ReportRate::currentIndexChanged, this, &DBusService::scheduleRefresh);
        connect(session->profile()->lighting(), &LightSettings::effectChanged, this, &DBusService::scheduleRefresh);
        connect(session->profile()->lighting(), &LightSettings::effectNamesChanged, this, &DBusService::scheduleRefresh);
        QAbstractItemModel *profiles = session->profiles();
        connect(profiles, &QAbstractItemModel::dataChanged, this, &DBusService::scheduleRefresh);
        connect(profiles, &QAbstractItemModel::rowsInserted, this, &DBusService::scheduleRefresh);
        connect(profiles, &QAbstractItemModel::rowsRemoved, this, &DBusService::scheduleRefresh);
        connect(profiles, &QAbstractItemModel::modelReset, this, &DBusService::scheduleRefresh);
    }
}

void DBusService::scheduleRefresh()
{
    // Restarting a pending zero-interval timer keeps a single shot, so all calls of one turn give
    // one refresh().
    refreshTimer.start();
}

QVariantMap DBusService::snapshot() const
{
    // The keys are the property names of interfaceXml; properties() uses them to tell known from
    // unknown names.
    return {
        {QStringLiteral("Connected"), connected()},
        {QStringLiteral("Family"), family()},
        {QStringLiteral("ActiveProfile"), activeProfile()},
        {QStringLiteral("ProfileNames"), profileNames()},
        {QStringLiteral("DpiStage"), dpiStage()},
        {QStringLiteral("DpiStages"), QVariant::fromValue(dpiStages())},
        {QStringLiteral("ReportRate"), reportRate()},
        {QStringLiteral("LightingEffect"), lightingEffect()},
        {QStringLiteral("AutoProfiles"), autoProfiles()},
        {QStringLiteral("ActiveApplication"), activeApplication()},
        {QStringLiteral("AutoProfilesUnavailable"), autoProfilesUnavailable()},
    };
}

void DBusService::refresh()
{
    const QVariantMap now = snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key missing from last gives an invalid QVariant, which differs from any value, so it
        // counts as changed.
        if (last.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Updated even without a bus, so connecting later does not announce old differences.
    last = now;
    if (changed.isEmpty() || !bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(objectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // Arguments in the order PropertiesChanged takes: interface name, changed values, and an empty
    // list of invalidated names.
    signal << QLatin1String(interfaceName) << changed << QStringList();
    bus.send(signal);
    qCDebug(lcDBus) << "changed" << changed.keys();
}
