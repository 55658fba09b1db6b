// Choosing the working folder: beside the program when its modules/ is writable, otherwise the
// per-user copy, completed from the installed modules/ without touching what the user has.
#include "DataFolder.h"

#include <QTemporaryDir>
#include <QtTest>

class TestDataFolder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writableModulesBesideTheProgram();
    void firstStartCopiesThenLaterStartsOnlyAdd();
    void interruptedCopyIsCompleted();
    void userFolderIsAFile();
    void homeCannotBeWritten();
    void brokenAdditionKeepsTheUsersSettings();

private:
    QString path(const QString &rel) const { return tmp->filePath(rel); }
    void put(const QString &rel, const QByteArray &data)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(rel)).absolutePath()));
        QFile f(path(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray get(const QString &rel) const
    {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    DataFolder::Choice choose(const QString &user = QStringLiteral("home/quillon"))
    {
        return DataFolder::choose(path("usr/bin"), path("usr/bin/../share/quillon/modules"), path(user));
    }

    std::unique_ptr<QTemporaryDir> tmp;
};

void TestDataFolder::init()
{
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(path("usr/bin")));
    QVERIFY(QDir().mkpath(path("home")));
    put("usr/share/quillon/modules/setting/apConfig.bin", "[common]\nname=factory\n");
    put("usr/share/quillon/modules/setting/p1.bin", "factory p1");
    put("usr/share/quillon/modules/i18n/English.ini", "en");
    QVERIFY(QDir().mkpath(path("usr/share/quillon/modules/macro")));
}

void TestDataFolder::writableModulesBesideTheProgram()
{
    put("usr/bin/modules/setting/apConfig.bin", "mine");
    const auto c = choose();
    QCOMPARE(c.folder, path("usr/bin"));
    QCOMPARE(c.problem, QString());
    QVERIFY(!QFileInfo::exists(path("home/quillon")));
}

void TestDataFolder::firstStartCopiesThenLaterStartsOnlyAdd()
{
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
    c = choose();
    QCOMPARE(c.folder, path("home/quillon"));
    QCOMPARE(get("home/quillon/modules/setting/p1.bin"), QByteArray("user p1"));
    QCOMPARE(get("home/quillon/modules/i18n/German.ini"), QByteArray("de"));
}

void TestDataFolder::interruptedCopyIsCompleted()
{
    put("home/quillon/modules/setting/apConfig.bin", "user config");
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
    QCOMPARE(c.folder, path("usr/share/quillon"));  // the installed data, read-only
    QVERIFY2(c.problem.contains(path("home/quillon") + " is not a folder"), qPrintable(c.problem));
    QVERIFY(!c.problem.contains('\n'));
    QCOMPARE(get("home/quillon"), QByteArray("someone's file"));
}

void TestDataFolder::homeCannotBeWritten()
{
    put("home/plain", "a file where a folder should be");  // no folder can be made below it
    const auto c = choose("home/plain/quillon");
    QCOMPARE(c.folder, path("usr/share/quillon"));
    QVERIFY2(c.problem.startsWith("quillon: cannot create " + path("home/plain/quillon")), qPrintable(c.problem));
    QVERIFY(c.problem.endsWith("settings will not be kept"));
}

void TestDataFolder::brokenAdditionKeepsTheUsersSettings()
{
    put("home/quillon/modules/setting/apConfig.bin", "user config");
    put("home/quillon/modules/i18n", "a file where the language folder should be");
    const auto c = choose();
    QCOMPARE(c.folder, path("home/quillon"));
    QVERIFY2(c.problem.contains("modules/i18n is not a folder"), qPrintable(c.problem));
    QCOMPARE(get("home/quillon/modules/setting/apConfig.bin"), QByteArray("user config"));
    QCOMPARE(get("home/quillon/modules/i18n"), QByteArray("a file where the language folder should be"));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
