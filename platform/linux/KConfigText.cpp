#include "KConfigText.h"
#include "AtomicFile.h"
#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace {
bool isHeader(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

QString keyOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}
} // namespace

KConfigText::KConfigText(const QString &text)
{
    if (!text.isEmpty()) {
        lines = text.split(QLatin1Char('\n'));
        if (lines.last().isEmpty())
            lines.removeLast();
    }
}

QStringList KConfigText::groupHeaders() const
{
    QStringList headers;
    for (const QString &line : lines) {
        if (isHeader(line))
            headers << line.trimmed();
    }
    return headers;
}

int KConfigText::headerLine(const QString &header) const
{
    for (int i = 0; i < lines.size(); ++i) {
        if (isHeader(lines[i]) && lines[i].trimmed() == header)
            return i;
    }
    return -1;
}

int KConfigText::groupEnd(int header) const
{
    int end = header + 1;
    while (end < lines.size() && !isHeader(lines[end]))
        ++end;
    return end;
}

bool KConfigText::hasKey(const QString &header, const QString &key) const
{
    const int h = headerLine(header);
    if (h < 0)
        return false;
    for (int i = h + 1, end = groupEnd(h); i < end; ++i) {
        if (keyOf(lines[i]) == key)
            return true;
    }
    return false;
}

void KConfigText::set(const QString &header, const QString &key, const QString &value)
{
    const QString entry = key + QLatin1Char('=') + value;
    int h = headerLine(header);
    if (h < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << header << entry;
        return;
    }
    const int end = groupEnd(h);
    int last = h;  // the group's last non-blank line: new keys go right after it
    for (int i = h + 1; i < end; ++i) {
        if (keyOf(lines[i]) == key) {
            lines[i] = entry;
            return;
        }
        if (!lines[i].trimmed().isEmpty())
            last = i;
    }
    lines.insert(last + 1, entry);
}

QString KConfigText::text() const
{
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool KConfigText::read(const QString &path, KConfigText *config)
{
    QFile file(path);
    if (!file.exists()) {
        *config = KConfigText();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    *config = KConfigText(QString::fromUtf8(data));
    return true;
}

bool KConfigText::write(const QString &path) const
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    if (!FileSystem::makeFolders(QFile::encodeName(QFileInfo(target).absolutePath())))
        return false;
    // A temporary beside the file, every write and the flush checked, synced, renamed over
    // it and the folder synced: the desktop never finds the file half-written.
    return AtomicFile::replace(target, text().toUtf8());
}
