#pragma once
#include "DeviceFamily.h"

#include <QString>
#include <QVariant>

// The values of a profile as the window and the mouse may use them. A profile file can come
// from anywhere (an import is a byte copy, a synced folder, a hand edit): a value out of its
// range is brought into it, one that is no number takes the default profile's value (or, when
// that is unusable too, nothing, and the page's own default).
namespace ProfileValues {

struct Limits
{
    DeviceFamily family;
    int minDpi = 200;     // the DPI slider's range, from the global configuration
    int maxDpi = 12000;
    int dpiCount = 8;     // the profile's own number of offered stages (1 ... 8)
};

struct Checked
{
    QVariant value;      // what to use
    bool replaced = false;
};

// Whether the key is one of the values checked here (the key normalised as IniFile does).
bool isChecked(const QString &key);

// raw: the value read from the profile; factory: the default profile's value of the key. An
// absent (invalid) raw value stays absent.
Checked check(const QString &key, const QVariant &raw, const QVariant &factory, const Limits &limits);

// Number of lighting effects the panel offers for the family.
int effectCount(const DeviceFamily &family);

} // namespace ProfileValues
