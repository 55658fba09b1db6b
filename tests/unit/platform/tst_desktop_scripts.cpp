// The KWin script and the GNOME Shell extension that report the focus, run in a JavaScript
// engine under stubs of what the shells give them: they must report the active window's
// names to the program's D-Bus interface, at once and on every change, and nothing for none.
#include <QFile>
#include <QJSEngine>
#include <QTest>

namespace {
// Reads a file from the source tree named by QUILLON_SOURCE_DIR; an unreadable file gives an empty
// script, which then fails the call comparisons rather than the load check.
QString source(const char *path)
{
    QFile f(QStringLiteral(QUILLON_SOURCE_DIR "/") + QLatin1String(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The calls recorded by the stubs, as "method arg arg ..." lines.
QStringList calls(QJSEngine &engine)
{
    // Each recorded call is an array joined with spaces, so an empty name shows as a double space,
    // as in "ReportFocus  steam".
    return engine.evaluate(QStringLiteral("calls.map(function (c) { return c.join(' ') })")).toVariant().toStringList();
}

// callDBus throws for any other destination, turning the script's evaluation or the emit into an
// error, and records the method with its arguments; Signal keeps handlers and calls each with the
// window on emit.
const char *const kwinStubs = R"JS(
var calls = [];
function callDBus(service, path, iface, method) {
    if (service !== "io.github.quillon" || path !== "/io/github/quillon" || iface !== "io.github.quillon.Mouse1")
        throw new Error("wrong destination " + service + " " + path + " " + iface);
    calls.push(Array.prototype.slice.call(arguments, 3));
}
function Signal() {
    var handlers = [];
    return { connect: function (f) { handlers.push(f) },
             emit: function (w) { handlers.forEach(function (f) { f(w) }) } };
}
)JS";
} // namespace

class TstDesktopScripts : public QObject
{
    Q_OBJECT
private slots:
    void kwinScript_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("signal");
        // The two rows differ only in the names of the workspace's signal and active-window
        // property, and the script must work with either.
        QTest::newRow("Plasma 6") << QStringLiteral(
            "var workspace = { windowActivated: Signal(), activeWindow: "
            "{ desktopFileName: 'org.kde.dolphin', resourceClass: 'dolphin' } };")
                                  << QStringLiteral("windowActivated");
        QTest::newRow("Plasma 5") << QStringLiteral(
            "var workspace = { clientActivated: Signal(), activeClient: "
            "{ desktopFileName: 'org.kde.dolphin', resourceClass: 'dolphin' } };")
                                  << QStringLiteral("clientActivated");
    }
    void kwinScript()
    {
        QFETCH(QString, workspace);
        QFETCH(QString, signal);
        QJSEngine engine;
        // Stubs and the workspace are defined before the script runs, as the shell would have
        // them.
        engine.evaluate(QLatin1String(kwinStubs));
        engine.evaluate(workspace);
        const QJSValue result = engine.evaluate(source("packaging/kwin/quillon-focus.js"));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        // Loading alone reports the window already active.
        QCOMPARE(calls(engine), QStringList{QStringLiteral("ReportFocus org.kde.dolphin dolphin")});
        // A window with no desktop file name reports an empty first name, null reports nothing,
        // and an ordinary window reports both names.
        for (const char *window : {"{ resourceClass: 'steam' }", "null",
                                   "{ desktopFileName: 'firefox', resourceClass: 'Navigator' }"}) {
            const QJSValue emitted = engine.evaluate(QStringLiteral("workspace.%1.emit(%2)").arg(signal, QLatin1String(window)));
            QVERIFY2(!emitted.isError(), qPrintable(emitted.toString()));
        }
        // Three calls in all: the null emission added none.
        QCOMPARE(calls(engine), (QStringList{QStringLiteral("ReportFocus org.kde.dolphin dolphin"),
                                             QStringLiteral("ReportFocus  steam"),
                                             QStringLiteral("ReportFocus firefox Navigator")}));
    }

    void gnomeExtension()
    {
        QJSEngine engine;
        // The GNOME stubs check the details of the calls: only the focus-window notification may
        // be connected, its id 7 must come back to disconnect, and the D-Bus call must carry an
        // (ss) variant and the no-auto-start flag.
        engine.evaluate(QStringLiteral(R"JS(
var calls = [];
var global = { display: { focus_window: null, handler: null, connected: 0, disconnected: 0,
    connect: function (name, f) { if (name !== "notify::focus-window") throw new Error(name);
                                  this.handler = f; this.connected++; return 7 },
    disconnect: function (id) { if (id !== 7) throw new Error("id " + id); this.handler = null; this.disconnected++ } } };
var imports = { gi: {
    Gio: { DBusCallFlags: { NO_AUTO_START: 1 },
           DBus: { session: { call: function (name, path, iface, method, params, reply, flags) {
               if (name !== "io.github.quillon" || path !== "/io/github/quillon" || iface !== "io.github.quillon.Mouse1"
                   || params.type !== "(ss)" || flags !== 1)
                   throw new Error("wrong call");
               calls.push([method].concat(params.value)) } } } },
    GLib: { Variant: function (type, value) { this.type = type; this.value = value } },
    Shell: { WindowTracker: { get_default: function () { return {
        // As the shell does: a window no desktop file claims gets an app of its own, "window:N".
        get_window_app: function (w) {
            return w.app ? { get_id: function () { return w.app }, is_window_backed: function () { return false } }
                         : { get_id: function () { return "window:3" }, is_window_backed: function () { return true } } } } } } } } };
function window(app, cls, sandboxed) {
    return { app: app, get_wm_class: function () { return cls }, get_sandboxed_app_id: function () { return sandboxed } };
}
)JS"));
        const QJSValue loaded = engine.evaluate(source("packaging/gnome-shell/quillon-focus@quillon.github.io/extension.js"));
        QVERIFY2(!loaded.isError(), qPrintable(loaded.toString()));
        // Enabling with no focused window sends nothing; each handler call then reports the newly
        // focused window, and disable must undo the single connection.
        const QJSValue steps = engine.evaluate(QStringLiteral(R"JS(
var extension = init();
extension.enable();                                   // no window has the focus: nothing
global.display.focus_window = window("org.gnome.Nautilus.desktop", "org.gnome.Nautilus", null);
global.display.handler();
global.display.focus_window = window(null, "xterm", null);         // no desktop file
global.display.handler();
global.display.focus_window = window("x.desktop", "firefox", "org.mozilla.firefox");  // Flatpak
global.display.handler();
extension.disable();
global.display.connected + " " + global.display.disconnected
)JS"));
        QVERIFY2(!steps.isError(), qPrintable(steps.toString()));
        QCOMPARE(steps.toString(), QStringLiteral("1 1"));
        // A window-backed app gives xterm an empty first name, and a sandboxed window reports its
        // sandbox id instead of its app id.
        QCOMPARE(calls(engine), (QStringList{QStringLiteral("ReportFocus org.gnome.Nautilus.desktop org.gnome.Nautilus"),
                                             QStringLiteral("ReportFocus  xterm"),
                                             QStringLiteral("ReportFocus org.mozilla.firefox firefox")}));
    }
};

// No GUI application object is needed, since the scripts run in a plain engine.
QTEST_GUILESS_MAIN(TstDesktopScripts)
#include "tst_desktop_scripts.moc"
