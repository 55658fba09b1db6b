#include "DataFolder.h"
#include "StoreFiles.h"
#include "FileSystem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifndef QUILLON_INSTALLED_MODULES
#define QUILLON_INSTALLED_MODULES "../share/quillon/modules"
#endif

namespace {

const QString modules = QStringLiteral("modules");

QString reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies one file so that it is either complete under its name or not there at all: a start
// that is interrupted leaves at most a ".part" file, which the next start writes again. The
// bytes are synced before the rename, and the folder after it.
bool copyFile(const QString &from, const QString &to, QString *problem)
{
    const QString part = to + QStringLiteral(".part");
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *problem = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    FileSystem &fs = FileSystem::current();
    const QByteArray partName = QFile::encodeName(part);
    const int fd = fs.open(partName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        *problem = QStringLiteral("cannot write %1: %2").arg(part, reason());
        return false;
    }
    bool written = FileSystem::writeAll(fd, data.constData(), data.size()) && fs.fsync(fd) == 0;
    const QString writeError = reason();
    written = fs.close(fd) == 0 && written;
    if (!written) {
        *problem = QStringLiteral("cannot write %1: %2").arg(part, writeError);
        fs.unlink(partName);
        return false;
    }
    if (fs.rename(partName, QFile::encodeName(to)) != 0) {
        *problem = QStringLiteral("cannot write %1: %2").arg(to, reason());
        fs.unlink(partName);
        return false;
    }
    FileSystem::syncFolderOf(QFile::encodeName(to));
    return true;
}

// Makes the folder and those above it through the file-system seam, each synced into its
// parent, so that the files copied into it cannot vanish with it at a crash.
bool makeFolder(const QString &path)
{
    return FileSystem::makeFolders(QFile::encodeName(path));
}

// Files that belong to the program, not to the user: the language files, the desktop scripts
// and the images. The user's copy of one is brought up to the installed one at every start, so
// a newer package's texts and focus script are the ones in use.
bool programOwned(const QString &relative)
{
    return relative.startsWith(QLatin1String("/i18n/")) || relative.startsWith(QLatin1String("/desktop/"))
           || relative.startsWith(QLatin1String("/img/"));
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    return fa.readAll() == fb.readAll();
}

// Adds to target what source has and target lacks, and refreshes the program's own files
// where they differ. Stops at the first failure.
bool complete(const QString &source, const QString &target, QString *problem)
{
    if (!makeFolder(target)) {
        *problem = QStringLiteral("cannot create %1: %2").arg(target, reason());
        return false;
    }
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = target + from.mid(source.size());
        const QFileInfo has(to);
        if (it.fileInfo().isDir()) {
            if (has.exists() && !has.isDir()) {
                *problem = QStringLiteral("%1 is not a folder").arg(to);
                return false;
            }
            if (!makeFolder(to)) {
                *problem = QStringLiteral("cannot create %1: %2").arg(to, reason());
                return false;
            }
        } else if ((!has.exists() && !has.isSymLink())
                   || (programOwned(from.mid(source.size())) && has.isFile() && !has.isSymLink() && !sameBytes(from, to))) {
            const QString parent = has.absolutePath();
            if (!makeFolder(parent)) {
                *problem = QStringLiteral("cannot create %1: %2").arg(parent, reason());
                return false;
            }
            if (!copyFile(from, to, problem))
                return false;
        }
    }
    return true;
}

bool writableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

} // namespace

namespace DataFolder {

Choice choose(const QString &programFolder, const QString &installedModules, const QString &userFolder)
{
    const QString beside = programFolder + QLatin1Char('/') + modules;
    if (writableFolder(beside))
        return {programFolder, QString()};
    const QString source = QFileInfo(beside).isDir() ? beside : QDir::cleanPath(installedModules);
    if (!QFileInfo(source).isDir())
        return {programFolder, QString()};  // no data anywhere: as good as any

    QString problem;
    const QFileInfo user(userFolder);
    const bool fresh = !QFileInfo::exists(userFolder + QLatin1Char('/') + modules);
    if (user.exists() && !user.isDir())
        problem = QStringLiteral("%1 is not a folder").arg(userFolder);
    else if (complete(source, userFolder + QLatin1Char('/') + modules, &problem))
        return {userFolder, QString(), fresh};

    // The user's settings stay in use if there are any; otherwise run on the installed data,
    // which this run cannot change.
    const QString fallback = QFileInfo(source).absolutePath();
    const bool userHasSettings = QFileInfo(userFolder + QStringLiteral("/modules/setting/apConfig.bin")).isFile();
    const QString folder = userHasSettings ? userFolder : fallback;
    return {folder, QStringLiteral("quillon: %1; working in %2%3")
                        .arg(problem, folder,
                             userHasSettings ? QString() : QStringLiteral(", settings will not be kept"))};
}

QString enter(bool *firstRun)
{
    const QString program = QCoreApplication::applicationDirPath();
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const Choice choice = choose(program, program + QStringLiteral("/" QUILLON_INSTALLED_MODULES),
                                 dataHome + QStringLiteral("/quillon"));
    if (!choice.problem.isEmpty())
        qWarning().noquote() << choice.problem;
    if (firstRun)
        *firstRun = choice.firstRun;
    QDir::setCurrent(choice.folder);
    StoreFiles::setModulesDir(QDir(choice.folder).absoluteFilePath(QStringLiteral("modules")));
    return choice.folder;
}

} // namespace DataFolder
