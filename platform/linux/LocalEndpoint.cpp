#include "LocalEndpoint.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr int resumeAfterMs = 100;

// A folder of ours that nobody else may enter: a real directory (no symbolic link), owned by
// this user, without group or other permissions.
bool isPrivateFolder(const QByteArray &path, bool tighten)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return tighten && ::chmod(path.constData(), 0700) == 0;
}

bool fillAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof addr.sun_path)
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// Somebody accepts connections at path.
bool answered(const sockaddr_un &addr)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool ok = ::connect(probe, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::close(probe);
    return ok;
}

} // namespace

namespace {

// Room a socket name needs after its folder: "/quillon-" + 24 hex digits + "-copydata".
constexpr int socketNameBytes = 48;

bool roomForSockets(const QByteArray &folder)
{
    return size_t(folder.size() + socketNameBytes) < sizeof(sockaddr_un::sun_path);
}

// <base>/quillon in one of the user's own folders, made 0700. The folders above it are the
// user's (a home folder, ~/.cache); each step is checked to be a real folder of this user's.
QByteArray userFolder(const char *variable, const char *homeFallback)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QLatin1String(homeFallback);
    const QByteArray top = QFile::encodeName(base);
    if (::mkdir(top.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st;
    if (::lstat(top.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 022) != 0)
        return {};
    const QByteArray folder = top + "/quillon";
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return folder;
}

} // namespace

QString LocalEndpoint::privateFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg, false) && roomForSockets(xdg))
        return QFile::decodeName(xdg);

    // The shared temporary folder: a folder of our own in it, made before anyone else can.
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/quillon-")
                                                + QString::number(::getuid()));
    if ((::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(folder, true)
        && roomForSockets(folder))
        return QFile::decodeName(folder);

    // Someone else took that name (or the temporary folder is unusable): a folder in the user's
    // own cache or data folder, which nobody else can enter.
    for (const auto &[variable, fallback] : {std::pair{"XDG_CACHE_HOME", "/.cache"},
                                             std::pair{"XDG_DATA_HOME", "/.local/share"}}) {
        const QByteArray own = userFolder(variable, fallback);
        if (!own.isEmpty() && isPrivateFolder(own, true) && roomForSockets(own)) {
            qInfo("%s is not a private folder of this user; local endpoints are in %s", folder.constData(),
                  own.constData());
            return QFile::decodeName(own);
        }
    }
    qWarning("%s is not a private folder of this user, and no folder of the user's own can be made "
             "for them; no local endpoints (single instance, copy-data messages)", folder.constData());
    return {};
}

LocalListener::LocalListener(QObject *parent) : QObject(parent)
{
    resume.setSingleShot(true);
    resume.setInterval(resumeAfterMs);
    connect(&resume, &QTimer::timeout, this, [this] {
        if (notifier)
            notifier->setEnabled(true);
        acceptPending();
    });
}

LocalListener::~LocalListener()
{
    close();
}

bool LocalListener::listen(const QString &path)
{
    close();
    sockaddr_un addr;
    if (!fillAddress(path, addr))
        return false;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return false;
    bool bound = ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    if (!bound && errno == EADDRINUSE) {
        struct stat st;
        // The folder is private: whatever file is there is a dead instance's (a directory is not).
        if (::lstat(addr.sun_path, &st) == 0 && !S_ISDIR(st.st_mode) && !answered(addr)) {
            ::unlink(addr.sun_path);
            bound = ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        }
    }
    if (!bound || ::chmod(addr.sun_path, 0600) != 0 || ::listen(s, SOMAXCONN) != 0) {
        if (bound)
            ::unlink(addr.sun_path);
        ::close(s);
        return false;
    }
    fd = s;
    socketPath = path;
    reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    return true;
}

void LocalListener::close()
{
    resume.stop();
    delete notifier;
    notifier = nullptr;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(socketPath).constData());
    }
    fd = -1;
    if (reserveFd >= 0)
        ::close(reserveFd);
    reserveFd = -1;
    socketPath.clear();
}

void LocalListener::acceptPending()
{
    while (fd >= 0) {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors (or another failure): drop one waiting client through the
            // reserve descriptor so it is not left hanging, and rest before trying again. The
            // listener itself stays.
            if ((errno == EMFILE || errno == ENFILE) && reserveFd >= 0) {
                ::close(reserveFd);
                const int dropped = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (dropped >= 0)
                    ::close(dropped);
                reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            }
            if (!acceptFailing)
                qWarning("%s: accept failed (%s); retrying", qPrintable(socketPath), std::strerror(errno));
            acceptFailing = true;
            notifier->setEnabled(false);
            resume.start();
            return;
        }
        acceptFailing = false;
        if (connections.size() >= maxConnections) {
            ::close(client);
            continue;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(client, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(client);
            delete socket;
            continue;
        }
        connections.insert(socket);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            connections.remove(socket);
            socket->deleteLater();
        });
        emit newConnection(socket);
    }
}
