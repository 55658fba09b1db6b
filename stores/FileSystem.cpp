/*
 * Puts the POSIX calls used to write files behind one FileSystem object that can be swapped.
 * current() returns the installed object, or the plain system-call instance when none is
 * installed. The static helpers all go through current(), so an installed substitute sees their
 * calls too: syncFolderOf opens and fsyncs a path's folder, makeFolders creates missing parents
 * first, and writeAll loops until every byte is written.
 */
#include "FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileSystem systemCalls;
std::atomic<FileSystem *> installed{nullptr};

} // namespace

int FileSystem::open(const QByteArray &path, int flags, mode_t mode)
{
    int fd;
    // Interrupted opens are retried. O_CLOEXEC keeps the descriptor out of programs started later.
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int FileSystem::mkstemp(QByteArray &pathTemplate)
{
    return ::mkostemp(pathTemplate.data(), O_CLOEXEC);
}

ssize_t FileSystem::write(int fd, const char *data, size_t size)
{
    return ::write(fd, data, size);
}

int FileSystem::fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int FileSystem::fsync(int fd)
{
    return ::fsync(fd);
}

int FileSystem::close(int fd)
{
    return ::close(fd);
}

int FileSystem::rename(const QByteArray &from, const QByteArray &to)
{
    return std::rename(from.constData(), to.constData());
}

int FileSystem::link(const QByteArray &from, const QByteArray &to)
{
    return ::link(from.constData(), to.constData());
}

int FileSystem::unlink(const QByteArray &path)
{
    return ::unlink(path.constData());
}

int FileSystem::mkdir(const QByteArray &path, mode_t mode)
{
    return ::mkdir(path.constData(), mode);
}

FileSystem &FileSystem::current()
{
    FileSystem *fs = installed.load();
    return fs ? *fs : systemCalls;
}

void FileSystem::install(FileSystem *fs)
{
    installed.store(fs);
}

bool FileSystem::syncFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // For example "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    FileSystem &fs = current();
    const int fd = fs.open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool synced = fs.fsync(fd) == 0;
    fs.close(fd);
    return synced;
}

bool FileSystem::makeFolders(const QByteArray &path, mode_t mode)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    QByteArray parent = path;
    // Trailing slashes are dropped first, so "/x/y/" yields the parent "/x" rather than "/x/y".
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf('/');
    const QByteArray folder = parent;
    parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : parent.left(slash);
    if (!makeFolders(parent, mode))
        return false;
    if (current().mkdir(folder, mode) != 0)
        return errno == EEXIST && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    // Syncing the parent makes the new entry itself durable.
    return syncFolderOf(folder);
}

bool FileSystem::writeAll(int fd, const char *data, qint64 size)
{
    FileSystem &fs = current();
    while (size > 0) {
        const ssize_t n = fs.write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes no bytes would otherwise loop forever, so it is reported as a
            // full disk.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
