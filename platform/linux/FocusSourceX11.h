#pragma once

#include "FocusSource.h"

class QSocketNotifier;
struct xcb_connection_t;

// The active window as the window manager publishes it (_NET_ACTIVE_WINDOW on the root window),
// watched through PropertyNotify events on a connection of its own: its WM_CLASS, and through
// _NET_WM_PID the executable behind /proc/PID/exe. Works on any X11 desktop whose window manager
// follows the EWMH; one that starts later is seen from the moment it sets the property.
class FocusSourceX11 : public FocusSource
{
    Q_OBJECT
public:
    FocusSourceX11() = default;
    ~FocusSourceX11() override;

    bool start() override;
    QString name() const override { return QStringLiteral("X11"); }

private:
    void readEvents();
    void activeWindowChanged();
    FocusedApplication describe(quint32 window);
    quint32 atom(const char *name);
    void stop();

    xcb_connection_t *connection = nullptr;
    quint32 root = 0;
    quint32 activeAtom = 0;
    quint32 pidAtom = 0;
    QSocketNotifier *notifier = nullptr;
    bool reported = false;
    FocusedApplication last;
};
