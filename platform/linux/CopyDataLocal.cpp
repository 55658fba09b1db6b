#include "CopyDataLocal.h"

#include "LocalEndpoint.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtEndian>

#include <unistd.h>

namespace {
constexpr qsizetype headerBytes = 12;
} // namespace

std::unique_ptr<CopyDataChannel> createCopyDataChannel(QObject *application)
{
    return std::make_unique<CopyDataLocal>(application);
}

CopyDataLocal::CopyDataLocal(QObject *parent)
    : QObject(parent)
{
}

CopyDataLocal::~CopyDataLocal()
{
    if (server)
        server->close();
}

QString CopyDataLocal::endpointFor(const QString &executablePath)
{
    // Named like the single-instance endpoint (executable path and user), so copies of the
    // program in different folders, and other users, each have their own; only in a folder of
    // this user's, where nobody else can take the name first.
    const QString folder = LocalEndpoint::privateFolder();
    if (folder.isEmpty())
        return {};
    QByteArray key = QFileInfo(executablePath).absoluteFilePath().toUtf8();
    key += '\0';
    key += QByteArray::number(qulonglong(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return folder + QStringLiteral("/quillon-") + QString::fromLatin1(hash) + QStringLiteral("-copydata");
}

bool CopyDataLocal::open(Handler newHandler)
{
    return openAt(endpointFor(QCoreApplication::applicationFilePath()), std::move(newHandler));
}

bool CopyDataLocal::openAt(const QString &endpoint, Handler newHandler)
{
    handler = std::move(newHandler);
    delete server;
    server = nullptr;
    if (endpoint.isEmpty())
        return false;
    server = new LocalListener(this);
    server->setMaxConnections(maxConnections);
    // Only the single running instance gets here, so a socket file nobody answers at is a dead
    // one's and is replaced.
    if (!server->listen(endpoint)) {
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &LocalListener::newConnection, this, [this](QLocalSocket *socket) {
        // What one connection may have pending: one whole frame.
        socket->setReadBufferSize(headerBytes + maxFrameBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { dataArrived(socket); });
        dataArrived(socket);
    });
    return true;
}

QString CopyDataLocal::endpoint() const
{
    return server ? server->path() : QString();
}

CopyDataLocal::Frame CopyDataLocal::frameAt(const char *head, qint64 available, quint64 &tag,
                                            quint32 &count)
{
    if (available < headerBytes)
        return Frame::Incomplete;
    tag = qFromLittleEndian<quint64>(head);
    count = qFromLittleEndian<quint32>(head + 8);
    if (count > maxFrameBytes)
        return Frame::TooLarge;
    return available < headerBytes + qint64(count) ? Frame::Incomplete : Frame::Complete;
}

void CopyDataLocal::dataArrived(QLocalSocket *socket)
{
    if (!waiting.contains(socket))
        waiting.append(socket);
    scheduleServe();
}

void CopyDataLocal::resume()
{
    if (held || !waiting.isEmpty())
        scheduleServe();
}

void CopyDataLocal::scheduleServe()
{
    // Served from the event loop, never inside the socket's readyRead: the handler may run a
    // nested loop (a modal box) in which the sender leaves and its socket is deleted, and the
    // socket's signal code must not be on the stack below it then.
    if (serveQueued)
        return;
    serveQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        serveQueued = false;
        serveWaiting();
    }, Qt::QueuedConnection);
}

void CopyDataLocal::serveWaiting()
{
    // The handler may run a nested event loop (a modal box) in which more data arrives; it waits
    // in its connection and is served here, after the current message, one box at a time.
    if (handling)
        return;
    handling = true;
    while (held || takeNext()) {
        // Not now (the program is in the middle of something): the message taken stays here,
        // shown later even if its sender leaves meanwhile; the others stay with their senders.
        if (gate && !gate())
            break;
        const Held message = std::move(*held);
        held.reset();
        const CopyDataRecord record{message.tag, quint32(message.bytes.size()), message.bytes.constData()};
        const bool consumed = handler && handler(record);
        if (message.socket && message.socket->state() == QLocalSocket::ConnectedState) {
            message.socket->write(consumed ? "1" : "0", 1);
            message.socket->flush();
        }
    }
    handling = false;
}

bool CopyDataLocal::takeNext()
{
    while (!waiting.isEmpty()) {
        const QPointer<QLocalSocket> socket = waiting.first();
        if (!socket || socket->bytesAvailable() < headerBytes) {
            waiting.removeFirst();  // the next readyRead brings it back
            continue;
        }
        char header[headerBytes];
        socket->peek(header, headerBytes);
        quint64 tag = 0;
        quint32 count = 0;
        const Frame frame = frameAt(header, socket->bytesAvailable(), tag, count);
        if (frame != Frame::Complete) {
            waiting.removeFirst();
            if (frame == Frame::TooLarge)
                socket->abort();
            continue;
        }
        socket->skip(headerBytes);
        // The connection stays first in line: it may hold the next frame already.
        held = Held{socket, tag, socket->read(count)};
        return true;
    }
    return false;
}
