#include "WireTrace.h"

#include <QFile>
#include <fcntl.h>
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
        if (!path.isEmpty())
            fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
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
        if (c.scrambled && hex.size() >= 2)
            hex = hex.left(2) + QByteArray(hex.size() - 2, '*');
        line += ",\"data\":\"" + hex + "\"";
    }
    if (!c.plain.isNull())
        line += ",\"plain\":\"" + c.plain.toHex() + "\"";
    if (c.timeoutMs != -2)
        line += ",\"timeout\":" + QByteArray::number(c.timeoutMs);
    line += ",\"ret\":" + QByteArray::number(c.ret) + "}\n";
    std::lock_guard lock(s.mutex);
    const ssize_t n = ::write(s.fd, line.constData(), size_t(line.size()));  // O_APPEND: one piece
    (void)n;
}

} // namespace WireTrace
