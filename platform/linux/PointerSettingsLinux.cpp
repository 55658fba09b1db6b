/*
 * Picks the pointer-settings backend for the running session from the desktop names, the session
 * type and whether an X display is set, and builds it once for the whole run. The None backend
 * refuses every change, so a caller gets false instead of an error when nothing can apply the
 * value.
 */
#include "PointerSettingsLinux.h"

#include "PointerSettingsGnome.h"
#include "PointerSettingsPlasma.h"
#include "PointerSettingsX11.h"

#include <QString>
#include <QStringList>

bool PointerSettingsNone::setPointerSpeed(unsigned)
{
    return false;
}

bool PointerSettingsNone::setDoubleClickTime(unsigned)
{
    return false;
}

bool PointerSettingsNone::setWheelScrollLines(unsigned)
{
    return false;
}

std::unique_ptr<PointerSettings> PointerSettings::forSession(const QString &desktop,
                                                             const QString &sessionType,
                                                             bool x11Display)
{
    // Desktops that keep their mouse settings under org.gnome.desktop.peripherals.
    static const QStringList gsettingsDesktops{QStringLiteral("GNOME"), QStringLiteral("Unity"),
                                               QStringLiteral("Budgie"), QStringLiteral("Pantheon")};
    // The desktop variable may hold several names separated by colons; they are tried in order and
    // the first one that matches wins. For example, "ubuntu:GNOME" matches nothing on "ubuntu" and
    // then gets the GNOME backend on "GNOME".
    const QStringList names = desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An empty or unknown session type does not count as Wayland, so the X display alone decides.
    const bool wayland = sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    for (const QString &name : names) {
        // Plasma touches the X server's pointers only outside Wayland, even when a display
        // variable is present there.
        if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return std::make_unique<PointerSettingsPlasma>(!wayland && x11Display);
        for (const QString &gnome : gsettingsDesktops) {
            if (name.compare(gnome, Qt::CaseInsensitive) == 0)
                return std::make_unique<PointerSettingsGnome>();
        }
    }
    // Any other X11 session (also one started without a session manager that names it).
    if (!wayland && x11Display)
        return std::make_unique<PointerSettingsX11>();
    return std::make_unique<PointerSettingsNone>();
}

PointerSettings *PointerSettings::system()
{
    // A function-local static is built on the first call and reads the environment only then, so
    // later changes to these variables are not seen.
    static const std::unique_ptr<PointerSettings> backend =
        forSession(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariable("XDG_SESSION_TYPE"),
                   !qEnvironmentVariableIsEmpty("DISPLAY"));
    return backend.get();
}
