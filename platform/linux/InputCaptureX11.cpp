#include "InputCaptureX11.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <array>
#include <cstdlib>

namespace {

struct EvdevRow
{
    quint16 evdev;
    quint8 scan;
    bool extended;
};

// Key codes 1–83 are the set-1 scan codes themselves; the rest as a PC keyboard sends them.
// Right Shift and Num Lock carry the extended flag as the low-level keyboard feed reports them.
constexpr std::array<EvdevRow, 42> evdevRows = {{
    {54, 0x36, true},   // right Shift
    {69, 0x45, true},   // Num Lock
    {85, 0x76, false},  // Zenkaku/Hankaku
    {86, 0x56, false},  // ISO key left of Z
    {87, 0x57, false},  // F11
    {88, 0x58, false},  // F12
    {89, 0x73, false},  // Ro
    {92, 0x79, false},  // Henkan
    {93, 0x70, false},  // Katakana/Hiragana
    {94, 0x7B, false},  // Muhenkan
    {96, 0x1C, true},   // keypad Enter
    {97, 0x1D, true},   // right Ctrl
    {98, 0x35, true},   // keypad /
    {99, 0x37, true},   // Print Screen / SysRq
    {100, 0x38, true},  // right Alt
    {102, 0x47, true},  // Home
    {103, 0x48, true},  // Up
    {104, 0x49, true},  // Page Up
    {105, 0x4B, true},  // Left
    {106, 0x4D, true},  // Right
    {107, 0x4F, true},  // End
    {108, 0x50, true},  // Down
    {109, 0x51, true},  // Page Down
    {110, 0x52, true},  // Insert
    {111, 0x53, true},  // Delete
    {117, 0x59, false}, // keypad =
    {119, 0x45, false}, // Pause
    {124, 0x7D, false}, // Yen
    {125, 0x5B, true},  // left Windows
    {126, 0x5C, true},  // right Windows
    {127, 0x5D, true},  // Menu
    {183, 0x64, false}, // F13
    {184, 0x65, false}, // F14
    {185, 0x66, false}, // F15
    {186, 0x67, false}, // F16
    {187, 0x68, false}, // F17
    {188, 0x69, false}, // F18
    {189, 0x6A, false}, // F19
    {190, 0x6B, false}, // F20
    {191, 0x6C, false}, // F21
    {192, 0x6D, false}, // F22
    {193, 0x6E, false}, // F23
}};

constexpr quint32 evdevLeftAlt = 56;
constexpr quint32 evdevRightAlt = 100;

} // namespace

std::optional<ScanCode> scanCodeForEvdev(quint32 evdevCode)
{
    for (const EvdevRow &row : evdevRows)
        if (row.evdev == evdevCode)
            return ScanCode{row.scan, row.extended};
    if (evdevCode >= 1 && evdevCode <= 83)
        return ScanCode{evdevCode, false};
    if (evdevCode == 194) // F24
        return ScanCode{0x76, false};
    return std::nullopt;
}

std::unique_ptr<InputCapture> createInputCapture()
{
    return std::make_unique<InputCaptureX11>();
}

InputCaptureX11::InputCaptureX11() = default;

InputCaptureX11::~InputCaptureX11()
{
    remove();
}

bool InputCaptureX11::install(Sink *newSink)
{
    remove();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        remove();
        return false;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present) {
        remove();
        return false;
    }
    xinputOpcode = extension->major_opcode;

    // Announcing 2.2 also makes the server deliver raw events while another client holds a grab.
    xcb_input_xi_query_version_reply_t *version = xcb_input_xi_query_version_reply(
        connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
    const bool xi2 = version && version->major_version >= 2;
    std::free(version);
    if (!xi2) {
        remove();
        return false;
    }

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        remove();
        return false;
    }
    root = screens.data->root;

    struct
    {
        xcb_input_event_mask_t head;
        quint32 mask;
    } selection;
    selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    selection.head.mask_len = 1;
    selection.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
        | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_input_xi_select_events_checked(connection, root, 1, &selection.head));
    if (error) {
        std::free(error);
        remove();
        return false;
    }

    sink = newSink;
    notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InputCaptureX11::readEvents);
    readEvents();
    return true;
}

void InputCaptureX11::remove()
{
    // May run from within the notifier's own signal (a sink that removes the capture).
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    sink = nullptr;
    leftAlt = rightAlt = false;
    if (connection) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
}

void InputCaptureX11::readEvents()
{
    // Replies waited for while handling an event (the pointer query) may queue further events
    // without the socket turning readable again, so drain the queue completely.
    while (connection) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event)
            break;
        if ((event->response_type & 0x7F) == XCB_GE_GENERIC) {
            const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
            if (generic->extension == xinputOpcode) {
                const auto *raw = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event);
                handleRaw(generic->event_type, raw->detail);
            }
        }
        std::free(event);
    }
    if (connection && xcb_connection_has_error(connection)) {
        // The display went away: stop watching a dead socket.
        remove();
    }
}

void InputCaptureX11::handleRaw(quint16 eventType, quint32 detail)
{
    if (!sink)
        return;
    switch (eventType) {
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const bool pressed = eventType == XCB_INPUT_RAW_KEY_PRESS;
        if (detail < 8)
            return;
        const quint32 evdev = detail - 8;
        if (evdev == evdevLeftAlt)
            leftAlt = pressed;
        else if (evdev == evdevRightAlt)
            rightAlt = pressed;
        const std::optional<ScanCode> scan = scanCodeForEvdev(evdev);
        if (!scan)
            return;
        quint32 flags = scan->extended ? ExtendedFlag : 0;
        if (leftAlt || rightAlt)
            flags |= AltDownFlag;
        if (!pressed)
            flags |= UpFlag;
        sink->keyEvent(scan->code, scan->extended, flags, pressed);
        return;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const bool pressed = eventType == XCB_INPUT_RAW_BUTTON_PRESS;
        quint32 message = 0;
        switch (detail) {
        case 1: message = pressed ? LeftButtonDown : LeftButtonUp; break;
        case 2: message = pressed ? MiddleButtonDown : MiddleButtonUp; break;
        case 3: message = pressed ? RightButtonDown : RightButtonUp; break;
        case 4: case 5: if (pressed) message = Wheel; break;
        case 6: case 7: if (pressed) message = HorizontalWheel; break;
        case 8: case 9: message = pressed ? ExtraButtonDown : ExtraButtonUp; break;
        default: return;
        }
        if (message == 0)
            return;
        qint32 x = 0;
        qint32 y = 0;
        xcb_query_pointer_reply_t *pointer =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
        if (pointer) {
            x = pointer->root_x;
            y = pointer->root_y;
            std::free(pointer);
        }
        if (sink)
            sink->mouseEvent(message, x, y);
        return;
    }
    default:
        return;
    }
}
