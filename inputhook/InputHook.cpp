#include "InputHook.h"

#include "KeyTables.h"

#include <QByteArray>
#include <QStringDecoder>

InputHook::InputHook(bool isoKeyboard, Backends backends)
    : isoKeyboard(isoKeyboard), backends(std::move(backends))
{
    for (const keytables::ScanRow &row : keytables::scanRows)
        virtualKeyByScan[(row.key >> 8) * 2 + (row.key & 1)] = row.virtualKey;
    for (const keytables::UsageRow &row : keytables::usageRows)
        usageByVirtualKey[row.virtualKey] = row.usage;
    if (this->isoKeyboard)
        usageByVirtualKey[keytables::isoBackslashKey] = keytables::isoBackslashUsage;
    installHooks();
}

InputHook::~InputHook()
{
    removeHooks();
}

bool InputHook::installHooks()
{
    if (keyboardHook || mouseHook)
        removeHooks();
    // One backend carries both kinds of input, so both hooks stand or fall together; nothing
    // is left half-installed.
    if (!capture && backends.capture)
        capture = backends.capture();
    if (!capture || !capture->install(this))
        return false;
    keyboardHook = mouseHook = true;
    return true;
}

void InputHook::removeHooks()
{
    keyboardHook = mouseHook = false;
    if (capture)
        capture->remove();
}

void InputHook::setKeyboardCallback(KeyboardCallback callback, void *context)
{
    keyboardCallback = callback;
    keyboardContext = context;
}

void InputHook::setMouseCallback(MouseCallback callback, void *context)
{
    mouseCallback = callback;
    mouseContext = context;
}

void InputHook::setCopyDataCallback(CopyDataCallback callback, QCoreApplication *application,
                                    void *context)
{
    copyDataCallback = callback;
    copyDataContext = context;
    if (copyDataChannel || !application || !backends.copyData)
        return;
    copyDataChannel = backends.copyData(application);
    if (!copyDataChannel)
        return;
    copyDataChannel->setGate(copyDataReady);
    if (!copyDataChannel->open([this](const CopyDataRecord &record) { return copyDataFilter(record); }))
        copyDataChannel.reset();
}

void InputHook::setCopyDataGate(std::function<bool()> ready)
{
    copyDataReady = std::move(ready);
    if (copyDataChannel)
        copyDataChannel->setGate(copyDataReady);
}

void InputHook::resumeCopyData()
{
    if (copyDataChannel)
        copyDataChannel->resume();
}

quint8 InputHook::virtualKey(quint32 scanCode, bool extended) const
{
    if (scanCode > 0xFF)
        return 0;
    return virtualKeyByScan[scanCode * 2 + (extended ? 1 : 0)];
}

void InputHook::keyboardProc(quint32 scanCode, bool extended, quint32 flags, bool pressed)
{
    if (scanCode > 0xFF)
        scanCode = 0;
    quint8 vk = virtualKey(scanCode, extended);
    // Ctrl+Break arrives as 46 extended, Alt+Print Screen as 54: report them as the keys pressed.
    if (scanCode == 0x46 && extended)
        vk = 0x13;
    if (scanCode == 0x54 && (flags & InputCapture::AltDownFlag))
        vk = 0x2C;
    if (vk == 0)
        return;
    const quint8 code = usageByVirtualKey[vk];
    if (code == 0)
        return;
    // Auto-repeat repeats the press; only changes are reported.
    const quint8 state = pressed ? 1 : 0;
    if (pressedState[code] == state)
        return;
    pressedState[code] = state;
    if (keyboardCallback)
        keyboardCallback(code, pressed, keyboardContext);
}

void InputHook::mouseProc(quint32 message, qint32 x, qint32 y)
{
    if (message < InputCapture::LeftButtonDown || message > InputCapture::MiddleButtonUp)
        return;
    const quint32 index = message - InputCapture::LeftButtonDown;
    const quint8 code = keytables::buttonCodes[index];
    if (code == 0 || !mouseCallback)
        return;
    // Each button has a group of three messages: down, up, double click.
    const bool pressed = index % 3 == 0;
    mouseCallback(code, pressed, x, y, mouseContext);
}

bool InputHook::copyDataFilter(const CopyDataRecord &record)
{
    if (!copyDataCallback)
        return false;
    copyDataCallback(record, copyDataContext);
    return true;
}

std::optional<QString> InputHook::copyDataText(const CopyDataRecord &record)
{
    if (record.dwData != copyDataTag)
        return std::nullopt;
    if (record.cbData != 0 && !record.lpData)
        return std::nullopt;
    const char *bytes = static_cast<const char *>(record.lpData);
    const QByteArrayView raw(bytes, bytes ? qsizetype(record.cbData) : 0);
    const qsizetype zero = raw.indexOf('\0');
    const QByteArrayView text = zero < 0 ? raw : raw.first(zero);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    // The bytes must be exactly the UTF-8 text: no terminator, no embedded zero, no invalid
    // sequence and no byte-order mark the decoder would drop.
    if (decoder.hasError() || decoded.toUtf8() != raw)
        return std::nullopt;
    return decoded;
}

void InputHook::keyEvent(quint32 scanCode, bool extended, quint32 flags, bool pressed)
{
    keyboardProc(scanCode, extended, flags, pressed);
}

void InputHook::mouseEvent(quint32 message, qint32 x, qint32 y)
{
    mouseProc(message, x, y);
}
