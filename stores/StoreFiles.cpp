#include "StoreFiles.h"
#include "AtomicFile.h"
#include "IniFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

namespace {

// Copies everything readable from `in` to `out`; false on any read or write error.
bool copyContent(QFile &in, QIODevice &out)
{
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.write(buffer, n) != n)
            return false;
    }
}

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
    const QFileInfo targetInfo(target);
    QTemporaryFile tmp(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                       + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return false;
    if (!copyContent(in, tmp) || !tmp.flush())
        return false;  // the temporary file removes itself
    const QString tmpName = tmp.fileName();
    tmp.setAutoRemove(false);
    tmp.close();
    // QFile::rename never replaces an existing file, so a target that appeared meanwhile wins.
    if (!QFile::rename(tmpName, target)) {
        QFile::remove(tmpName);
        return false;
    }
    return true;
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
