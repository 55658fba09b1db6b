#pragma once
#include "PointerSettings.h"

// A session none of the desktop backends serves (a Wayland compositor other than GNOME's and
// Plasma's, or no graphical session at all): every change is refused.
class PointerSettingsNone : public PointerSettings
{
public:
    bool setPointerSpeed(unsigned speed) override;
    bool setDoubleClickTime(unsigned milliseconds) override;
    bool setWheelScrollLines(unsigned lines) override;
};
