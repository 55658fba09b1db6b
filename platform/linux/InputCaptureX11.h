#pragma once

#include "InputCapture.h"

#include <QObject>

#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

// Set-1 scan code of a Linux input key code (the X11 key code − 8).
struct ScanCode
{
    quint32 code;
    bool extended;
};
std::optional<ScanCode> scanCodeForEvdev(quint32 evdevCode);

// XInput2 raw key and button events of the master devices, selected on the root window over a
// connection of its own, so capture works whatever window has the focus or a grab. Needs an X11
// display (DISPLAY); a pure Wayland session has none and install() fails.
class InputCaptureX11 : public QObject, public InputCapture
{
    Q_OBJECT
public:
    InputCaptureX11();
    ~InputCaptureX11() override;

    bool install(Sink *sink) override;
    void remove() override;

private:
    void readEvents();
    void handleRaw(quint16 eventType, quint32 detail);

    xcb_connection_t *connection = nullptr;
    quint32 root = 0;
    quint8 xinputOpcode = 0;
    QSocketNotifier *notifier = nullptr;
    Sink *sink = nullptr;
    bool leftAlt = false;
    bool rightAlt = false;
};
