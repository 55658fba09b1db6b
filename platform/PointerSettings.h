#pragma once

#include <memory>

class QString;

// The desktop's pointer settings: pointer speed, double-click time and wheel scroll lines,
// changed for the whole user session. Each call returns false when the desktop did not take
// the value; callers log the failure and never pretend it worked.
class PointerSettings
{
public:
    virtual ~PointerSettings() = default;

    // Pointer speed on the 1 … 20 scale (1 slowest).
    virtual bool setPointerSpeed(unsigned speed) = 0;
    // Maximum time between the two clicks of a double click, in milliseconds.
    virtual bool setDoubleClickTime(unsigned milliseconds) = 0;
    // Lines scrolled per wheel notch; 1000 means one screen per notch.
    virtual bool setWheelScrollLines(unsigned lines) = 0;

    // The backend of the running desktop (never null, owned by the process), chosen once from
    // XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE and DISPLAY.
    static PointerSettings *system();

    // The backend for a session: desktop as in XDG_CURRENT_DESKTOP (a colon-separated list),
    // sessionType as in XDG_SESSION_TYPE, x11Display whether DISPLAY names a display. A desktop
    // none of the backends serves gets one that refuses every change.
    static std::unique_ptr<PointerSettings> forSession(const QString &desktop,
                                                       const QString &sessionType, bool x11Display);
};
