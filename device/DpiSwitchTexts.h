#pragma once
#include <QString>

// The eight process-wide DPI-switch texts. Written by the language loader on the GUI thread,
// read by the notification loop on a pool thread, so every access is locked.
namespace DpiSwitchTexts {
inline constexpr int count = 8;
void set(int index, const QString &text);  // index 0..7; others ignored
QString get(int index);                    // index 0..7; others give ""
QString forStage(int stage);               // stage 1..7 -> text stage-1, anything else -> text 7
void reset();                              // all back to "DPI Switch to"
}
