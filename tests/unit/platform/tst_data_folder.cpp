// Choosing the working folder: beside the program when its modules/ is writable, otherwise the
// per-user copy, completed from the installed modules/ without touching what the user has.
#include "DataFolder.h"
#include "FileSystem.h"

#include <QTemporaryDir>
#include <QtTest>

// Each test builds a fake tree in a fresh temporary folder: usr/bin for the program,
// usr/share/quillon/modules for the installed data and home/ for the per-user copy.
class TestDataFolder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writableModulesBesideTheProgram();
    void firstStartCopiesThenLaterStartsOnlyAdd();
    void programFilesFollowTheInstalledOnes();
    void interruptedCopyIsCompleted();
    void userFolderIsAFile();
    void homeCannotBeWritten();
    void brokenAdditionKeepsTheUsersSettings();
    void failedCopyIsNeverPutInPlace_data();
    void failedCopyIsNeverPutInPlace();

private:
    // Every path a test names is relative to the temporary folder, so tests never touch real
    // files.
    QString path(const QString &rel) const { return tmp->filePath(rel); }
    // Creates missing parent folders first; a failing QVERIFY only returns from this helper, but
    // the failure is still recorded against the running test.
    void put(const QString &rel, const QByteArray &data)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(rel)).absolutePath()));
        QFile f(path(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Returns "<missing>" for a file that cannot be opened, so a comparison against expected
    // content fails readably instead of matching an empty file.
    QByteArray get(const QString &rel) const
    {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The installed modules path goes through usr/bin/.., so choose is given a path that is not
    // normalised; the user folder defaults to home/quillon and a test may pass another.
    DataFolder::Choice choose(const QString &user = QStringLiteral("home/quillon"))
    {
        return DataFolder::choose(path("usr/bin"), path("usr/bin/../share/quillon/modules"), path(user));
    }

    std::unique_ptr<QTemporaryDir> tmp;
};

void TestDataFolder::init()
{
    // init runs before each test; replacing the pointer deletes the previous temporary folder, so
    // no test sees another's files.
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(path("usr/bin")));
    QVERIFY(QDir().mkpath(path("home")));
    // The installed modules hold settings, a language file and an empty macro folder, which the
    // copy must reproduce as a folder.
    put("usr/share/quillon/modules/setting/apConfig.bin", "[common]\nname=factory\n");
    put("usr/share/quillon/modules/setting/p1.bin", "factory p1");
    put("usr/share/quillon/modules/i18n/English.ini", "en");
    QVERIFY(QDir().mkpath(path("usr/share/quillon/modules/macro")));
}

void TestDataFolder::writableModulesBesideTheProgram()
{
    put("usr/bin/modules/setting/apConfig.bin", "mine");
    // With writable modules beside the program that folder is used, and the per-user folder is not
    // even created.
    const auto c = choose();
    QCOMPARE(c.folder, path("usr/bin"));
    QCOMPARE(c.problem, QString());
    QVERIFY(!QFileInfo::exists(path("home/quillon")));
}

void TestDataFolder::firstStartCopiesThenLaterStartsOnlyAdd()
{
    // On first start the whole installed modules tree is copied, empty folders included.
    auto c = choose();
    QCOMPARE(c.folder, path("home/quillon"));
    QCOMPARE(c.problem, QString());
    QCOMPARE(get("home/quillon/modules/setting/p1.bin"), QByteArray("factory p1"));
    QCOMPARE(get("home/quillon/modules/i18n/English.ini"), QByteArray("en"));
    QVERIFY(QFileInfo(path("home/quillon/modules/macro")).isDir());

    // The user changes a profile; a new version ships a changed one and a new language.
    put("home/quillon/modules/setting/p1.bin", "user p1");
    put("usr/share/quillon/modules/setting/p1.bin", "factory p1, version 2");
    put("usr/share/quillon/modules/i18n/German.ini", "de");
    // A later start adds the new language file but leaves the user's changed profile as it is.
    c = choose();
    QCOMPARE(c.folder, path("home/quillon"));
    QCOMPARE(get("home/quillon/modules/setting/p1.bin"), QByteArray("user p1"));
    QCOMPARE(get("home/quillon/modules/i18n/German.ini"), QByteArray("de"));
}

void TestDataFolder::programFilesFollowTheInstalledOnes()
{
    put("usr/share/quillon/modules/desktop/quillon-focus.js", "script 1");
    put("usr/share/quillon/modules/gun/gunData.bin", "factory guns");
    // First start, to create the per-user copy before the user files are put in.
    QCOMPARE(choose().problem, QString());
    put("home/quillon/modules/gun/gunData.bin", "user guns");
    put("home/quillon/modules/macro/M.bin", "user macro");
    put("home/quillon/modules/i18n/Mine.ini", "the user's own language");

    // A newer package: new texts and a new focus script, new factory data.
    put("usr/share/quillon/modules/i18n/English.ini", "en, version 2");
    put("usr/share/quillon/modules/desktop/quillon-focus.js", "script 2");
    put("usr/share/quillon/modules/setting/p1.bin", "factory p1, version 2");
    put("usr/share/quillon/modules/gun/gunData.bin", "factory guns, version 2");
    // i18n and desktop files are replaced by the newer installed ones, while setting, gun and
    // macro files are not, even p1.bin, which the user never changed.
    const auto c = choose();
    QCOMPARE(c.problem, QString());
    QCOMPARE(get("home/quillon/modules/i18n/English.ini"), QByteArray("en, version 2"));
    QCOMPARE(get("home/quillon/modules/desktop/quillon-focus.js"), QByteArray("script 2"));
    // The user's data stays as it is, and so does a file only the user's copy has.
    QCOMPARE(get("home/quillon/modules/setting/p1.bin"), QByteArray("factory p1"));
    QCOMPARE(get("home/quillon/modules/gun/gunData.bin"), QByteArray("user guns"));
    QCOMPARE(get("home/quillon/modules/macro/M.bin"), QByteArray("user macro"));
    QCOMPARE(get("home/quillon/modules/i18n/Mine.ini"), QByteArray("the user's own language"));
    // No .part file may be left behind by the replacement of English.ini.
    QVERIFY(QDir(path("home/quillon/modules/i18n")).entryList(QDir::Files | QDir::Hidden).filter(".part").isEmpty());
}

void TestDataFolder::interruptedCopyIsCompleted()
{
    put("home/quillon/modules/setting/apConfig.bin", "user config");
    // The user folder already exists, so only the missing p1.bin is copied, in full from the
    // installed file rather than from the leftover part.
    put("home/quillon/modules/setting/p1.bin.part", "fact");  // cut off mid-copy
    const auto c = choose();
    QCOMPARE(c.folder, path("home/quillon"));
    QCOMPARE(c.problem, QString());
    QCOMPARE(get("home/quillon/modules/setting/apConfig.bin"), QByteArray("user config"));
    QCOMPARE(get("home/quillon/modules/setting/p1.bin"), QByteArray("factory p1"));
    QVERIFY(!QFileInfo::exists(path("home/quillon/modules/setting/p1.bin.part")));
}

void TestDataFolder::userFolderIsAFile()
{
    put("home/quillon", "someone's file");
    const auto c = choose();
    // A plain file at the user path is neither used nor replaced; the problem names that path on a
    // single line.
    QCOMPARE(c.folder, path("usr/share/quillon"));  // the installed data, read-only
    QVERIFY2(c.problem.contains(path("home/quillon") + " is not a folder"), qPrintable(c.problem));
    QVERIFY(!c.problem.contains('\n'));
    // The blocking file keeps its contents.
    QCOMPARE(get("home/quillon"), QByteArray("someone's file"));
}

void TestDataFolder::homeCannotBeWritten()
{
    // mkpath below a file fails, giving a creation error rather than the not-a-folder case.
    put("home/plain", "a file where a folder should be");  // no folder can be made below it
    const auto c = choose("home/plain/quillon");
    QCOMPARE(c.folder, path("usr/share/quillon"));
    // The message starts with the program name and the path and ends with what the user loses.
    QVERIFY2(c.problem.startsWith("quillon: cannot create " + path("home/plain/quillon")), qPrintable(c.problem));
    QVERIFY(c.problem.endsWith("settings will not be kept"));
}

void TestDataFolder::brokenAdditionKeepsTheUsersSettings()
{
    put("home/quillon/modules/setting/apConfig.bin", "user config");
    put("home/quillon/modules/i18n", "a file where the language folder should be");
    const auto c = choose();
    // One failed addition still keeps the user folder chosen; the problem is reported and neither
    // the user's settings nor the blocking file are changed.
    QCOMPARE(c.folder, path("home/quillon"));
    QVERIFY2(c.problem.contains("modules/i18n is not a folder"), qPrintable(c.problem));
    QCOMPARE(get("home/quillon/modules/setting/apConfig.bin"), QByteArray("user config"));
    QCOMPARE(get("home/quillon/modules/i18n"), QByteArray("a file where the language folder should be"));
}

namespace {

// The system's calls, with one kind of call failing (no space) for the copy of p1.bin.
class FailingCopy : public FileSystem
{
public:
    // Constructing installs this object as the FileSystem hook and destroying it removes the hook,
    // so it only acts within its scope.
    explicit FailingCopy(QByteArray call) : call(std::move(call)) { FileSystem::install(this); }
    ~FailingCopy() override { FileSystem::install(nullptr); }
    int open(const QByteArray &path, int flags, mode_t mode) override
    {
        // The fd of the temporary .part file for p1.bin is remembered so that only calls on it are
        // made to fail.
        const int fd = FileSystem::open(path, flags, mode);
        if (path.endsWith("/p1.bin.part"))
            partFd = fd;
        return fd;
    }
    ssize_t write(int fd, const char *data, size_t size) override
    {
        if (fd == partFd && call == "write")
            return size > 4 ? FileSystem::write(fd, data, 4) : fail();  // a part, then no room
        return FileSystem::write(fd, data, size);
    }
    int fsync(int fd) override { return fd == partFd && call == "fsync" ? fail() : FileSystem::fsync(fd); }
    int close(int fd) override
    {
        // The real close happens even when failing, so the descriptor is released; partFd is reset
        // so a later file reusing that fd number is not treated as the part.
        const bool failing = fd == partFd && call == "close";
        if (fd == partFd)
            partFd = -1;
        const int result = FileSystem::close(fd);
        return failing ? fail() : result;
    }

private:
    // Sets errno as the system would for a full disk before returning -1.
    static int fail()
    {
        errno = ENOSPC;
        return -1;
    }
    QByteArray call;
    // -1 until p1.bin.part is opened, and again after it is closed.
    int partFd = -1;
};

} // namespace

// The per-user copy of a file whose write, sync or close fails is never renamed into place:
// the next start finds the file missing (and copies it) rather than cut short.
void TestDataFolder::failedCopyIsNeverPutInPlace_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::newRow("write") << QByteArray("write");
    QTest::newRow("fsync") << QByteArray("fsync");
    QTest::newRow("close") << QByteArray("close");
}
void TestDataFolder::failedCopyIsNeverPutInPlace()
{
    QFETCH(QByteArray, call);
    // A long p1.bin makes the write case go through several short writes before the failing one.
    put("usr/share/quillon/modules/setting/p1.bin", "factory p1, long enough to be cut");
    put("home/quillon/modules/setting/apConfig.bin", "user config");
    {
        FailingCopy failing(call);
        const auto c = choose();
        QCOMPARE(c.folder, path("home/quillon"));
        // Each of the three failing calls is reported as a failure to write the .part path.
        QVERIFY2(c.problem.contains("cannot write " + path("home/quillon/modules/setting/p1.bin.part")), qPrintable(c.problem));
    }
    // Neither the final name nor the part is left, so the next start sees the file as missing.
    QVERIFY(!QFileInfo::exists(path("home/quillon/modules/setting/p1.bin")));
    QVERIFY(!QFileInfo::exists(path("home/quillon/modules/setting/p1.bin.part")));
    // With the hook gone the next start copies p1.bin completely and reports no problem.
    QCOMPARE(choose().problem, QString());
    QCOMPARE(get("home/quillon/modules/setting/p1.bin"), QByteArray("factory p1, long enough to be cut"));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
