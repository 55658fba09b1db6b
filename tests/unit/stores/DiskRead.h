#pragma once
// Read-backs that show what is on disk: QSettings on a private copy of the file's bytes, so
// the process-wide settings cache (which may hold what this process wrote or meant to write)
// cannot answer instead of the file.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

class DiskSettings
{
public:
    explicit DiskSettings(const QString &path)
    {
        const QString copy = dir.filePath(QStringLiteral("copy.ini"));
        QFile::copy(path, copy);
        settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
    }
    QSettings *operator->() const { return settings.get(); }
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const
    {
        return settings->value(key, fallback);
    }
    bool contains(const QString &key) const { return settings->contains(key); }

private:
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
