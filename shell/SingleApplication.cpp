/*
 * The constructor derives a per-user, per-executable socket path and probes it under a lock file.
 * It then either marks another instance as running or starts listening there. A later instance's
 * sendMessage writes one length-prefixed frame and waits for a one-byte acknowledgement;
 * acceptConnection gathers the frame per connection, emits messageReceived and then sends that
 * byte.
 */
#include "SingleApplication.h"

#include "LocalEndpoint.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include <unistd.h>

namespace {
// Frame on the wire: quint32 big-endian byte count, then the UTF-8 text; the receiver answers
// with one byte once it has emitted the message.
constexpr quint32 maxMessageBytes = 64 * 1024;
constexpr char ackByte = 'A';
}

QString SingleApplication::endpointFor(const QString &executablePath)
{
    // The key is the absolute path, a NUL, then the user id, for example "/opt/q/quillon", NUL,
    // "1000". The first 24 hex digits of its SHA-256 name the socket.
    const QString absolute = QFileInfo(executablePath).absoluteFilePath();
    QByteArray key = absolute.toUtf8();
    key += '\0';
    key += QByteArray::number(qulonglong(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    // Only in a folder of this user's: elsewhere another user could take the name first.
    const QString folder = LocalEndpoint::privateFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/quillon-") + QString::fromLatin1(hash);
}

SingleApplication::SingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    endpoint = endpointFor(QCoreApplication::applicationFilePath());
    if (endpoint.isEmpty()) {
        problem = QStringLiteral("no private folder of this user for the single-instance socket");
        return;
    }

    // The lock makes "is someone listening? if not, listen" one step for simultaneous starts.
    QLockFile lock(endpoint + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    // Held until the constructor returns, so the probe and listen below happen as one step. After
    // waiting up to 5 s the start goes on either way.
    lock.tryLock(5000);

    QLocalSocket probe;
    probe.connectToServer(endpoint);
    // A connection means another instance listens; this one only sends to it.
    if (probe.waitForConnected(1000)) {
        running = true;
        probe.abort();
        return;
    }

    // Nobody answered, so a socket file left there belongs to a dead instance: listen replaces it.
    server = new LocalListener(this);
    if (!server->listen(endpoint))
        problem = QStringLiteral("cannot listen at %1").arg(endpoint);
    connect(server, &LocalListener::newConnection, this, &SingleApplication::acceptConnection);
}

bool SingleApplication::isListening() const
{
    return server && server->isListening();
}

SingleApplication::~SingleApplication()
{
    if (server)
        server->close();
}

void SingleApplication::acceptConnection(QLocalSocket *socket)
{
    // Caps buffered input at one header plus the largest allowed message.
    socket->setReadBufferSize(4 + maxMessageBytes);
    // One buffer per connection, shared by the lambda, so bytes gather across several readyRead
    // calls.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() < 4)
            return;
        QDataStream header(*buffer);
        quint32 length = 0;
        // QDataStream reads big-endian by default, matching the writer in sendMessage.
        header >> length;
        if (length > maxMessageBytes) {
            socket->abort();
            return;
        }
        // Waits for the whole frame: "show" arrives as 00 00 00 04 and four bytes, eight in all.
        if (quint32(buffer->size()) < 4 + length)
            return;
        const QString message = QString::fromUtf8(buffer->mid(4, int(length)));
        buffer->clear();
        // A receiver of messageReceived may destroy the socket; then no acknowledgement is
        // written.
        QPointer<QLocalSocket> guard(socket);
        emit messageReceived(message);
        if (guard) {
            guard->write(&ackByte, 1);
            guard->flush();
            guard->disconnectFromServer();
        }
    });
}

bool SingleApplication::sendMessage(const QString &message, int timeout)
{
    if (!running)
        return false;
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    if (!socket.waitForConnected(timeout))
        return false;
    const QByteArray text = message.toUtf8();
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(text.size());
    frame += text;
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeout))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeout))
            return false;
    }
    return socket.read(1) == QByteArray(1, ackByte);
}
