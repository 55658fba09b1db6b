#pragma once

#include "CopyDataChannel.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Copy-data messages over a local socket that only the user can reach. A sender connects and
// writes frames: tag (u64 little-endian), byte count (u32 little-endian), that many bytes. After
// the message has been handled (for a shown box: once the user closed it) the channel answers
// one byte per frame: '1' consumed, '0' not. Frames above maxFrameBytes end the connection.
class CopyDataLocal : public QObject, public CopyDataChannel
{
    Q_OBJECT
public:
    static constexpr quint32 maxFrameBytes = 1024 * 1024;

    explicit CopyDataLocal(QObject *parent = nullptr);
    ~CopyDataLocal() override;

    // Endpoint of the program at executablePath for the current user; a running program's
    // endpoint is endpointFor(QCoreApplication::applicationFilePath()).
    static QString endpointFor(const QString &executablePath);

    bool open(Handler handler) override;
    // Opens at another endpoint (tests).
    bool openAt(const QString &endpoint, Handler handler);
    QString endpoint() const;

private:
    void acceptConnections();
    void serve(QLocalSocket *socket);

    QLocalServer *server = nullptr;
    Handler handler;
};
