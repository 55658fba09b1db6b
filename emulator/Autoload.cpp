// Only in the shared library: a program that loads it in place of hidapi gets the emulated
// mouse configured from its environment.
#include "emulator.h"

namespace {

__attribute__((constructor)) void loadEmulator() { emu::configureFromEnvironment(); }

// Joins the control thread and removes the socket file; the device state itself is never
// destroyed, so calls from threads still running at exit stay safe.
__attribute__((destructor)) void unloadEmulator() { emu::stopControl(); }

} // namespace
