#pragma once
#include "PointerSettings.h"

// GNOME and the desktops built on its settings: the mouse keys of
// org.gnome.desktop.peripherals.mouse through GSettings, which the running session applies as
// soon as they change. GNOME has no wheel-lines setting.
class PointerSettingsGnome : public PointerSettings
{
public:
    static constexpr const char *schemaId = "org.gnome.desktop.peripherals.mouse";

    bool setPointerSpeed(unsigned speed) override;
    bool setDoubleClickTime(unsigned milliseconds) override;
    bool setWheelScrollLines(unsigned lines) override;
};
