#pragma once
#include "PointerSettings.h"

#include <QString>

// KDE Plasma: the values go where Plasma keeps them — kdeglobals [KDE] DoubleClickInterval and
// WheelScrollLines, kcminputrc for the pointer acceleration (the X11 key, the Wayland default for
// pointers and every mouse that has its own entry) — and then the change notification Plasma's
// applications and compositor listen for (org.kde.KGlobalSettings.notifyChange, mouse settings)
// goes out on the session bus, so the running session takes them at once.
class PointerSettingsPlasma : public PointerSettings
{
public:
    // x11: the session runs on X11, where the acceleration is also set on the X server's pointers.
    explicit PointerSettingsPlasma(bool x11 = false);

    bool setPointerSpeed(unsigned speed) override;
    bool setDoubleClickTime(unsigned milliseconds) override;
    bool setWheelScrollLines(unsigned lines) override;

private:
    bool x11;
};
