#pragma once
#include <QString>

// The mouse family flags read once from the global configuration; they pick command sets
// and encodings for every device operation.
struct DeviceFamily
{
    bool isColorful = false;
    bool isGun = false;
    QString icType;
    bool is55328 = false;
    bool is571 = false;

    // "560" selects command set 560; any other text command set 553. Compared on every call.
    bool uses560() const { return icType == QLatin1String("560"); }
};

enum class CommandSet { Set553, Set560 };

inline CommandSet commandSetOf(const DeviceFamily &family)
{
    return family.uses560() ? CommandSet::Set560 : CommandSet::Set553;
}
