#pragma once

class PointerSettings;

// The system setting page's slider positions as desktop pointer settings.
namespace PointerValues {

// Speed index 0 .. 10 -> pointer speed 1, 2, 4, … 20.
unsigned cursorSpeed(unsigned index);
// Speed index 0 .. 10 -> double-click time 900, 830, … 200 ms.
unsigned doubleClickTime(unsigned index);
// Lines per notch, passed unchanged (1000 = one screen per notch).
unsigned scrollLines(unsigned lines);

// Compute and hand to the desktop; a refusal is logged ("setCursorSpeed Failed" …).
// Return whether the desktop took the value.
bool setCursorSpeed(PointerSettings &desktop, unsigned index);
bool setDoubleClickSpeed(PointerSettings &desktop, unsigned index);
bool setVerticalScrollLines(PointerSettings &desktop, unsigned lines);

} // namespace PointerValues
