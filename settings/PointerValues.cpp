#include "PointerValues.h"
#include "PointerSettings.h"

#include <QDebug>

namespace PointerValues {

unsigned cursorSpeed(unsigned index)
{
    return index == 0 ? 1u : 2u * index;
}

unsigned doubleClickTime(unsigned index)
{
    return 900u - 70u * index;
}

unsigned scrollLines(unsigned lines)
{
    return lines;
}

bool setCursorSpeed(PointerSettings &desktop, unsigned index)
{
    const bool ok = desktop.setPointerSpeed(cursorSpeed(index));
    if (!ok)
        qDebug("setCursorSpeed Failed");
    return ok;
}

bool setDoubleClickSpeed(PointerSettings &desktop, unsigned index)
{
    const bool ok = desktop.setDoubleClickTime(doubleClickTime(index));
    if (!ok)
        qDebug("setDoubleClickSpeed Failed");
    return ok;
}

bool setVerticalScrollLines(PointerSettings &desktop, unsigned lines)
{
    const bool ok = desktop.setWheelScrollLines(scrollLines(lines));
    if (!ok)
        qDebug("setVerticalScrollLines Failed");
    return ok;
}

} // namespace PointerValues
