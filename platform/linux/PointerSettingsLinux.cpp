#include "PointerSettingsLinux.h"

bool PointerSettingsLinux::setPointerSpeed(unsigned)
{
    return false;
}

bool PointerSettingsLinux::setDoubleClickTime(unsigned)
{
    return false;
}

bool PointerSettingsLinux::setWheelScrollLines(unsigned)
{
    return false;
}

PointerSettings *PointerSettings::system()
{
    static PointerSettingsLinux backend;
    return &backend;
}
