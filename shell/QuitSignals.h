#pragma once

#include <functional>

class QObject;

// SIGTERM and SIGINT (a logout, systemd, Ctrl+C) end the program the way the tray menu's quit
// does, through the event loop: the notification loop stops, the local sockets are removed and
// the settings are written out as the objects go. The handler only writes a byte to a socket
// pair; the GUI thread reads it. After the first such signal the default action is back, so a
// second one ends a program that no longer answers.
namespace QuitSignals {

// onQuit runs on context's thread. False when the socket pair or the handlers cannot be set up.
bool install(QObject *context, std::function<void()> onQuit);

} // namespace QuitSignals
