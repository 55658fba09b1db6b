#pragma once

#include <QString>

#include <optional>

// The program's command-line options: one table, printed by --help, from which the build also
// makes the manual page (help2man). A new option is a new row here.
namespace CommandLine {

struct Option
{
    const char *name;
    const char *argument;  // the value's name, or nullptr for a flag
    const char *description;
};

inline constexpr Option options[] = {
    {"--tray", nullptr,
     "Start into the notification area without showing the window, also when the mouse "
     "answers (the autostart entry uses it). Without a tray the window is shown anyway."},
    {"--diagnose", nullptr,
     "Print what the program finds of the mouse (its hidraw nodes with owner, mode and ACL, the "
     "udev rule, the interfaces, the handshake, the data folder) and exit: status 0 when a mouse "
     "answered, 1 otherwise. Needs no display."},
    {"--trace", "FILE",
     "Append every HID call to FILE, one JSON line each, for a bug report (the same as "
     "QUILLON_TRACE=FILE). The trace holds the macros sent to the mouse, that is recorded "
     "keystrokes: read it before you share it. FILE must be a regular file of this user's or "
     "not exist yet (it is made private); a symbolic link is refused."},
    {"--json", nullptr, "With the status command: print the state as one line of JSON."},
    {"--help", nullptr, "Print this help and exit."},
    {"--version", nullptr, "Print the version and exit."},
};

// Commands for the running program, sent over its D-Bus interface (a row per command).
struct Command
{
    const char *name;
    const char *argument;  // what may follow, or nullptr
    const char *description;
};

inline constexpr Command commands[] = {
    {"status", "[--json]",
     "Print the mouse's state: connection, family, profile, DPI stage, report rate, lighting."},
    {"profile", "[N|NAME]",
     "Print the active profile (number and name), or change to profile N (1 to 6) or to the "
     "profile called NAME."},
    {"dpi", "[STAGE|next|prev]",
     "Print the DPI stage and its DPI, or switch to STAGE (1 to the number of active stages), "
     "or to the next or previous stage, wrapping round."},
    {"rate", "[HZ]", "Print the report rate in Hz, or set it to 125, 250, 500 or 1000."},
    {"auto", "[on|off|list|add APP N|remove APP|default N|leave]",
     "Automatic profiles: print whether they are on and the application in focus, turn them on or "
     "off, list the rules (application, profile; * for other applications), make application APP "
     "(its application id, window class or executable name) bring profile N (1 to 6, or a "
     "profile's name), drop APP's rule, or choose the profile of applications without a rule."},
};

// Exit status of a command.
enum Exit {
    Ok = 0,
    Failed = 1,      // the program refused or could not complete the change (busy, mouse error)
    Usage = 2,       // unknown command or option, a bad argument, no such profile
    NotRunning = 3,  // the program is not running (or there is no session bus)
    NoMouse = 4,     // the program runs but no mouse is connected
};

QString helpText();
QString versionText();

// --help and --version, answered before anything else starts (no display is needed): the text
// for standard output and exit status 0. Otherwise nothing.
std::optional<QString> informationRequested(int argc, const char *const *argv);

} // namespace CommandLine
