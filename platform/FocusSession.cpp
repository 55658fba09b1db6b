/*
 * Picks how to learn the focused application from the session's environment and builds that
 * FocusSource: choose() decides the kind, create() constructs and starts the matching source, and
 * kindName() gives each kind a display name. FocusedApplication::names() collects the names a rule
 * may match.
 */
#include "FocusSource.h"

#include "FocusSourceReported.h"
#include "linux/FocusSourceWlroots.h"
#include "linux/FocusSourceX11.h"

#include <QDir>
#include <QFileInfo>

QStringList FocusedApplication::names() const
{
    QStringList list;
    // The order is appId, instance, executable; empty names are skipped, but equal names are kept
    // twice.
    for (const QString &name : {appId, instance, executable})
        if (!name.isEmpty())
            list.append(name);
    return list;
}

namespace FocusSession {

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::X11: return QStringLiteral("X11");
    case Kind::Wlroots: return QStringLiteral("wlroots");
    case Kind::KWin: return QStringLiteral("KWin");
    case Kind::Gnome: return QStringLiteral("GNOME Shell");
    case Kind::None: break;
    }
    // Reached for None and for any value outside the enum.
    return QStringLiteral("none");
}

Choice choose(const QProcessEnvironment &env)
{
    const QString type = env.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    // Lowercased and split on colons, so "ubuntu:GNOME" becomes ["ubuntu", "gnome"] and matches
    // the GNOME list.
    const QStringList desktops = env.value(QStringLiteral("XDG_CURRENT_DESKTOP")).toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An explicit "x11" session type wins over a set WAYLAND_DISPLAY; with no session type,
    // WAYLAND_DISPLAY alone means Wayland.
    const bool wayland = type == QLatin1String("wayland")
        || (type != QLatin1String("x11") && !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty());
    const bool x11 = !env.value(QStringLiteral("DISPLAY")).isEmpty();
    const auto desktopIs = [&](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (desktops.contains(QLatin1String(name)))
                return true;
        return false;
    };

    // Tested before DISPLAY, so a Wayland session that also sets DISPLAY for XWayland never gets
    // the X11 source.
    if (wayland) {
        // On Wayland only the compositor knows the active window; XWayland sees its own only.
        if (desktopIs({"kde"}))
            return {Kind::KWin, {}};
        if (desktopIs({"gnome", "ubuntu", "unity"}))
            return {Kind::Gnome, {}};
        if (!env.value(QStringLiteral("SWAYSOCK")).isEmpty() || !env.value(QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE")).isEmpty()
            || desktopIs({"sway", "hyprland", "river", "wayfire", "labwc", "niri", "wlroots"}))
            return {Kind::Wlroots, {}};
        // Other compositors may still offer the wlroots protocol; the source looks for it.
        return {Kind::Wlroots, {}};
    }
    if (x11)
        return {Kind::X11, {}};
    return {Kind::None, QStringLiteral("no graphical session (neither WAYLAND_DISPLAY nor DISPLAY is set)")};
}

std::unique_ptr<FocusSource> create(const QProcessEnvironment &env, QString *reason)
{
    // reason must point to a string whenever choose() gives None or start() fails, since it is
    // written then without a check.
    const Choice choice = choose(env);
    std::unique_ptr<FocusSource> source;
    switch (choice.kind) {
    case Kind::X11:
        source = std::make_unique<FocusSourceX11>();
        break;
    case Kind::Wlroots:
        source = std::make_unique<FocusSourceWlroots>();
        break;
    case Kind::KWin:
    case Kind::Gnome:
        // The script ships with the data, in the folder the program works in.
        source = std::make_unique<FocusSourceReported>(
            choice.kind == Kind::KWin ? FocusSourceReported::Desktop::KWin : FocusSourceReported::Desktop::Gnome,
            QDir::current().absoluteFilePath(QStringLiteral("modules/desktop/quillon-focus.js")));
        break;
    case Kind::None:
        *reason = choice.reason;
        return nullptr;
    }
    // A source that fails to start is destroyed on return; its reason is copied out first.
    if (!source->start()) {
        *reason = source->reason();
        return nullptr;
    }
    return source;
}

} // namespace FocusSession
