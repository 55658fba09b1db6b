#pragma once

#include <QStringList>

// How the program meets the desktop at start: the autostart entry starts it with trayOption,
// which keeps the window hidden (the tray icon and its balloons only); a start from the menu
// shows it. With no tray host the window is always shown, and closing it ends the program,
// since nothing would be left to bring it back or quit it.
namespace DesktopSession {

inline constexpr const char *trayOption = "--tray";

// Whether a tray host is there; checked once, the first check saying in the debug output
// when there is none.
bool trayAvailable();

// Whether start-up shows the window (arguments: the command line, program name first).
bool showWindowAtStart(const QStringList &arguments);

} // namespace DesktopSession
