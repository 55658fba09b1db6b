#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QLocalSocket;
class QSocketNotifier;

// Where the program's local sockets live and how they listen. Shared by the single-instance
// endpoint and the copy-data channel.
namespace LocalEndpoint {

// A folder only this user can reach: $XDG_RUNTIME_DIR when it is the user's own and private,
// otherwise <temp>/quillon-<uid>, created 0700; when that is not a private folder of this user
// (another user made it first, to put sockets and lock files there), quillon/ in the user's cache
// folder, else in the data folder, created 0700. Empty, with one warning, when none of them is.
QString privateFolder();

} // namespace LocalEndpoint

// A listening Unix stream socket that stays open whatever accept() reports (descriptor
// exhaustion included) and keeps at most maxConnections connections: one more is accepted and
// closed at once, so a client learns of it instead of waiting in the backlog.
class LocalListener : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultMaxConnections = 32;

    explicit LocalListener(QObject *parent = nullptr);
    ~LocalListener() override;

    // Listens at path, user-only. A file there that nobody answers at is a dead program's and is
    // replaced; a live socket (or a directory) makes listen fail. Meant for a private folder.
    bool listen(const QString &path);
    void close();
    bool isListening() const { return fd >= 0; }
    QString path() const { return socketPath; }

    void setMaxConnections(int count) { maxConnections = count; }
    int connectionCount() const { return int(connections.size()); }

signals:
    // A new connection; the socket is a child of the listener and deletes itself once
    // disconnected.
    void newConnection(QLocalSocket *socket);

private:
    void acceptPending();

    int fd = -1;
    int reserveFd = -1;  // given up to accept (and drop) a connection when descriptors run out
    QString socketPath;
    QSocketNotifier *notifier = nullptr;
    QTimer resume;  // after a failed accept the listener rests a moment instead of spinning
    bool acceptFailing = false;  // warned once per run of failures
    int maxConnections = defaultMaxConnections;
    QSet<QLocalSocket *> connections;
};
