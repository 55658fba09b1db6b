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
     "QUILLON_TRACE=FILE)."},
    {"--help", nullptr, "Print this help and exit."},
    {"--version", nullptr, "Print the version and exit."},
};

QString helpText();
QString versionText();

// --help and --version, answered before anything else starts (no display is needed): the text
// for standard output and exit status 0. Otherwise nothing.
std::optional<QString> informationRequested(int argc, const char *const *argv);

} // namespace CommandLine
