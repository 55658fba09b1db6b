#pragma once

#include "CopyDataChannel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class LocalListener;
class QLocalSocket;

// Copy-data messages over a local socket that only the user can reach. A sender connects and
// writes frames: tag (u64 little-endian), byte count (u32 little-endian), that many bytes. After
// the message has been handled (for a shown box: once the user closed it) the channel answers
// one byte per frame: '1' consumed, '0' not. Frames above maxFrameBytes end the connection.
// One message is handled at a time, across all connections: the others wait in their
// connections (at most maxConnections, each holding at most one frame) until it is answered,
// and all of them wait while the gate is closed.
class CopyDataLocal : public QObject, public CopyDataChannel
{
    Q_OBJECT
public:
    static constexpr quint32 maxFrameBytes = 1024 * 1024;
    static constexpr int maxConnections = 16;

    // What the bytes waiting on a connection hold, judged from its first (up to 12) bytes and
    // how many are waiting: a whole frame (tag and count filled in), the start of one, or a
    // frame larger than maxFrameBytes.
    enum class Frame { Incomplete, Complete, TooLarge };
    static Frame frameAt(const char *head, qint64 available, quint64 &tag, quint32 &count);

    explicit CopyDataLocal(QObject *parent = nullptr);
    ~CopyDataLocal() override;

    // Endpoint of the program at executablePath for the current user; a running program's
    // endpoint is endpointFor(QCoreApplication::applicationFilePath()).
    static QString endpointFor(const QString &executablePath);

    bool open(Handler handler) override;
    void setGate(Gate gate) override { this->gate = std::move(gate); }
    void resume() override;
    // Opens at another endpoint (tests).
    bool openAt(const QString &endpoint, Handler handler);
    QString endpoint() const;

private:
    void dataArrived(QLocalSocket *socket);
    void scheduleServe();
    void serveWaiting();
    bool takeNext();  // the next whole frame into `held`; false when none has come whole

    LocalListener *server = nullptr;
    Handler handler;
    Gate gate;
    bool handling = false;                      // a message is being handled (maybe a box is open)
    bool serveQueued = false;                   // serveWaiting() is posted and has not run yet
    QList<QPointer<QLocalSocket>> waiting;      // connections with data not yet looked at
    // The next message, read from its connection and not yet handed on (the gate was closed).
    struct Held
    {
        QPointer<QLocalSocket> socket;
        quint64 tag = 0;
        QByteArray bytes;
    };
    std::optional<Held> held;
};
