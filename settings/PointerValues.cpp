/*
 * Turns the settings page's slider positions into desktop pointer values and hands each one to a
 * PointerSettings setter. Each Setting pairs a conversion with its setter and its log text, so the
 * three public calls share one apply path. That path converts the input, logs the failure text
 * when the desktop refuses, and returns the setter's answer.
 */
#include "PointerValues.h"
#include "PointerSettings.h"

#include <QDebug>

namespace PointerValues {

unsigned cursorSpeed(unsigned index)
{
    // Index 0 gives 1, not 0; every other index doubles: 5 -> 10, 10 -> 20.
    return index == 0 ? 1u : 2u * index;
}

unsigned doubleClickTime(unsigned index)
{
    // Each step takes 70 ms off 900: index 3 -> 690, index 10 -> 200.
    return 900u - 70u * index;
}

unsigned scrollLines(unsigned lines)
{
    // Passed through unchanged, so a value of 1000 reaches the desktop as it is.
    return lines;
}

namespace {

struct Setting
{
    unsigned (*value)(unsigned input);
    bool (PointerSettings::*apply)(unsigned value);
    const char *failure;
};

constexpr Setting speed{cursorSpeed, &PointerSettings::setPointerSpeed, "setCursorSpeed Failed"};
constexpr Setting doubleClick{doubleClickTime, &PointerSettings::setDoubleClickTime, "setDoubleClickSpeed Failed"};
constexpr Setting wheel{scrollLines, &PointerSettings::setWheelScrollLines, "setVerticalScrollLines Failed"};

bool apply(PointerSettings &desktop, const Setting &setting, unsigned input)
{
    // Calls the setter through its member pointer on this desktop, with the converted value.
    const bool ok = (desktop.*setting.apply)(setting.value(input));
    if (!ok)
        qDebug("%s", setting.failure);
    return ok;
}

} // namespace

bool setCursorSpeed(PointerSettings &desktop, unsigned index)
{
    return apply(desktop, speed, index);
}

bool setDoubleClickSpeed(PointerSettings &desktop, unsigned index)
{
    return apply(desktop, doubleClick, index);
}

bool setVerticalScrollLines(PointerSettings &desktop, unsigned lines)
{
    return apply(desktop, wheel, lines);
}

} // namespace PointerValues
