#pragma once
// A private copy of the shipped modules/ tree in a temporary folder that becomes the working
// directory, as the program's own folder is at run time.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class ModulesFixture
{
public:
    ModulesFixture() : previous(QDir::currentPath())
    {
        const QString source = QStringLiteral(QUILLON_SHIPPED_MODULES);
        QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = tmp.filePath(QStringLiteral("modules/") + QDir(source).relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
        }
        QDir().mkpath(tmp.filePath(QStringLiteral("modules/macro")));
        QDir::setCurrent(tmp.path());
    }
    ~ModulesFixture() { QDir::setCurrent(previous); }

    bool ready() const { return QFile::exists(QStringLiteral("modules/setting/apConfig.bin")); }

    // Changes a key of a file through another settings object, synced before the controller
    // opens the file.
    static void set(const QString &file, const QString &key, const QVariant &value)
    {
        QSettings s(QStringLiteral("modules/setting/") + file, QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
    }

    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir tmp;

private:
    QString previous;
};
