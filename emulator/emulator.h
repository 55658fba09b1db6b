#pragma once
// In-process control of the emulated mouse, for tests that link the emulator statically.
// The shared library (libhidapi-hidraw.so.0) runs the same code, configured from the
// environment (QUILLON_EMU_CONFIG, QUILLON_EMU_CONTROL, QUILLON_EMU_LOG).
#include <string>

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

} // namespace emu
