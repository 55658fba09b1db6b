#include "StoreFiles.h"
#include "AtomicFile.h"
#include "FileSystem.h"
#include "IniFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <sys/stat.h>

namespace {

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

} // namespace

QString StoreFiles::defaultModulesDir()
{
    return QStringLiteral("./modules");
}

bool StoreFiles::replaceWithCopy(const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    if (sameFile(source, target))
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    AtomicFile out(target);
    if (!out.open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;  // the temporary file goes with `out`
        if (n == 0)
            break;
        if (!out.write(buffer, n))
            return false;
    }
    return out.commit();
}

bool StoreFiles::copyIfAbsent(const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty() || QFileInfo::exists(target))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    FileSystem &fs = FileSystem::current();
    const QFileInfo targetInfo(target);
    QByteArray tmp = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                                       + QStringLiteral(".tmp-XXXXXX"));
    const int fd = fs.mkstemp(tmp);
    if (fd < 0)
        return false;
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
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
    ok = ok && fs.fchmod(fd, 0666 & ~mask) == 0 && fs.fsync(fd) == 0;
    ok = fs.close(fd) == 0 && ok;
    // A second name that never replaces: a target that appeared meanwhile wins.
    const QByteArray to = QFile::encodeName(target);
    if (ok && fs.link(tmp, to) != 0) {
        ok = false;
        if (errno == EPERM || errno == EOPNOTSUPP) {  // no hard links on this file system
            ok = !QFileInfo::exists(target) && fs.rename(tmp, to) == 0;
        }
    }
    fs.unlink(tmp);
    if (ok)
        FileSystem::syncFolderOf(to);
    return ok;
}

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
