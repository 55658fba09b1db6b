#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

// A text message another process of the same user hands to the running program: an integer tag,
// a byte count and that many bytes.
struct CopyDataRecord
{
    quint64 dwData = 0;
    quint32 cbData = 0;
    const void *lpData = nullptr;
};

// Receives copy-data messages for the application. Each message is handed to the handler on the
// owner's thread, from the event loop (never inside a signal of the connection it came on); the
// handler's result (consumed or not) is answered to the sender once the handler has returned.
class CopyDataChannel
{
public:
    using Handler = std::function<bool(const CopyDataRecord &record)>;
    // Asked before each message is handed on. While it answers false, messages wait with their
    // senders, unanswered, until resume() is called and it answers true.
    using Gate = std::function<bool()>;

    virtual ~CopyDataChannel() = default;
    // False when the channel could not be opened; the program then receives no messages.
    virtual bool open(Handler handler) = 0;
    virtual void setGate(Gate gate) = 0;
    // The gate may have opened: waiting messages are handed on later, from the event loop.
    virtual void resume() = 0;
};

// The channel of this platform, owned by the caller; parent is the application object.
std::unique_ptr<CopyDataChannel> createCopyDataChannel(QObject *application);
