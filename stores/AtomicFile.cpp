#include "AtomicFile.h"
#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Leftovers of writers that were killed between creating and renaming their temporary file.
void removeStaleTemporaries(const QFileInfo &target)
{
    QDir dir(target.absolutePath());
    const QStringList stale = dir.entryList({QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-??????")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : stale)
        FileSystem::current().unlink(QFile::encodeName(dir.filePath(name)));
}

// A settings file kept as a symbolic link (into a synced folder, say) stays one: the file it
// points to is the one replaced. Relative links count from the link's folder.
QString followLinks(const QString &path)
{
    QByteArray name = QFile::encodeName(path);
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(name.constData(), buffer, sizeof buffer);
        if (n <= 0 || n == ssize_t(sizeof buffer))
            break;
        QByteArray next(buffer, n);
        if (!next.startsWith('/')) {
            const qsizetype slash = name.lastIndexOf('/');
            next.prepend(slash < 0 ? QByteArray() : name.left(slash + 1));
        }
        name = next;
    }
    return QFile::decodeName(name);
}

qint64 mtimeNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

AtomicFile::AtomicFile(const QString &target) : target(followLinks(target)) {}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail(const QString &what)
{
    error = what;
    discard();
    return false;
}

bool AtomicFile::open()
{
    discard();
    error.clear();
    const QFileInfo info(target);
    if (target.isEmpty() || info.isDir())
        return fail(QStringLiteral("not a file name"));
    removeStaleTemporaries(info);
    QByteArray name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                        + QStringLiteral(".tmp-XXXXXX"));
    fd = FileSystem::current().mkstemp(name);
    if (fd < 0)
        return fail(QStringLiteral("cannot create a temporary file: ") + systemError(errno));
    tmpName = QFile::decodeName(name);
    return true;
}

bool AtomicFile::write(const char *data, qint64 size)
{
    if (fd < 0)
        return false;
    if (!FileSystem::writeAll(fd, data, size))
        return fail(QStringLiteral("write failed: ") + systemError(errno));
    return true;
}

bool AtomicFile::commit()
{
    if (fd < 0)
        return false;
    FileSystem &fs = FileSystem::current();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool existed = ::stat(targetName.constData(), &old) == 0;
    // The new file keeps the old one's permissions; a new file gets the usual ones.
    mode_t mode = 0;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (fs.fchmod(fd, mode) != 0)
        return fail(QStringLiteral("cannot set permissions: ") + systemError(errno));
    // Readers that cache a file by size and modification time (QSettings does) must see a
    // replacement as a change even when both match to the millisecond.
    struct stat now {};
    if (existed && ::fstat(fd, &now) == 0 && mtimeNs(now) / 1000000 == mtimeNs(old) / 1000000) {
        const qint64 bumped = (mtimeNs(old) / 1000000 + 1) * 1000000;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(bumped / 1000000000), long(bumped % 1000000000)}};
        ::futimens(fd, times);
    }
    // The bytes reach the disk before the name does: a crash after the rename must not find
    // an empty or partial file under it.
    if (fs.fsync(fd) != 0)
        return fail(QStringLiteral("cannot sync: ") + systemError(errno));
    const int closing = fd;
    fd = -1;
    const QByteArray tmp = QFile::encodeName(tmpName);
    if (fs.close(closing) != 0) {
        const int err = errno;
        fs.unlink(tmp);
        tmpName.clear();
        error = QStringLiteral("close failed: ") + systemError(err);
        return false;
    }
    if (fs.rename(tmp, targetName) != 0) {
        const int err = errno;
        fs.unlink(tmp);
        tmpName.clear();
        error = QStringLiteral("cannot replace the file: ") + systemError(err);
        return false;
    }
    tmpName.clear();
    // The rename itself reaches the disk with the folder.
    FileSystem::syncFolderOf(targetName);
    return true;
}

void AtomicFile::discard()
{
    if (fd >= 0) {
        FileSystem::current().close(fd);
        fd = -1;
    }
    if (!tmpName.isEmpty()) {
        FileSystem::current().unlink(QFile::encodeName(tmpName));
        tmpName.clear();
    }
}

bool AtomicFile::replace(const QString &target, const QByteArray &content, QString *errorString)
{
    AtomicFile file(target);
    const bool ok = file.open() && file.write(content) && file.commit();
    if (!ok && errorString)
        *errorString = file.errorString();
    return ok;
}
