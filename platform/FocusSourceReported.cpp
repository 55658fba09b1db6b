/*
 * Learns the focus from the desktop shell: on KWin it loads and runs a script through KWin's
 * scripting D-Bus interface and unloads it on destruction, and on GNOME it only asks whether the
 * extension is running. Either way the focus arrives later through report(), which normalises the
 * names and emits focusChanged. The loaded flag ties a successful load in startKWin() to the
 * unload in the destructor.
 */
#include "FocusSourceReported.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDebug>
#include <QFileInfo>

namespace {
const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

QDBusMessage callKWin(const QString &path, const QString &interface, const QString &method, const QVariantList &args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kwinService, path, interface, method);
    message.setArguments(args);
    // With autostart off, a session without KWin answers with an error instead of starting the
    // service; each call blocks for up to 5000 ms.
    message.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}
} // namespace

FocusSourceReported::FocusSourceReported(Desktop d, const QString &kwinScript) : desktop(d), script(kwinScript)
{
}

FocusSourceReported::~FocusSourceReported()
{
    // The script would go on reporting to nobody.
    if (loaded)
        callKWin(scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {QLatin1String(kwinPluginName)});
}

QString FocusSourceReported::name() const
{
    return desktop == Desktop::KWin ? QStringLiteral("KWin script") : QStringLiteral("GNOME Shell extension");
}

bool FocusSourceReported::start()
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        why = QStringLiteral("there is no session bus to hear the desktop on");
        return false;
    }
    // GNOME takes the other path and always succeeds, even when the extension is off: why then
    // holds the instructions while the source stays in use, and the first report clears it.
    if (desktop == Desktop::KWin)
        return startKWin();
    checkGnome();
    return true;
}

bool FocusSourceReported::startKWin()
{
    if (!QFileInfo::exists(script)) {
        why = QStringLiteral("the KWin script %1 is missing").arg(script);
        return false;
    }
    // A copy left by an earlier run (killed before it could unload it) goes first.
    callKWin(scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {QLatin1String(kwinPluginName)});
    // The script goes by absolute path together with the plugin name; the reply's first argument
    // is the script id.
    const QDBusMessage reply = callKWin(scriptingPath, scriptingInterface, QStringLiteral("loadScript"),
                                        {QFileInfo(script).absoluteFilePath(), QLatin1String(kwinPluginName)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        why = QStringLiteral("KWin did not load the focus script: %1").arg(reply.errorMessage());
        return false;
    }
    // A negative id is treated as a refusal; a reply that does not convert to int reads as 0.
    const int id = reply.arguments().constFirst().toInt();
    if (id < 0) {
        why = QStringLiteral("KWin refused the focus script %1").arg(script);
        return false;
    }
    // Set before running, so the destructor unloads the script even when neither run call below
    // gets a reply.
    loaded = true;
    // Plasma 6 puts the script at /Scripting/ScriptN, Plasma 5 at /N.
    for (const QString &path : {QStringLiteral("/Scripting/Script%1").arg(id), QStringLiteral("/%1").arg(id)}) {
        // The first path that gives a reply ends the search; errors on both paths fall through to
        // the failure below.
        const QDBusMessage run = callKWin(path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
        if (run.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    why = QStringLiteral("KWin loaded the focus script but did not run it");
    return false;
}

void FocusSourceReported::checkGnome()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
    message.setArguments({QLatin1String(gnomeExtension)});
    message.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    // info stays empty when the call fails or returns nothing, so state is invalid and value reads
    // as 0, which counts as not enabled.
    QVariantMap info;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        info = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    // State 1 is "enabled and running".
    const QVariant state = info.value(QStringLiteral("state"));
    // The state may arrive wrapped in a QDBusVariant, so it is unwrapped first; either way it is
    // compared as a double.
    const double value = state.canConvert<QDBusVariant>() ? state.value<QDBusVariant>().variant().toDouble() : state.toDouble();
    if (value == 1.0)
        return;
    why = QStringLiteral("the GNOME Shell extension %1 is not enabled; enable it with "
                         "\"gnome-extensions enable %1\" and log in again")
              .arg(QLatin1String(gnomeExtension));
    // The failure is only logged and kept in why; start() still returns true for GNOME.
    qInfo().noquote() << "quillon: automatic profiles:" << why;
}

void FocusSourceReported::report(const QString &appId, const QString &windowClass)
{
    FocusedApplication application;
    application.appId = appId;
    // chop(8) removes exactly ".desktop", so "org.kde.konsole.desktop" becomes "org.kde.konsole".
    if (application.appId.endsWith(QLatin1String(".desktop")))
        application.appId.chop(8);
    application.instance = windowClass;
    // With no id, the window class moves into appId and instance is cleared, so names() lists it
    // once; executable and pid stay empty.
    if (application.appId.isEmpty()) {
        application.appId = windowClass;
        application.instance.clear();
    }
    why.clear();  // the shell reports: it works
    emit focusChanged(application);
}
