/*
 * Runs one command-line command against the running program over the session D-Bus instead of
 * starting the program. run checks the words and options. Client then connects to a session bus
 * that is already there and makes blocking calls with autostart off, turning D-Bus errors into the
 * CommandLine exit codes kept in error and errorText. Most commands first read all properties into
 * a State. status prints that State as text or JSON; the others use it to check for a mouse and to
 * turn 1-based profile numbers or names into the 0-based values the bus takes. Text that comes
 * from the program passes through shown before it reaches the terminal.
 */
#include "CommandClient.h"

#include "CommandLine.h"
#include "DBusService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace CommandClient {
namespace {

using namespace CommandLine;

// A profile change waits for the page and then for every command to the mouse.
constexpr int callTimeoutMs = 120000;

// Text that came from elsewhere (profile names, application ids from window classes, error
// texts of the program) as a terminal may show it: control characters, line and paragraph
// separators and the bidirectional formatting characters, which could clear the screen, move
// the cursor or make one name read as another, are written as \xNN or \uNNNN instead.
QString shown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The bidirectional formatting characters: the Arabic letter mark, the left-to-right and
        // right-to-left marks, the embeddings and overrides U+202A to U+202E, and the isolates
        // U+2066 to U+2069.
        const bool bidi = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
                          || (u >= 0x2066 && u <= 0x2069);
        // C0 controls, DEL and the C1 range all fit in two hex digits because the range ends at
        // 0x9F. For example, ESC (0x1B) prints as \x1b.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else if (bidi || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// What the client prints for an error: one line on standard error.
int fail(int code, const QString &text)
{
    // The text is escaped before qPrintable converts it to the local 8-bit encoding, so error
    // texts from the bus reach standard error escaped like everything else.
    std::fprintf(stderr, "quillon: %s\n", qPrintable(shown(text)));
    return code;
}

void print(const QString &text)
{
    // print does not escape anything itself; callers pass the parts that came from elsewhere
    // through shown first.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

struct Client {
    // A named but unconnected connection until connect() replaces it with the session bus.
    QDBusConnection bus{QStringLiteral("none")};
    int error = Ok;
    QString errorText;

    bool connect()
    {
        // Like the program: only a bus that is there; none is started for a client.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        // Without DBUS_SESSION_BUS_ADDRESS, the only bus accepted is the socket at
        // $XDG_RUNTIME_DIR/bus. When neither is there, the result is NotRunning and sessionBus()
        // is never called.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            && (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus")))) {
            error = NotRunning;
            errorText = QStringLiteral("Quillon is not running (no session bus)");
            return false;
        }
        // sessionBus() is reached only after the check above, so an unreachable bus here means the
        // address or socket exists but cannot be used.
        bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            error = NotRunning;
            errorText = QStringLiteral("Quillon is not running (session bus not reachable)");
            return false;
        }
        return true;
    }

    // Sets error and errorText from a failed call.
    void takeError(const QDBusMessage &reply)
    {
        const QString name = reply.errorName();
        // Both names mean nobody owns the service name. Because autostart is off on every call,
        // the bus answers with one of these instead of starting the program.
        if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            error = NotRunning;
            errorText = QStringLiteral("Quillon is not running");
        } else if (name == QLatin1String(DBusService::errorInvalidArgs)) {
            error = Usage;
            errorText = reply.errorMessage();
        } else if (name == QLatin1String(DBusService::errorNoMouse)) {
            error = NoMouse;
            errorText = reply.errorMessage();
        } else {
            error = Failed;
            // An error that carries no message falls back to its name, so the printed line still
            // says something.
            errorText = reply.errorMessage().isEmpty() ? name : reply.errorMessage();
        }
    }

    bool call(const QString &interface, const QString &method, const QVariantList &args,
              QDBusMessage *reply = nullptr)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(DBusService::serviceName), QLatin1String(DBusService::objectPath),
            interface, method);
        message.setArguments(args);
        // No activation: a client never starts the program.
        message.setAutoStartService(false);
        // QDBus::Block waits without running an event loop. A timeout comes back as an error reply
        // and ends in Failed through takeError.
        const QDBusMessage answer = bus.call(message, QDBus::Block, callTimeoutMs);
        if (answer.type() == QDBusMessage::ErrorMessage) {
            takeError(answer);
            return false;
        }
        // reply is optional: set() passes none, because it only needs to know whether the call
        // succeeded.
        if (reply)
            *reply = answer;
        return true;
    }

    bool state(QVariantMap *properties)
    {
        QDBusMessage reply;
        // GetAll on the standard properties interface returns one a{sv} map for the program's
        // interface. That map arrives as a QDBusArgument, and qdbus_cast demarshals it.
        if (!call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                  {QLatin1String(DBusService::interfaceName)}, &reply))
            return false;
        *properties = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        return true;
    }

    bool set(const char *method, int value)
    {
        // The int is sent as a D-Bus int32 argument to the named method of the program's
        // interface.
        return call(QLatin1String(DBusService::interfaceName), QLatin1String(method), {value});
    }
};

QList<int> intList(const QVariant &v)
{
    // A list inside a property map arrives as an unread QDBusArgument. A variant that already
    // holds a QList<int> is read directly.
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<QList<int>>(v.value<QDBusArgument>());
    return v.value<QList<int>>();
}

struct State {
    bool connected = false;
    QString family;
    int profile = 0;  // 0 ... 5, as on the bus
    QStringList names;
    int stage = 0;
    QList<int> stages;
    int rate = 0;
    QString lighting;

    // Missing keys give false, 0 or empty values, so a reply that lacks a property still builds a
    // State.
    explicit State(const QVariantMap &p)
        : connected(p.value(QStringLiteral("Connected")).toBool()),
          family(p.value(QStringLiteral("Family")).toString()),
          profile(p.value(QStringLiteral("ActiveProfile")).toInt()),
          names(p.value(QStringLiteral("ProfileNames")).toStringList()),
          stage(p.value(QStringLiteral("DpiStage")).toInt()),
          stages(intList(p.value(QStringLiteral("DpiStages")))),
          rate(p.value(QStringLiteral("ReportRate")).toInt()),
          lighting(p.value(QStringLiteral("LightingEffect")).toString())
    {
    }

    // names.value gives an empty string when profile is outside the list.
    QString profileName() const { return names.value(profile); }
    // stage counts from 1, and stage 0 or a stage past the list gives 0 DPI. Example: stage 2 with
    // stages {800, 1600, 3200} gives 1600.
    int stageDpi() const { return stage >= 1 && stage <= stages.size() ? stages[stage - 1] : 0; }
};

QString json(const State &s)
{
    QJsonArray names, stages;
    for (const QString &n : s.names)
        names.append(n);
    for (int d : s.stages)
        stages.append(d);
    // Keys and meanings are fixed (docs/DBUS.md); profiles count from 1 as on the command line.
    const QJsonObject o{
        {QStringLiteral("connected"), s.connected},
        {QStringLiteral("family"), s.family},
        {QStringLiteral("profile"), s.profile + 1},
        {QStringLiteral("profileName"), s.profileName()},
        {QStringLiteral("profileNames"), names},
        {QStringLiteral("dpiStage"), s.stage},
        {QStringLiteral("dpiStages"), stages},
        {QStringLiteral("dpi"), s.stageDpi()},
        {QStringLiteral("reportRate"), s.rate},
        {QStringLiteral("lightingEffect"), s.lighting},
    };
    // Compact output keeps the whole object on one line.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString text(const State &s)
{
    QStringList stages;
    for (int d : s.stages)
        stages << QString::number(d);
    // Profiles print 1-based: bus profile 0 named Work reads "profile: 1 Work".
    return QStringList{
        QStringLiteral("connected: %1").arg(s.connected ? "yes" : "no"),
        QStringLiteral("family: %1").arg(shown(s.family)),
        QStringLiteral("profile: %1 %2").arg(s.profile + 1).arg(shown(s.profileName())),
        QStringLiteral("dpi: stage %1 of %2, %3 DPI").arg(s.stage).arg(s.stages.size()).arg(s.stageDpi()),
        QStringLiteral("dpi stages: %1").arg(stages.join(QLatin1Char(' '))),
        QStringLiteral("report rate: %1 Hz").arg(s.rate),
        QStringLiteral("lighting: %1").arg(shown(s.lighting)),
    }.join(QLatin1Char('\n'));
}

// A refused profile change names the profile as the command line counts it (from 1); the
// program's own text counts from 0, as its D-Bus interface does.
int profileRefused(const Client &c, int profile)
{
    // Only program texts that start with "profile " are rewritten, so the 0-based number they
    // carry becomes the user's count: bus profile 2 is reported as profile 3. A negative profile
    // (leave) keeps the program's own text.
    if (c.error == Usage && profile >= 0 && c.errorText.startsWith(QLatin1String("profile ")))
        return fail(Usage, QStringLiteral("profile %1 is not in the profile list").arg(profile + 1));
    return fail(c.error, c.errorText);
}

int needMouse(const State &s)
{
    // Returns Ok (0) when a mouse is connected, so callers can write if (int code = needMouse(s))
    // and return any other code at once.
    return s.connected ? Ok : fail(NoMouse, QStringLiteral("no mouse connected"));
}

int profileCommand(Client &c, const QString &argument)
{
    QVariantMap p;
    if (!c.state(&p))
        return fail(c.error, c.errorText);
    const State s(p);
    if (int code = needMouse(s))
        return code;
    // A null argument means no word followed the verb. An empty word "" is not null and goes on to
    // be parsed.
    if (argument.isNull()) {
        print(QStringLiteral("%1 %2").arg(s.profile + 1).arg(shown(s.profileName())));
        return Ok;
    }
    bool numeric = false;
    // A numeric word is always read as a number, so a profile named "3" is reached only as profile
    // number 3.
    int number = argument.toInt(&numeric);
    if (numeric) {
        // The 1-based number is checked against profileCount here and made 0-based below.
        if (number < 1 || number > DBusService::profileCount)
            return fail(Usage, QStringLiteral("profile %1 does not exist; profiles are 1 to 6").arg(argument));
        --number;
    } else {
        number = int(s.names.indexOf(argument));
        // indexOf is exact and case-sensitive. The isEmpty test keeps an empty word from matching
        // an unnamed profile.
        if (number < 0 || argument.isEmpty())
            return fail(Usage, QStringLiteral("no profile named \"%1\"").arg(argument));
    }
    // The 0-based number goes to the program, which may still refuse it; profileRefused then
    // restates its text in 1-based terms.
    return c.set("SetActiveProfile", number) ? Ok : profileRefused(c, number);
}

int dpiCommand(Client &c, const QString &argument)
{
    QVariantMap p;
    if (!c.state(&p))
        return fail(c.error, c.errorText);
    const State s(p);
    if (int code = needMouse(s))
        return code;
    if (argument.isNull()) {
        print(QStringLiteral("%1 %2").arg(s.stage).arg(s.stageDpi()));
        return Ok;
    }
    const int count = int(s.stages.size());
    int stage = 0;
    if (argument == QLatin1String("next") || argument == QLatin1String("prev")) {
        if (count < 1)
            return fail(Failed, QStringLiteral("the profile has no active DPI stage"));
        // Going back one is written as going forward count-1, so the modulo never sees a negative
        // value.
        const int step = argument == QLatin1String("next") ? 1 : count - 1;
        // A stage of 0 is treated as stage 1. With 3 stages, next from 3 gives (3-1+1)%3+1 = 1,
        // and prev from 1 gives (0+2)%3+1 = 3.
        stage = (std::max(s.stage, 1) - 1 + step) % count + 1;
    } else {
        bool numeric = false;
        // A numeric stage is sent without a range check here; a refusal from the program is mapped
        // through takeError.
        stage = argument.toInt(&numeric);
        if (!numeric)
            return fail(Usage, QStringLiteral("DPI stage \"%1\" is not a number, next or prev").arg(argument));
    }
    return c.set("SetDpiStage", stage) ? Ok : fail(c.error, c.errorText);
}

int rateCommand(Client &c, const QString &argument)
{
    // Only printing reads the state. Setting a rate makes no properties call, so the mouse check
    // is left to the program's answer.
    if (argument.isNull()) {
        QVariantMap p;
        if (!c.state(&p))
            return fail(c.error, c.errorText);
        const State s(p);
        if (int code = needMouse(s))
            return code;
        print(QString::number(s.rate));
        return Ok;
    }
    QString digits = argument;
    // The suffix may be in any case: 500Hz, 500hz and 500 all send 500.
    if (digits.endsWith(QLatin1String("hz"), Qt::CaseInsensitive))
        digits.chop(2);
    bool numeric = false;
    const int hz = digits.toInt(&numeric);
    if (!numeric)
        return fail(Usage, QStringLiteral("report rate \"%1\" is not a number of Hz").arg(argument));
    return c.set("SetReportRate", hz) ? Ok : fail(c.error, c.errorText);
}

// A profile given as 1 ... 6 or by name; -1 (and the error set) when it is neither.
int profileArgument(const State &s, const QString &argument, QString *error)
{
    bool numeric = false;
    const int number = argument.toInt(&numeric);
    if (numeric) {
        if (number >= 1 && number <= DBusService::profileCount)
            return number - 1;
        *error = QStringLiteral("profile %1 does not exist; profiles are 1 to 6").arg(argument);
        return -1;
    }
    // An empty word is refused before the lookup, as in profileCommand.
    const int index = argument.isEmpty() ? -1 : int(s.names.indexOf(argument));
    if (index < 0)
        *error = QStringLiteral("no profile named \"%1\"").arg(argument);
    return index;
}

QString profileText(const State &s, int profile)
{
    // -1 is the default's "leave" value. Any other profile prints 1-based, with its name when the
    // list has one.
    return profile < 0 ? QStringLiteral("leave") : QStringLiteral("%1 %2").arg(profile + 1).arg(shown(s.names.value(profile)));
}

int autoCommand(Client &c, const QStringList &words)
{
    const QString what = words.value(1);
    const QString interface = QLatin1String(DBusService::interfaceName);
    QVariantMap p;
    if (!c.state(&p))
        return fail(c.error, c.errorText);
    const State s(p);
    // arguments(n) requires exactly n words after the verb and its subcommand, so "auto add APP N"
    // needs four words in all.
    const auto arguments = [&](int count) { return words.size() == count + 2; };
    if (what.isNull()) {
        // Reporting automatic profiles makes no mouse check, so it works without a mouse.
        print(p.value(QStringLiteral("AutoProfiles")).toBool() ? QStringLiteral("on") : QStringLiteral("off"));
        const QString unavailable = p.value(QStringLiteral("AutoProfilesUnavailable")).toString();
        if (!unavailable.isEmpty())
            print(QStringLiteral("unavailable: %1").arg(shown(unavailable)));
        print(QStringLiteral("active application: %1").arg(shown(p.value(QStringLiteral("ActiveApplication")).toString())));
        return Ok;
    }
    if ((what == QLatin1String("on") || what == QLatin1String("off")) && arguments(0)) {
        // Set on the properties interface needs the new value wrapped in a QDBusVariant so it
        // travels as a variant.
        const bool ok = c.call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                               {interface, QStringLiteral("AutoProfiles"),
                                QVariant::fromValue(QDBusVariant(what == QLatin1String("on")))});
        return ok ? Ok : fail(c.error, c.errorText);
    }
    if (what == QLatin1String("list") && arguments(0)) {
        QDBusMessage rules, fallback;
        if (!c.call(interface, QStringLiteral("AutoProfileRules"), {}, &rules)
            || !c.call(interface, QStringLiteral("AutoProfileDefault"), {}, &fallback))
            return fail(c.error, c.errorText);
        const QVariantMap map = qdbus_cast<QVariantMap>(rules.arguments().value(0));
        // Each rule prints as application, tab, profile; the line for applications without a rule
        // follows last, marked *.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            print(QStringLiteral("%1\t%2").arg(shown(it.key()), profileText(s, it.value().toInt())));
        print(QStringLiteral("*\t%1").arg(profileText(s, fallback.arguments().value(0).toInt())));
        return Ok;
    }
    if (what == QLatin1String("add") && arguments(2)) {
        QString error;
        // Only the profile word is checked locally; the application word goes to the program
        // unchanged.
        const int profile = profileArgument(s, words[3], &error);
        if (profile < 0)
            return fail(Usage, error);
        return c.call(interface, QStringLiteral("SetAutoProfileRule"), {words[2], profile}) ? Ok : profileRefused(c, profile);
    }
    if (what == QLatin1String("remove") && arguments(1))
        return c.call(interface, QStringLiteral("RemoveAutoProfileRule"), {words[2]}) ? Ok : fail(c.error, c.errorText);
    if (what == QLatin1String("default") && arguments(1)) {
        QString error;
        // "leave" sends -1. Any other word must name a profile, and profileArgument sets error
        // whenever it returns -1.
        const int profile = words[2] == QLatin1String("leave") ? -1 : profileArgument(s, words[2], &error);
        if (profile < 0 && words[2] != QLatin1String("leave"))
            return fail(Usage, error);
        return c.call(interface, QStringLiteral("SetAutoProfileDefault"), {profile}) ? Ok : profileRefused(c, profile);
    }
    // A known subcommand with the wrong number of words also ends here.
    return fail(Usage, QStringLiteral("auto takes on, off, list, add APP N, remove APP or default N|leave"));
}

} // namespace

bool isClient(int argc, char **argv)
{
    // A first argument that is not an option is a command (known or not: an unknown one is
    // reported, never taken for a start of the program).
    if (argc >= 2 && argv[1][0] != '-')
        return true;
    for (int i = 1; i < argc; ++i) {
        // --json anywhere makes a client, so --json alone reaches run and is refused there as "no
        // command".
        if (!std::strcmp(argv[i], "--json"))
            return true;
    }
    return false;
}

void addOptions(QCommandLineParser &parser)
{
    // Every option of the program, so that one given with a command is refused by its name.
    for (const Option &option : options) {
        // mid(2) strips the leading "--" that the table keeps.
        const QString name = QString::fromLatin1(option.name).mid(2);
        if (name == QLatin1String("help") || name == QLatin1String("version"))
            continue;
        parser.addOption(QCommandLineOption(name, QString(),
                                            option.argument ? QString::fromLatin1(option.argument) : QString()));
    }
}

int run(QCommandLineParser &parser, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    // parse, unlike process, returns on an unknown option instead of exiting, so the error becomes
    // exit status Usage.
    if (!parser.parse(app.arguments()))
        return fail(Usage, parser.errorText());
    // The program's other options (--tray, --diagnose, --trace) start or examine the program.
    for (const QString &name : parser.optionNames()) {
        // Any option that is set other than --json is refused, naming the first one found.
        if (name != jsonOption.names().first())
            return fail(Usage, QStringLiteral("--%1 does not go with a command").arg(name));
    }
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return fail(Usage, QStringLiteral("no command; see quillon --help"));
    const QString verb = words[0];
    if (std::none_of(std::begin(commands), std::end(commands),
                     [&](const Command &c) { return verb == QLatin1String(c.name); }))
        return fail(Usage, QStringLiteral("unknown command \"%1\"; see quillon --help").arg(verb));
    // Only auto takes several words; every other command takes at most one.
    if (words.size() > 2 && verb != QLatin1String("auto"))
        return fail(Usage, QStringLiteral("%1 takes at most one argument").arg(verb));
    // --json is accepted only with status; any other command refuses it.
    if (parser.isSet(jsonOption) && verb != QLatin1String("status"))
        return fail(Usage, QStringLiteral("--json goes with status only"));
    if (verb == QLatin1String("status") && words.size() > 1)
        return fail(Usage, QStringLiteral("status takes no argument"));
    // A null QString when no word follows; the commands use isNull to mean "print the current
    // value".
    const QString argument = words.size() > 1 ? words[1] : QString();

    Client client;
    if (!client.connect())
        return fail(client.error, client.errorText);
    if (verb == QLatin1String("status")) {
        QVariantMap p;
        if (!client.state(&p))
            return fail(client.error, client.errorText);
        const State s(p);
        // The State is built once from the same reply and printed in either form.
        print(parser.isSet(jsonOption) ? json(s) : text(s));
        return Ok;
    }
    if (verb == QLatin1String("profile"))
        return profileCommand(client, argument);
    if (verb == QLatin1String("dpi"))
        return dpiCommand(client, argument);
    if (verb == QLatin1String("auto"))
        return autoCommand(client, words);
    // The verb was checked against the command table above, so the only one left here is rate.
    return rateCommand(client, argument);
}

} // namespace CommandClient
