#pragma once

#include <QtGlobal>

#include <memory>

// Global key and button capture of the desktop session. A backend only observes input and hands
// it on in the shape the platform-neutral procedures of InputHook take; it never swallows or
// changes it.
class InputCapture
{
public:
    // Flags of a key event: bit 0 = extended key, bit 5 = Alt held, bit 7 = key released.
    static constexpr quint32 ExtendedFlag = 0x01;
    static constexpr quint32 AltDownFlag = 0x20;
    static constexpr quint32 UpFlag = 0x80;

    // Button messages (the numbering of the desktop-independent mouse procedure).
    static constexpr quint32 LeftButtonDown = 0x0201;
    static constexpr quint32 LeftButtonUp = 0x0202;
    static constexpr quint32 RightButtonDown = 0x0204;
    static constexpr quint32 RightButtonUp = 0x0205;
    static constexpr quint32 MiddleButtonDown = 0x0207;
    static constexpr quint32 MiddleButtonUp = 0x0208;
    static constexpr quint32 Wheel = 0x020A;
    static constexpr quint32 ExtraButtonDown = 0x020B;
    static constexpr quint32 ExtraButtonUp = 0x020C;
    static constexpr quint32 HorizontalWheel = 0x020E;

    class Sink
    {
    public:
        virtual ~Sink() = default;
        // scanCode: set-1 scan code; extended: the e0 prefix; flags as above.
        virtual void keyEvent(quint32 scanCode, bool extended, quint32 flags, bool pressed) = 0;
        // x, y: pointer position on the screen when the button changed.
        virtual void mouseEvent(quint32 message, qint32 x, qint32 y) = 0;
    };

    virtual ~InputCapture() = default;

    // Starts delivering to sink on the calling thread's event loop. False when the session
    // offers no global capture; nothing is delivered then.
    virtual bool install(Sink *sink) = 0;
    virtual void remove() = 0;
};

// The backend of this platform (X11 through XInput2 on Linux).
std::unique_ptr<InputCapture> createInputCapture();
