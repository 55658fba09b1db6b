#pragma once
#include <QByteArray>
#include <sys/types.h>

// Every call by which the stores and the data folder change files on disk goes through one
// FileSystem: creating and writing a file, making a folder, syncing a file or a folder,
// renaming, linking and removing. The default passes each call to the system; tests put a recorder or a failing one
// in its place to see or break exactly these calls. Calls answer like the system calls they
// stand for: -1 with errno set on failure.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    virtual int open(const QByteArray &path, int flags, mode_t mode = 0);
    virtual int mkstemp(QByteArray &pathTemplate);  // the template's XXXXXX are replaced
    virtual ssize_t write(int fd, const char *data, size_t size);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const QByteArray &from, const QByteArray &to);
    virtual int link(const QByteArray &from, const QByteArray &to);
    virtual int unlink(const QByteArray &path);
    virtual int mkdir(const QByteArray &path, mode_t mode);

    // The one in use, and the way to put another in place (nullptr: the system's again).
    static FileSystem &current();
    static void install(FileSystem *fs);

    // Shared steps, built on the calls above.
    // Syncs the folder that holds `path` so that a rename or link in it reaches the disk.
    static bool syncFolderOf(const QByteArray &path);
    // Makes `path` and every missing folder above it (as mkdir -p). Each folder made is
    // synced into its parent at once, so that a crash cannot take away a folder whose files
    // were already synced. True when `path` is a folder afterwards.
    static bool makeFolders(const QByteArray &path, mode_t mode = 0777);
    // Writes all of `data`; false (errno set) on any failure or short write.
    static bool writeAll(int fd, const char *data, qint64 size);
};
