/*
 * Writes the wire trace. A process-wide sink opens the file named by QUILLON_TRACE on first use,
 * and write() turns each Call into one JSON line appended under the sink's mutex. With no file
 * open, every call returns at once.
 */
#include "WireTrace.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <time.h>
#include <unistd.h>

namespace WireTrace {
namespace {

struct Sink {
    std::mutex mutex;
    int fd = -1;
    Sink()
    {
        const QByteArray path = qgetenv("QUILLON_TRACE");
        // When the variable is unset or empty, fd stays -1 and tracing is off for the whole
        // process.
        if (path.isEmpty())
            return;
        QString error;
        fd = openFile(path, &error);
        if (fd < 0)
            qWarning("quillon: no wire trace: %s %s", path.constData(), qPrintable(error));
    }
};

Sink &sink()
{
    static Sink *s = new Sink;  // the notification loop may trace while the process ends
    return *s;
}

QByteArray quoted(const QString &s)
{
    QByteArray out = "\"";
    for (const char c : s.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (uchar(c) < 0x20)
            out += "\\u00" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out + '"';
}

} // namespace

int openFile(const QByteArray &path, QString *error)
{
    // O_NONBLOCK: a FIFO without a reader fails at once instead of blocking the link.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int e = errno;
        *error = e == ELOOP ? QStringLiteral("is a symbolic link; give the file itself")
                            : QStringLiteral("cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(e)));
        return -1;
    }
    struct stat st;
    // fstat checks the descriptor actually opened, so the file checked is the file written,
    // whatever the path names later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("is not a regular file");
    } else if (st.st_uid != ::geteuid()) {
        *error = QStringLiteral("belongs to another user (uid %1)").arg(st.st_uid);
    } else {
        // Private also when it existed: it is about to hold recorded keystrokes.
        const int flags = ::fcntl(fd, F_GETFL);
        // fchmod is skipped when group and others already have no rights. Then O_NONBLOCK is
        // cleared so later writes block normally instead of failing when a pipe is full.
        if ((st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0) {
            if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
                return fd;
        }
        *error = QStringLiteral("cannot be set up (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    return -1;
}

bool enabled()
{
    return sink().fd >= 0;
}

void write(const Call &c)
{
    Sink &s = sink();
    if (s.fd < 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QByteArray line = "{\"t\":" + QByteArray::number(double(now.tv_sec) + now.tv_nsec / 1e9, 'f', 6);
    line += ",\"op\":\"" + QByteArray(c.op) + "\",\"dir\":\"" + QByteArray(c.dir) + "\"";
    line += ",\"path\":" + quoted(c.path);
    line += ",\"cmd\":\"" + QByteArray(c.command) + "\"";
    if (!c.data.isNull()) {
        QByteArray hex = c.data.toHex();
        // Keeps the report id's two hex digits and masks the rest, so 01a1b2 is written 01****.
        if (c.scrambled && hex.size() >= 2)
            hex = hex.left(2) + QByteArray(hex.size() - 2, '*');
        line += ",\"data\":\"" + hex + "\"";
    }
    if (!c.plain.isNull())
        line += ",\"plain\":\"" + c.plain.toHex() + "\"";
    // -2 is the default for calls without a time-out; those lines carry no timeout field.
    if (c.timeoutMs != -2)
        line += ",\"timeout\":" + QByteArray::number(c.timeoutMs);
    line += ",\"ret\":" + QByteArray::number(c.ret) + "}\n";
    std::lock_guard lock(s.mutex);
    const ssize_t n = ::write(s.fd, line.constData(), size_t(line.size()));  // O_APPEND: one piece
    (void)n;
}

} // namespace WireTrace
