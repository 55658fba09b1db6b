#pragma once

#include <QByteArray>
#include <QString>

// The user's own autostart entry ($XDG_CONFIG_HOME/autostart/quillon.desktop): it starts the
// program at login into the tray. There is no system-wide entry, so only a user who ran the
// program once gets a process at login, and the tray menu's "Start at login" undoes it.
namespace Autostart {

// $XDG_CONFIG_HOME/autostart/quillon.desktop; ~/.config when XDG_CONFIG_HOME is unset or relative.
QString entryPath();

// The entry's text. program: what Exec and TryExec name ("quillon" for the installed program
// on the PATH, else its absolute path); a login where it is gone starts nothing. A path with a
// control character (a newline) cannot be written in the entry: "quillon" stands in for it.
QByteArray entryText(const QString &program);

// "quillon" when that name on the PATH is this executable, else the executable's absolute path.
QString programForEntry(const QString &executable);

// The entry exists and the desktop would run it (not Hidden=true, not disabled for GNOME).
bool enabled(const QString &path = entryPath());

// Writes the entry (whole or not at all) or removes it. False and a reason on failure; the
// entry is then as it was.
bool setEnabled(bool on, const QString &program, QString *error = nullptr,
                const QString &path = entryPath());

} // namespace Autostart
