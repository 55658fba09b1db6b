#pragma once
#include "PointerSettings.h"

// X11 sessions without a desktop backend: the pointer speed through the X server's pointer
// control (and, where the input driver is libinput, which ignores that control, its
// "libinput Accel Speed" on every pointer). X11 has no shared double-click or wheel setting.
class PointerSettingsX11 : public PointerSettings
{
public:
    bool setPointerSpeed(unsigned speed) override;
    bool setDoubleClickTime(unsigned milliseconds) override;
    bool setWheelScrollLines(unsigned lines) override;

    // "libinput Accel Speed" (-1 … 1) on every pointer of the display that has it. False when
    // there is no display; true when none has it.
    static bool setLibinputSpeed(double speed);
};
