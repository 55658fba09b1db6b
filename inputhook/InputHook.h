#pragma once

#include "CopyDataChannel.h"
#include "InputCapture.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCoreApplication;

// Sees every key and mouse-button press of the desktop while the program runs and hands them on
// as HID keyboard usages and button codes (0xF0 left, 0xF1 right, 0xF2 middle); also receives the
// copy-data messages other processes send to the program. One instance per process, on the GUI
// thread; input is only observed.
class InputHook : private InputCapture::Sink
{
public:
    using KeyboardCallback = void (*)(int usage, bool pressed, void *context);
    using MouseCallback = void (*)(int code, bool pressed, int x, int y, void *context);
    using CopyDataCallback = void (*)(const CopyDataRecord &record, void *context);

    // Where capture and copy-data messages come from; empty members mean "not available".
    struct Backends
    {
        std::function<std::unique_ptr<InputCapture>()> capture;
        std::function<std::unique_ptr<CopyDataChannel>(QCoreApplication *application)> copyData;
    };

    static constexpr quint64 copyDataTag = 0x250F;

    // Builds the key tables for the layout, then installs the hooks.
    explicit InputHook(bool isoKeyboard, Backends backends = {});
    ~InputHook() override;
    InputHook(const InputHook &) = delete;
    InputHook &operator=(const InputHook &) = delete;

    // True when key and button capture both run. A second call starts over.
    bool installHooks();
    void removeHooks();
    bool hooksInstalled() const { return keyboardHook && mouseHook; }

    void setKeyboardCallback(KeyboardCallback callback, void *context);
    void setMouseCallback(MouseCallback callback, void *context);
    // Registers the callback and opens the copy-data channel of the application (once).
    void setCopyDataCallback(CopyDataCallback callback, QCoreApplication *application, void *context);
    // While `ready` answers false, copy-data messages wait with their senders, unanswered;
    // resumeCopyData() tells the channel that the answer may have changed.
    void setCopyDataGate(std::function<bool()> ready);
    void resumeCopyData();

    // The platform-neutral procedures the capture backend feeds.
    void keyboardProc(quint32 scanCode, bool extended, quint32 flags, bool pressed);
    void mouseProc(quint32 message, qint32 x, qint32 y);
    // Every copy-data message is consumed (true) once a callback is registered.
    bool copyDataFilter(const CopyDataRecord &record);

    // Table look-ups; 0 = no row.
    quint8 virtualKey(quint32 scanCode, bool extended) const;
    quint8 usage(quint8 virtualKey) const { return usageByVirtualKey[virtualKey]; }

    // The text a copy-data message asks the main window to show, or nothing when the message is
    // not one: the tag must be copyDataTag and the bytes exactly the UTF-8 text, without
    // terminator, embedded zero or invalid sequence.
    static std::optional<QString> copyDataText(const CopyDataRecord &record);

private:
    void keyEvent(quint32 scanCode, bool extended, quint32 flags, bool pressed) override;
    void mouseEvent(quint32 message, qint32 x, qint32 y) override;

    const bool isoKeyboard;
    Backends backends;
    std::unique_ptr<InputCapture> capture;
    std::unique_ptr<CopyDataChannel> copyDataChannel;
    bool keyboardHook = false;
    bool mouseHook = false;

    std::array<quint8, 512> virtualKeyByScan{}; // index scan × 2 + extended
    std::array<quint8, 256> usageByVirtualKey{};
    std::array<quint8, 256> pressedState{};

    KeyboardCallback keyboardCallback = nullptr;
    void *keyboardContext = nullptr;
    MouseCallback mouseCallback = nullptr;
    void *mouseContext = nullptr;
    CopyDataCallback copyDataCallback = nullptr;
    void *copyDataContext = nullptr;
    std::function<bool()> copyDataReady;
};
