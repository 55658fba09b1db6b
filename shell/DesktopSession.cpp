/*
 * Decides once per process whether a tray host exists and, from that and the command line, whether
 * start-up shows the window.
 */
#include "DesktopSession.h"

#include <QDebug>
#include <QSystemTrayIcon>

namespace DesktopSession {

bool trayAvailable()
{
    static const bool available = [] {
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        if (!tray)
            qDebug("No system tray: the window is shown at start and closing it quits");
        return tray;
    }();
    return available;
}

bool showWindowAtStart(const QStringList &arguments)
{
    // mid(1) skips the program name, so only a later argument hides the window.
    return !trayAvailable() || !arguments.mid(1).contains(QLatin1String(trayOption));
}

} // namespace DesktopSession
