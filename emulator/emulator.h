#pragma once
// In-process control of the emulated mouse, for tests that link the emulator statically.
// The shared library (libhidapi-hidraw.so.0) runs the same code, configured from the
// environment (QUILLON_EMU_CONFIG, QUILLON_EMU_CONTROL, QUILLON_EMU_LOG).
#include <string>
#include <vector>

namespace emu {

// Drops every device, open handle and queued notification and loads the devices again:
// from the INI file at configPath, or the default single mouse when configPath is empty.
void reset(const std::string &configPath = {});

// One command of the control grammar ("unplug 0", "dpi 0 3", "state 0", ...); returns the
// reply line without its newline: "ok", a JSON object, or "error ...".
std::string control(const std::string &line);

// Appends the hidapi call log to this file from now on ("" stops logging).
void setLogPath(const std::string &path);

// Replaces the log clock (seconds since load) with the given function, e.g. a test's virtual
// clock; nullptr restores the monotonic clock.
void setClock(double (*secondsNow)());

// What the last reset() found wrong in its configuration (one text per problem).
std::vector<std::string> configErrors();

// Serves the control grammar on a Unix stream socket at socketPath (replacing a stale socket
// file there), one command per line, until stopControl(). False when the socket cannot be set
// up. A second call moves the listener to the new path.
bool startControl(const std::string &socketPath);
void stopControl();

// Hotplug events, as the emulated udev monitor receives them: "add" or "remove" for each
// interface of a device that is plugged or unplugged.
struct HotplugEvent {
    std::string action;
    std::string path;  // "emu:N:I", as hid_enumerate gives it
    int dev = 0;
    int iface = 0;
};
// A listener receives every event raised after it subscribed. Its file descriptor is readable
// while events wait; hotplugNext takes the oldest without blocking.
int hotplugSubscribe();  // -1 when no descriptor could be made
void hotplugUnsubscribe(int id);
int hotplugFd(int id);
bool hotplugNext(int id, HotplugEvent &event);

// What the shared library does when it is loaded: reset() from QUILLON_EMU_CONFIG, the log at
// QUILLON_EMU_LOG, the control socket at QUILLON_EMU_CONTROL (each only when set).
void configureFromEnvironment();

} // namespace emu
