#pragma once

// The window, the tray, the device link and --diagnose live in a library of their own that the
// launcher loads only to start the program: a command for the running program (quillon status,
// dpi next) then maps QtCore and QtDBus alone, not the whole GUI stack.
#define QUILLON_WINDOW_LIBRARY "libquillon-window.so"
#define QUILLON_WINDOW_ENTRY "quillon_window_main"

extern "C" __attribute__((visibility("default"))) int quillon_window_main(int argc, char *argv[]);
