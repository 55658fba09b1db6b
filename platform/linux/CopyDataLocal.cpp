#include "CopyDataLocal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <unistd.h>

namespace {
constexpr qsizetype headerBytes = 12;
const char *const bufferProperty = "copyDataBuffer";
const char *const busyProperty = "copyDataBusy";

QString runtimeDir()
{
    // XDG_RUNTIME_DIR is private to the user already; elsewhere the socket itself is
    // restricted to the user (UserAccessOption).
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir() && QFileInfo(xdg).isWritable())
        return xdg;
    return QDir::tempPath();
}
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
    // program in different folders, and other users, each have their own.
    QByteArray key = QFileInfo(executablePath).absoluteFilePath().toUtf8();
    key += '\0';
    key += QByteArray::number(qulonglong(::getuid()));
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24);
    return runtimeDir() + QStringLiteral("/quillon-") + QString::fromLatin1(hash)
        + QStringLiteral("-copydata");
}

bool CopyDataLocal::open(Handler newHandler)
{
    return openAt(endpointFor(QCoreApplication::applicationFilePath()), std::move(newHandler));
}

bool CopyDataLocal::openAt(const QString &endpoint, Handler newHandler)
{
    handler = std::move(newHandler);
    delete server;
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the single running instance gets here, so a socket file left behind is a dead one's.
    if (!server->listen(endpoint)) {
        QLocalServer::removeServer(endpoint);
        if (!server->listen(endpoint)) {
            delete server;
            server = nullptr;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, &CopyDataLocal::acceptConnections);
    return true;
}

QString CopyDataLocal::endpoint() const
{
    return server ? server->fullServerName() : QString();
}

void CopyDataLocal::acceptConnections()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        serve(socket);
    }
}

void CopyDataLocal::serve(QLocalSocket *socket)
{
    QPointer<QLocalSocket> guard(socket);
    QByteArray buffer = socket->property(bufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(bufferProperty, buffer);
    // The handler may run a nested event loop (a modal box); further data of this connection
    // waits in the buffer until the current frame is answered, keeping replies in order.
    if (socket->property(busyProperty).toBool())
        return;
    socket->setProperty(busyProperty, true);
    while (guard) {
        buffer = socket->property(bufferProperty).toByteArray();
        if (buffer.size() < headerBytes)
            break;
        const quint64 tag = qFromLittleEndian<quint64>(buffer.constData());
        const quint32 count = qFromLittleEndian<quint32>(buffer.constData() + 8);
        if (count > maxFrameBytes) {
            socket->setProperty(bufferProperty, QByteArray());
            socket->abort();
            break;
        }
        if (buffer.size() < headerBytes + qsizetype(count))
            break;
        const QByteArray bytes = buffer.mid(headerBytes, count);
        socket->setProperty(bufferProperty, buffer.mid(headerBytes + count));
        const CopyDataRecord record{tag, count, bytes.constData()};
        const bool consumed = handler && handler(record);
        if (!guard)
            return;
        if (socket->state() == QLocalSocket::ConnectedState) {
            socket->write(consumed ? "1" : "0", 1);
            socket->flush();
        }
        // Data that arrived during the handler is read on the next pass.
        socket->setProperty(bufferProperty,
                            socket->property(bufferProperty).toByteArray() + socket->readAll());
    }
    if (guard)
        socket->setProperty(busyProperty, false);
}
