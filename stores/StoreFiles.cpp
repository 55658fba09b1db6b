/*
 * Copies files for the stores with a size bound on the source, remembers the chosen modules
 * folder, and converts INI values to lists and text. Both copies read the source through Source,
 * which opens it without blocking, checks the open descriptor with fstat for a regular file within
 * the limit, and counts the bytes read so a file that grows past the limit is refused.
 * replaceWithCopy streams into an AtomicFile whose commit swaps in the target. copyIfAbsent writes
 * a mkstemp file through FileSystem, syncs it and links it under the target's name, and link fails
 * rather than replacing. Failures reach the caller only through the optional error string.
 */
#include "StoreFiles.h"
#include "AtomicFile.h"
#include "FileSystem.h"
#include "IniFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// canonicalFilePath is empty for a missing file, so both must exist; otherwise two missing paths
// would compare equal and the copy would wrongly count as done.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// A null pointer means the caller wants no reason, only the boolean result.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A source that may be copied: opened without waiting (a FIFO with no writer would block the
// open), then checked on the open file itself, so a name swapped meanwhile changes nothing.
class Source
{
public:
    // After any failure here fd is -1, so isOpen() is false and the reason is already in *error.
    Source(const QString &path, qint64 maxBytes, QString *error) : limit(maxBytes), error(error)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            setError(error, QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        struct stat st;
        // The check runs on the descriptor, not the name, so it judges the file that will actually
        // be read.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            setError(error, QStringLiteral("is not a regular file"));
            close();
        } else if (st.st_size > limit) {
            refuseSize();
        }
    }
    ~Source() { close(); }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    bool isOpen() const { return fd >= 0; }

    // Bytes read, 0 at the end, -1 on a failure or once more than the limit was read.
    qint64 read(char *buffer, qint64 size)
    {
        if (fd < 0)
            return -1;
        ssize_t n;
        do
            n = ::read(fd, buffer, size_t(size));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            setError(error, QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return -1;
        }
        // total spans every call, so growth after the fstat check is caught: with a limit of 100,
        // reads of 64 and then 40 give 104, and the second read returns -1.
        total += n;
        if (total > limit) {
            refuseSize();
            return -1;
        }
        return n;
    }

private:
    // Closing makes every later read() return -1 through the fd check, without setting a new
    // message.
    void refuseSize()
    {
        setError(error, QStringLiteral("is larger than %1 bytes").arg(limit));
        close();
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd = -1;
    qint64 limit;
    qint64 total = 0;
    QString *error;
};

} // namespace

namespace {
// A function-local static, empty until setModulesDir is called.
QString &chosenModulesDir()
{
    static QString folder;
    return folder;
}
}

QString StoreFiles::defaultModulesDir()
{
    const QString &chosen = chosenModulesDir();
    // An empty choice, including one set with setModulesDir(""), falls back to "./modules".
    return chosen.isEmpty() ? QStringLiteral("./modules") : chosen;
}

void StoreFiles::setModulesDir(const QString &folder)
{
    chosenModulesDir() = folder;
}

QString StoreFiles::globalConfigPath()
{
    return defaultModulesDir() + QStringLiteral("/setting/apConfig.bin");
}

bool StoreFiles::replaceWithCopy(const QString &source, const QString &target, qint64 maxBytes, QString *error)
{
    // Empty paths fail without any message in *error.
    if (source.isEmpty() || target.isEmpty())
        return false;
    // Identical files succeed without reading or writing anything.
    if (sameFile(source, target))
        return true;
    Source in(source, maxBytes, error);
    if (!in.isOpen())
        return false;
    // Until commit() the bytes go to a temporary file, so an early return leaves the old target as
    // it was.
    AtomicFile out(target);
    if (!out.open()) {
        setError(error, out.errorString());
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;  // the temporary file goes with `out`
        if (n == 0)
            break;
        if (!out.write(buffer, n)) {
            setError(error, out.errorString());
            return false;
        }
    }
    if (out.commit())
        return true;
    setError(error, out.errorString());
    return false;
}

bool StoreFiles::copyIfAbsent(const QString &source, const QString &target, qint64 maxBytes, QString *error)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    // This gives a clear message early; the link below still refuses a target that appears later.
    if (QFileInfo::exists(target)) {
        setError(error, QStringLiteral("%1 exists already").arg(target));
        return false;
    }
    Source in(source, maxBytes, error);
    if (!in.isOpen())
        return false;
    FileSystem &fs = FileSystem::current();
    const QFileInfo targetInfo(target);
    // A hidden temporary file in the target's own folder, so link and rename stay on one file
    // system: "/a/p1.bin" becomes "/a/.p1.bin.tmp-" plus six characters filled in by mkstemp.
    QByteArray tmp = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                                       + QStringLiteral(".tmp-XXXXXX"));
    const int fd = fs.mkstemp(tmp);
    if (fd < 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // 0 is the normal end of the file; a negative value means a read failure or a refusal.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!FileSystem::writeAll(fd, buffer, n)) {
            ok = false;
            break;
        }
    }
    // The bytes reach the disk before the name does.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp creates the file with mode 0600, so fchmod gives it the mode an ordinary create
    // would have; with umask 022 that is 0644. The umask is read by setting and restoring it.
    ok = ok && fs.fchmod(fd, 0666 & ~mask) == 0 && fs.fsync(fd) == 0;
    // close() comes first in the expression so it runs even after a failure.
    ok = fs.close(fd) == 0 && ok;
    // A second name that never replaces: a target that appeared meanwhile wins.
    const QByteArray to = QFile::encodeName(target);
    if (ok && fs.link(tmp, to) != 0) {
        ok = false;
        // The fallback is a rename, which replaces, so it goes ahead only while the target is
        // still missing.
        if (errno == EPERM || errno == EOPNOTSUPP) {  // no hard links on this file system
            ok = !QFileInfo::exists(target) && fs.rename(tmp, to) == 0;
        }
    }
    // errno is saved before unlink can overwrite it.
    const int failure = errno;
    // After a link the data stays under the target's name; after a rename the temporary name is
    // gone and this unlink just fails.
    fs.unlink(tmp);
    if (ok)
        FileSystem::syncFolderOf(to);
    else if (error && error->isEmpty())
        *error = QString::fromLocal8Bit(std::strerror(failure));
    return ok;
}

// For example, QStringList{"a","b"} gives two QString variants, while the plain string "a,b" gives
// an empty list.
QVariantList StoreFiles::toList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList items;
        const QStringList strings = value.toStringList();
        items.reserve(strings.size());
        for (const QString &s : strings)
            items.append(s);
        return items;
    }
    return {};
}

// For example, QVariantList{1, "x"} gives "1, x".
QString StoreFiles::toText(const QVariant &value, const QString &listSeparator)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(listSeparator);
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts.append(item.toString());
        return parts.join(listSeparator);
    }
    return value.toString();
}

bool StoreFiles::syncOrWarn(IniFile &file, const char *operation)
{
    if (file.sync())
        return true;
    qWarning("%s: %s was not written (%s); it keeps its previous content", operation,
             qPrintable(file.fileName()), qPrintable(file.errorString()));
    return false;
}
