#pragma once
#include "PointerSettings.h"

// Linux desktops keep these settings in their own configuration stores (one per desktop
// environment); no backend speaks to them yet, so every change is refused.
class PointerSettingsLinux : public PointerSettings
{
public:
    bool setPointerSpeed(unsigned speed) override;
    bool setDoubleClickTime(unsigned milliseconds) override;
    bool setWheelScrollLines(unsigned lines) override;
};
