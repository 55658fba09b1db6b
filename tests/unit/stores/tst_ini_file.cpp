// IniFile against QSettings: the text we write is the text QSettings writes and reads back,
// edits leave every other byte alone, and damaged files are kept aside. Read-backs go to the
// disk (QSettings on a private copy of the file's bytes), never to this process's cache.
#include "DiskRead.h"
#include "FileSystem.h"
#include "IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Records the temporary files made through the file-system seam.
class TemporaryNames : public FileSystem
{
public:
    QStringList made;
    TemporaryNames() { FileSystem::install(this); }
    ~TemporaryNames() override { FileSystem::install(nullptr); }
    int mkstemp(QByteArray &pathTemplate) override
    {
        const int fd = FileSystem::mkstemp(pathTemplate);
        made << QFile::decodeName(pathTemplate);
        return fd;
    }
};

// Gives the file about to be replaced the very modification time the new file has, as two
// writes within one tick of the file system's clock do.
class SameModificationTime : public FileSystem
{
public:
    QByteArray target;
    qint64 oldNs = -1;
    SameModificationTime() { FileSystem::install(this); }
    ~SameModificationTime() override { FileSystem::install(nullptr); }
    // After each write of the new file's bytes, the old file takes the new file's time.
    ssize_t write(int fd, const char *data, size_t size) override
    {
        const ssize_t n = FileSystem::write(fd, data, size);
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
            if (::utimensat(AT_FDCWD, target.constData(), times, 0) == 0)
                oldNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        return n;
    }
};

qint64 modificationNs(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
}

// The values the program and its files use, and the awkward ones QSettings has forms for.
QMap<QString, QVariant> awkwardValues()
{
    return {
        {"rootKey", 1},
        {"General/x", 2},
        {"mouse/reportRate", 3},
        {"mouse/isGun", true},
        {"mouse/ratio", 1.0 / 3},
        {"mouse/index", 7u},
        {"mouse/colorValue", QVariantList{255, 0, 12, 300}},
        {"mouse/fixColor", QStringList{"9", "8", "7"}},
        {"macro/macroName", QStringList{"Macro_0", "loadervintor"}},
        {"macro/one", QStringList{"only"}},
        {"macro/none", QStringList{}},
        {"macro/single", QVariantList{5}},
        {"macro/0", QStringLiteral("1,A")},
        {"macro/1", QStringLiteral("2,\\")},
        {"macro/2", QString::fromUtf8("1,\xe2\x96\xba")},
        {"profile/profileName", QStringList{QString::fromUtf8("\xe6\xa0\x87\xe5\x87\x86" "0"), "a, b", " c "}},
        {"text/quotes", QStringLiteral("say \"hi\"; x=1")},
        {"text/controls", QString::fromUtf8("a\tb\nc\x01" "1\x7f")},
        {"text/at", QStringLiteral("@Variant(x")},
        {"text/nul", QString::fromLatin1("a\0b", 3)},
        {"text/space", QStringLiteral(" padded ")},
        {"text/empty", QString()},
        {"bytes/raw", QByteArray("\x01\xff z")},
        {"other/invalid", QVariant()},
        {"other/map", QVariantMap{{"k", 1}}},
        {"other/rect", QRect(1, 2, 3, 4)},
        {"a b/k%ey/sub", 4},
        {QString::fromUtf8("\xc3\xbc/\xe4\xb8\xad"), 5},
    };
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString path(const QString &name) const { return tmp->filePath(name); }

private slots:
    void init() { tmp = std::make_unique<QTemporaryDir>(); }

    // A file written from scratch is byte for byte what QSettings writes for the same values.
    void wholeFileIsQSettingsText()
    {
        const QMap<QString, QVariant> values = awkwardValues();
        {
            QSettings qt(path("qt.ini"), QSettings::IniFormat);
            for (auto it = values.begin(); it != values.end(); ++it)
                qt.setValue(it.key(), it.value());
        }
        QCOMPARE(IniFile::wholeFileText(values), fileBytes(path("qt.ini")));

        IniFile ours(path("ours.ini"));
        for (auto it = values.begin(); it != values.end(); ++it)
            ours.setValue(it.key(), it.value());
        QVERIFY(ours.sync());
        DiskSettings back(path("ours.ini"));
        QCOMPARE(back->allKeys().size(), values.size());
        for (auto it = values.begin(); it != values.end(); ++it) {
            QSettings same(path("qt.ini"), QSettings::IniFormat);
            QCOMPARE(back.value(it.key()), DiskSettings(path("qt.ini")).value(it.key()));
        }
        // And it reads back the same through IniFile itself.
        const IniFile reread(path("ours.ini"));
        QVERIFY(!reread.wasDamaged());
        QCOMPARE(reread.value("macro/macroName").toStringList(), (QStringList{"Macro_0", "loadervintor"}));
        QCOMPARE(reread.value("macro/0").toString(), QStringLiteral("1,A"));
    }

    // Changing keys rewrites their lines only: comments, hand-written forms and the order of
    // the file stay; QSettings reads every key, old and new.
    void editsTouchOnlyTheirLines()
    {
        const QByteArray before =
            "; written by hand\n"
            "[config]\n"
            "total=2\n"
            "repeat = 1 \n"
            "\n"
            "[macro]\n"
            "0=1,A\n"
            "1=\"0,50\" ; a comment\n"
            "\n"
            "[zeta]\n"
            "x=1\n";
        writeFile(path("m.bin"), before);
        IniFile file(path("m.bin"));
        QVERIFY(!file.wasDamaged());
        file.setValue("config/total", 3);
        file.setValue("macro/2", QStringLiteral("2,A"));
        file.setValue("new/key", QStringList{"a", "b"});
        file.setValue("top", QStringLiteral("t"));
        file.remove("zeta");
        QVERIFY(file.sync());
        QCOMPARE(fileBytes(path("m.bin")),
                 QByteArray("top=t\n"
                            "; written by hand\n"
                            "[config]\n"
                            "total=3\n"
                            "repeat = 1 \n"
                            "\n"
                            "[macro]\n"
                            "0=1,A\n"
                            "1=\"0,50\" ; a comment\n"
                            "2=\"2,A\"\n"
                            "\n"
                            "[zeta]\n"
                            "\n"
                            "[new]\n"
                            "key=a, b\n"));
        DiskSettings back(path("m.bin"));
        QCOMPARE(back.value("config/total").toInt(), 3);
        QCOMPARE(back.value("config/repeat").toInt(), 1);
        QCOMPARE(back.value("macro/0").toStringList(), (QStringList{"1", "A"}));
        QCOMPARE(back.value("macro/1").toString(), QStringLiteral("0,50"));
        QCOMPARE(back.value("macro/2").toString(), QStringLiteral("2,A"));
        QCOMPARE(back.value("new/key").toStringList(), (QStringList{"a", "b"}));
        QCOMPARE(back.value("top").toString(), QStringLiteral("t"));
        QVERIFY(!back.contains("zeta/x"));
    }

    // Every line form the reader takes: CR, LF, CR LF and mixed line breaks, a byte-order
    // mark, a backslash carrying a value over a line break, a quoted value over two lines.
    // Each is read as QSettings reads it, is not taken for damaged, and a change rewrites
    // only the lines of the keys changed: every other byte stays (the expected text).
    void lineForms_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QVariantMap>("changes");  // an invalid value removes the key
        QTest::addColumn<QByteArray>("after");
        const QVariantMap x9{{"a/x", 9}};
        QTest::newRow("CR") << QByteArray("[a]\rx=1\ry=2\rz=3\r") << x9 << QByteArray("[a]\rx=9\ry=2\rz=3\r");
        QTest::newRow("CR LF") << QByteArray("[a]\r\nx=1\r\ny=2\r\n") << QVariantMap{{"a/y", 9}, {"a/w", 5}}
                               << QByteArray("[a]\r\nx=1\r\ny=9\r\nw=5\r\n");
        QTest::newRow("mixed") << QByteArray("[a]\nx=1\ry=2\r\nz=3\n[b]\rq=1\r")
                               << QVariantMap{{"a/y", QVariant()}, {"a/z", 7}, {"b/n", 2}, {"c/k", 1}}
                               << QByteArray("[a]\nx=1\rz=7\n[b]\rq=1\rn=2\r\r[c]\rk=1\r");
        QTest::newRow("CR in an LF file") << QByteArray("[a]\nx=1\ry=2\nz=3\n") << QVariantMap{{"a/y", 8}}
                                          << QByteArray("[a]\nx=1\ry=8\nz=3\n");
        // A changed line keeps its own break, not the file's first.
        QTest::newRow("own break, not the first") << QByteArray("[a]\nx=1\r\ny=2\rz=3\n") << QVariantMap{{"a/x", 9}, {"a/y", 8}}
                                                  << QByteArray("[a]\nx=9\r\ny=8\rz=3\n");
        QTest::newRow("CR, no last break") << QByteArray("[a]\rx=1") << QVariantMap{{"a/y", 2}}
                                           << QByteArray("[a]\rx=1\ry=2\r");
        QTest::newRow("CR, new group") << QByteArray("[a]\rx=1\r") << QVariantMap{{"b/y", 2}}
                                       << QByteArray("[a]\rx=1\r\r[b]\ry=2\r");
        QTest::newRow("BOM") << QByteArray("\xef\xbb\xbf[a]\nx=1\n") << QVariantMap{{"a/x", 2}, {"top", 1}}
                             << QByteArray("\xef\xbb\xbftop=1\n[a]\nx=2\n");
        QTest::newRow("BOM, root keys") << QByteArray("\xef\xbb\xbfr=1\r\n[a]\r\nx=1\r\n") << QVariantMap{{"r", 2}}
                                        << QByteArray("\xef\xbb\xbfr=2\r\n[a]\r\nx=1\r\n");
        QTest::newRow("backslash continuation") << QByteArray("[a]\nx=one\\\ntwo\ny=2\n") << QVariantMap{{"a/y", 3}}
                                                << QByteArray("[a]\nx=one\\\ntwo\ny=3\n");
        QTest::newRow("backslash continuation, changed") << QByteArray("[a]\rx=one\\\r\ntwo\ry=2\r") << x9
                                                         << QByteArray("[a]\rx=9\ry=2\r");
        QTest::newRow("quoted over two lines") << QByteArray("[a]\nx=\"one\ntwo\"\ny=2\n") << QVariantMap{{"a/y", 3}}
                                               << QByteArray("[a]\nx=\"one\ntwo\"\ny=3\n");
        QTest::newRow("quoted over two lines, removed") << QByteArray("[a]\r\nx=\"one\r\ntwo\" ; c\r\ny=2\r\n")
                                                        << QVariantMap{{"a/x", QVariant()}} << QByteArray("[a]\r\ny=2\r\n");
        QTest::newRow("comments") << QByteArray(";top\r[a]\r;x=0\rx=1 ;note\r") << QVariantMap{{"a/x", 2}, {"a/y", 3}}
                                  << QByteArray(";top\r[a]\r;x=0\rx=2\ry=3\r");
    }
    void lineForms()
    {
        QFETCH(QByteArray, before);
        QFETCH(QVariantMap, changes);
        QFETCH(QByteArray, after);
        writeFile(path("p.bin"), before);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        IniFile file(path("p.bin"));
        QVERIFY(!file.wasDamaged());
        DiskSettings qt(path("p.bin"));
        QStringList keys = qt->allKeys();
        QCOMPARE(file.allKeys(), keys);
        QMap<QString, QVariant> expected;
        for (const QString &key : keys) {
            QCOMPARE(file.value(key), qt.value(key));
            expected.insert(key, qt.value(key));
        }

        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isValid()) {
                file.setValue(it.key(), it.value());
                expected.insert(it.key(), it.value().toString());
            } else {
                file.remove(it.key());
                expected.remove(it.key());
            }
        }
        QVERIFY(file.sync());
        QCOMPARE(fileBytes(path("p.bin")), after);
        DiskSettings back(path("p.bin"));
        QCOMPARE(back->allKeys().size(), expected.size());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(back.value(it.key()), it.value());
        QVERIFY(!IniFile(path("p.bin")).wasDamaged());
    }

    // The shipped profile with its line breaks turned into CR or CR LF keeps every key
    // through a change, and every byte but the changed line's.
    void shippedProfileWithOtherLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("CR") << QByteArray("\r");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }
    void shippedProfileWithOtherLineBreaks()
    {
        QFETCH(QByteArray, eol);
        QByteArray shipped = fileBytes(QStringLiteral(QUILLON_SOURCE_DIR "/data/setting/p1.bin"));
        QVERIFY(shipped.contains("reportRate=3\n"));
        const QByteArray converted = QByteArray(shipped).replace("\n", eol);
        writeFile(path("p1.bin"), converted);
        const QStringList keys = DiskSettings(path("p1.bin"))->allKeys();
        QCOMPARE(keys.size(), 47);
        IniFile file(path("p1.bin"));
        QVERIFY(!file.wasDamaged());
        file.setValue("mouse/reportRate", 1);
        QVERIFY(file.sync());
        QCOMPARE(fileBytes(path("p1.bin")), QByteArray(converted).replace("reportRate=3" + eol, "reportRate=1" + eol));
        DiskSettings back(path("p1.bin"));
        QCOMPARE(back->allKeys(), keys);
        QCOMPARE(back.value("mouse/reportRate").toInt(), 1);
    }

    // Another writer changed the file since it was read: our change goes on top of theirs.
    void changesMergeWithTheFileOnDisk()
    {
        writeFile(path("p.bin"), "[a]\nx=1\ny=2\n");
        IniFile file(path("p.bin"));
        writeFile(path("p.bin"), "[a]\nx=1\ny=5\nz=6\n");
        file.setValue("a/x", 9);
        QVERIFY(file.sync());
        QCOMPARE(fileBytes(path("p.bin")), QByteArray("[a]\nx=9\ny=5\nz=6\n"));
        QCOMPARE(file.value("a/z").toString(), QStringLiteral("6"));
    }

    // Storing what the file already holds - every value form, read back by a new object, or
    // the same value again - leaves the file in place (a replacement would give a new inode).
    // A file removed or changed behind the object's back is still written.
    void unchangedContentIsNotWritten()
    {
        const QMap<QString, QVariant> values = awkwardValues();
        IniFile first(path("p.bin"));
        for (auto it = values.begin(); it != values.end(); ++it)
            first.setValue(it.key(), it.value());
        QVERIFY(first.sync());
        const auto inode = [this] {
            struct stat st {};
            return ::stat(QFile::encodeName(path("p.bin")).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t written = inode();
        QVERIFY(written != 0);
        for (auto it = values.begin(); it != values.end(); ++it)
            first.setValue(it.key(), it.value());
        QVERIFY(first.sync());
        IniFile second(path("p.bin"));
        for (auto it = values.begin(); it != values.end(); ++it)
            second.setValue(it.key(), second.value(it.key()));
        QVERIFY(second.sync());
        for (auto it = values.begin(); it != values.end(); ++it)
            second.setValue(it.key(), it.value());
        QVERIFY(second.sync());
        QCOMPARE(inode(), written);

        QVERIFY(QFile::remove(path("p.bin")));
        second.setValue("mouse/reportRate", 3);
        QVERIFY(second.sync());
        QCOMPARE(fileBytes(path("p.bin")), QByteArray("[mouse]\nreportRate=3\n"));

        writeFile(path("p.bin"), "[mouse]\nreportRate=2\n");
        second.setValue("mouse/reportRate", 3);  // what the object last wrote
        QVERIFY(second.sync());
        QCOMPARE(fileBytes(path("p.bin")), QByteArray("[mouse]\nreportRate=3\n"));
    }

    // Files the reader cannot read completely. The bytes are kept aside once with one
    // warning line, the program goes on from what was read (and the factory copy), and the
    // next save does not lose more.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<QString>("changedKey");
        QTest::addColumn<QByteArray>("keptLine");  // a line of an unchanged key, byte for byte
        QTest::addColumn<QStringList>("readKeys");  // keys read after the save, on disk
        QTest::addColumn<QString>("w");             // b/w after the save
        const QByteArray tail = "z=3\n[b]\nw=4\n";
        // The quote swallows the rest of the file: those keys come from the factory copy.
        QTest::newRow("stray quote") << QByteArray("[a]\nx=1\ny=\"2\n" + tail) << "a/x" << QByteArray()
                                     << QStringList{"a/x", "a/y", "a/z", "b/w", "f/only"} << "40";
        // The NUL line hides the [b] header: w is read into group a.
        QTest::newRow("NUL byte") << QByteArray("[a]\nx=1\n\0[b]\nw=4\n", 18) << "a/x" << QByteArray()
                                  << QStringList{"a/w", "a/x", "a/y", "a/z", "b/w", "f/only"} << "40";
        // Bad bytes only: the other lines keep them; nothing is taken from the factory copy.
        QTest::newRow("not UTF-8") << QByteArray("[a]\nx=1\ny=\xff\xfe\nz=3\n[b]\nw=4\n") << "a/x"
                                   << QByteArray("y=\xff\xfe\n") << QStringList{"a/x", "a/y", "a/z", "b/w"} << "4";
        QTest::newRow("line without =") << QByteArray("[a]\nx=1\ngarbage\nz=3\n[b]\nw=4\n") << "b/w"
                                        << QByteArray() << QStringList{"a/x", "a/y", "a/z", "b/w", "f/only"} << "new";
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(QString, changedKey);
        QFETCH(QByteArray, keptLine);
        QFETCH(QStringList, readKeys);
        QFETCH(QString, w);
        writeFile(path("factory.bin"), "[a]\nx=10\ny=20\nz=30\n[b]\nw=40\n[f]\nonly=1\n");
        writeFile(path("p.bin"), damaged);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("p.bin cannot be read completely; its bytes were kept in .*p.bin.damaged$")));
        IniFile file(path("p.bin"), path("factory.bin"));
        QVERIFY(file.wasDamaged());
        QCOMPARE(fileBytes(path("p.bin.damaged")), damaged);
        // Read again (a store opens its file per call): no second copy, no second line.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot be read completely")));
        IniFile again(path("p.bin"), path("factory.bin"));
        QVERIFY(!QFile::exists(path("p.bin.damaged-2")));

        file.setValue(changedKey, QStringLiteral("new"));
        QVERIFY(file.sync());
        const QByteArray after = fileBytes(path("p.bin"));
        if (!keptLine.isEmpty())
            QVERIFY(after.contains(keptLine));
        DiskSettings back(path("p.bin"));
        QStringList keys = back->allKeys();
        keys.sort();
        QCOMPARE(keys, readKeys);
        QCOMPARE(back.value(changedKey).toString(), QStringLiteral("new"));
        QCOMPARE(back.value("b/w").toString(), w);
        // Bad bytes the file keeps are not reported or copied again.
        const IniFile reopened(path("p.bin"));
        QCOMPARE(reopened.wasDamaged(), !keptLine.isEmpty());
        QVERIFY(!QFile::exists(path("p.bin.damaged-2")));
    }

    // No room for the copy of a damaged file (a file-size limit stands in for a full disk):
    // the file is not written, so the bytes the reader could not read are not lost, and the
    // copy is tried again at the next write.
    void damagedFileIsNotWrittenBeforeItsCopyExists()
    {
        QByteArray damaged = "[a]\nx=1\n";
        for (int i = 0; i < 20; ++i)
            damaged += "a line that the reader drops, with no equals sign\n";
        writeFile(path("p.bin"), damaged);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 100;  // the new text fits, the copy does not
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &old); });

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("p.bin cannot be read completely; keeping a copy failed")));
        IniFile file(path("p.bin"));
        QVERIFY(file.wasDamaged());
        file.setValue("a/x", 2);
        QVERIFY(!file.sync());
        QVERIFY2(file.errorString().contains(QStringLiteral("keeping a copy failed")), qPrintable(file.errorString()));
        QCOMPARE(fileBytes(path("p.bin")), damaged);
        QVERIFY(!QFile::exists(path("p.bin.damaged")));
        QCOMPARE(file.value("a/x").toInt(), 1);  // what the file holds

        // Room again: the copy is made first, then the change is written.
        restore.dismiss();
        setrlimit(RLIMIT_FSIZE, &old);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("its bytes were kept in .*p.bin.damaged$")));
        file.setValue("a/x", 3);
        QVERIFY(file.sync());
        QCOMPARE(fileBytes(path("p.bin.damaged")), damaged);
        QCOMPARE(DiskSettings(path("p.bin")).value("a/x").toInt(), 3);
    }

    // A settings file kept as a symbolic link (into a synced folder, say) stays a link: the
    // file it points to gets the change, with its permissions, and no temporary file is left
    // beside the link or the file.
    void symbolicLinksAreWrittenThrough_data()
    {
        QTest::addColumn<QByteArray>("link");    // what p.bin points to
        QTest::addColumn<QString>("realFile");   // the file that must change
        QTest::newRow("relative") << QByteArray("synced/p.bin") << "synced/p.bin";
        QTest::newRow("absolute") << QByteArray("@/synced/p.bin") << "synced/p.bin";
        QTest::newRow("link to a link") << QByteArray("synced/hop.bin") << "synced/p.bin";
        QTest::newRow("dangling") << QByteArray("synced/new.bin") << "synced/new.bin";
    }
    void symbolicLinksAreWrittenThrough()
    {
        QFETCH(QByteArray, link);
        QFETCH(QString, realFile);
        QDir().mkpath(path("synced"));
        writeFile(path("synced/p.bin"), "[a]\nx=1\n");
        QFile::setPermissions(path("synced/p.bin"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QVERIFY(::symlink("p.bin", QFile::encodeName(path("synced/hop.bin")).constData()) == 0);
        link.replace("@", QFile::encodeName(tmp->path()));
        QVERIFY(::symlink(link.constData(), QFile::encodeName(path("p.bin")).constData()) == 0);
        const auto before = QFileInfo(path(realFile)).exists() ? QFileInfo(path(realFile)).permissions() : QFileDevice::Permissions();

        IniFile file(path("p.bin"));
        file.setValue("a/x", 2);
        {
            // The temporary sits beside the file that is replaced, not beside the link: a
            // rename cannot cross file systems, and the link's may be another.
            TemporaryNames temporaries;
            QVERIFY2(file.sync(), qPrintable(file.errorString()));
            QCOMPARE(temporaries.made.size(), 1);
            QCOMPARE(QFileInfo(temporaries.made[0]).absolutePath(), QFileInfo(path(realFile)).absolutePath());
        }
        QVERIFY(QFileInfo(path("p.bin")).isSymLink());
        QCOMPARE(QFile::symLinkTarget(path("p.bin")), QFileInfo(link.startsWith('/') ? QString::fromUtf8(link) : path(QString::fromUtf8(link))).absoluteFilePath());
        QCOMPARE(DiskSettings(path(realFile)).value("a/x").toInt(), 2);
        if (before)
            QCOMPARE(QFileInfo(path(realFile)).permissions(), before);
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".tmp-"), QStringList());
        QCOMPARE(QDir(path("synced")).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(".tmp-"), QStringList());
    }

    // A replacement always changes the modification time readers see, also when the old file
    // was written in the same millisecond: readers that cache a file by size and modification
    // time (QSettings does) would otherwise keep the old values.
    void replacementChangesTheModificationTime()
    {
        writeFile(path("p.bin"), "[a]\nx=1\n");
        IniFile file(path("p.bin"));
        file.setValue("a/x", 2);  // the same size
        {
            SameModificationTime sameTime;
            sameTime.target = QFile::encodeName(path("p.bin"));
            QVERIFY(file.sync());
            QVERIFY(sameTime.oldNs >= 0);
            QVERIFY2(modificationNs(path("p.bin")) / 1000000 != sameTime.oldNs / 1000000,
                     "the new file has the old one's modification time");
        }
        QCOMPARE(DiskSettings(path("p.bin")).value("a/x").toInt(), 2);
    }

    // A replaced file keeps the old one's permissions (a private file stays private), and the
    // temporary files of writers killed before their rename are removed by the next write.
    void replacementKeepsPermissionsAndRemovesStaleTemporaries()
    {
        writeFile(path("p.bin"), "[a]\nx=1\n");
        QVERIFY(QFile::setPermissions(path("p.bin"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const auto privateFile = QFileInfo(path("p.bin")).permissions();
        writeFile(path(".p.bin.tmp-Ab3xYz"), "[a]\nx=half");
        writeFile(path(".q.bin.tmp-Ab3xYz"), "another file's");
        IniFile file(path("p.bin"));
        file.setValue("a/x", 2);
        QVERIFY(file.sync());
        QCOMPARE(QFileInfo(path("p.bin")).permissions(), privateFile);
        QVERIFY(!QFile::exists(path(".p.bin.tmp-Ab3xYz")));
        QVERIFY(QFile::exists(path(".q.bin.tmp-Ab3xYz")));
        QCOMPARE(DiskSettings(path("p.bin")).value("a/x").toInt(), 2);
    }

    // Runs as an unprivileged user: as root, the test runs itself again under setpriv (a copy
    // of this binary in a folder that user can reach).
    void unreadableFileIsNeverWrittenOver()
    {
        if (::geteuid() == 0) {
            QTemporaryDir bin;
            const QString copy = bin.filePath(QStringLiteral("tst_ini_file"));
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
            const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                             | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
            QVERIFY(QFile::setPermissions(bin.path(), all) && QFile::setPermissions(copy, all));
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            // A sanitizer's suppressions file must be readable by that user too.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            QStringList lsan = env.value(QStringLiteral("LSAN_OPTIONS")).split(u':', Qt::SkipEmptyParts);
            for (QString &option : lsan) {
                if (option.startsWith(QLatin1String("suppressions="))) {
                    const QString supp = bin.filePath(QStringLiteral("lsan.supp"));
                    QFile::copy(option.mid(13), supp);
                    QFile::setPermissions(supp, QFileDevice::ReadOwner | QFileDevice::ReadOther);
                    option = QStringLiteral("suppressions=") + supp;
                }
            }
            if (!lsan.isEmpty())
                env.insert(QStringLiteral("LSAN_OPTIONS"), lsan.join(u':'));
            child.setProcessEnvironment(env);
            child.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", copy,
                                                    "unreadableFileIsNeverWrittenOver"});
            QVERIFY2(child.waitForFinished(30000), "setpriv did not run");
            const QByteArray out = child.readAll();
            QVERIFY2(child.exitCode() == 0 && out.contains("PASS   : TestIniFile::unreadableFileIsNeverWrittenOver()"),
                     out.constData());
            return;
        }
        writeFile(path("p.bin"), "[a]\nx=1\n");
        QFile::setPermissions(path("p.bin"), QFileDevice::WriteOwner);
        IniFile file(path("p.bin"));
        file.setValue("a/y", 2);
        QVERIFY(!file.sync());
        QFile::setPermissions(path("p.bin"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(fileBytes(path("p.bin")), QByteArray("[a]\nx=1\n"));
    }

    // Another writer replaces the file (whole, by rename) again and again while it is read:
    // every read sees one whole version, never a mix taken for damage (no copy kept aside, no
    // warning, no factory values).
    void fileReplacedWhileReadIsNeverTakenForDamaged()
    {
        const QByteArray versions[2] = {"[a]\nx=1\n", "[a]\nx=2\ny=3\n[b]\nz=4\n"};
        const QMap<QString, QVariant> expected[2] = {{{"a/x", "1"}}, {{"a/x", "2"}, {"a/y", "3"}, {"b/z", "4"}}};
        writeFile(path("p.bin"), versions[0]);
        std::atomic<bool> stop{false};
        std::atomic<int> replaced{0};
        std::thread writer([&] {
            const QByteArray target = QFile::encodeName(path("p.bin"));
            for (int n = 0; !stop; ++n) {
                const QByteArray next = QFile::encodeName(path(QStringLiteral("next-%1").arg(n % 2)));
                QFile f(QFile::decodeName(next));
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(versions[n % 2]) != versions[n % 2].size())
                    break;
                f.close();
                if (std::rename(next.constData(), target.constData()) != 0)
                    break;
                ++replaced;
            }
        });
        const auto join = qScopeGuard([&] {
            stop = true;
            writer.join();
        });
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        int seen[2] = {0, 0};
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < 4000 && (round < 200 || clock.elapsed() < 2000); ++round) {
            const IniFile file(path("p.bin"));
            QVERIFY2(!file.wasDamaged(), qPrintable(QStringLiteral("read %1 was taken for damaged").arg(round)));
            QMap<QString, QVariant> read;
            for (const QString &key : file.allKeys())
                read.insert(key, file.value(key));
            const int which = read == expected[0] ? 0 : read == expected[1] ? 1 : -1;
            QVERIFY2(which >= 0, qPrintable(QDebug::toString(read)));
            ++seen[which];
        }
        stop = true;
        QVERIFY(replaced > 0);
        QVERIFY(!QFile::exists(path("p.bin.damaged")));
        qInfo("%d and %d reads of the two versions, %d replacements", seen[0], seen[1], int(replaced));
    }

    // Hand-written files of every awkward form, made at random from the characters the reader
    // treats specially: IniFile reads each one to the keys and values QSettings reads from the
    // same bytes (seeded, so a failure can be run again).
    void randomFilesReadAsQSettingsReadsThem()
    {
        static const char *const pieces[] = {
            "a", "B", "k", "1", "07", "x4", "xZ", " ", "\t", "=", ",", ", ", ";", "\"", "\\", "\\x41", "\\101",
            "\\n", "\\q", "\\\n", "%", "%41", "%U00e4", "/", "//", "@", "@@", "@Invalid()", "@Rect(1 2 3 4)",
            "@Size(5 6)", "@Point(7)", "@ByteArray(z)", "@String(s)", "general", "%General", "\xc3\xa9", "\xc3",
            "\xa9", "\xff", "\xef\xbb\xbf", "[", "]",
        };
        static const char *const breaks[] = {"\n", "\r", "\r\n", "\n\r", "\n\n"};
        const quint32 seed = 20261214;
        QRandomGenerator random(seed);
        const auto some = [&](int most) {
            QByteArray out;
            for (int n = int(random.bounded(most + 1)); n > 0; --n)
                out += pieces[random.bounded(int(std::size(pieces)))];
            return out;
        };
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        // The copies of damaged files need not reach the disk here.
        class NoSync : public FileSystem
        {
        public:
            NoSync() { FileSystem::install(this); }
            ~NoSync() override { FileSystem::install(nullptr); }
            int fsync(int) override { return 0; }
        } noSync;
        // Many small files: in memory where there is a file system there.
        QTemporaryDir files(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/tst_ini_file-XXXXXX")
                                                                                : QDir::tempPath() + QStringLiteral("/tst_ini_file-XXXXXX"));
        QVERIFY(files.isValid());
        for (int round = 0; round < 1500; ++round) {
            QByteArray text = random.bounded(8) == 0 ? QByteArray("\xef\xbb\xbf") : QByteArray();
            for (int lines = int(random.bounded(7)); lines > 0; --lines) {
                switch (random.bounded(6)) {
                case 0: text += '[' + some(3) + (random.bounded(6) ? "]" : "") + some(1); break;
                case 1: text += some(4); break;
                default: text += some(3) + '=' + some(6); break;
                }
                text += breaks[random.bounded(int(std::size(breaks)))];
            }
            const QString file = files.filePath(QStringLiteral("r%1.bin").arg(round));
            writeFile(file, text);
            // A name never read before: QSettings' process-wide cache cannot answer for the file.
            QSettings qt(file, QSettings::IniFormat);
            QMap<QString, QVariant> expected;
            for (const QString &key : qt.allKeys())
                expected.insert(IniFile::normalisedKey(key), key.isEmpty() ? QVariant() : qt.value(key));
            const IniFile ours(file);
            QMap<QString, QVariant> read;
            for (const QString &key : ours.allKeys())
                read.insert(key, ours.value(key));
            if (read != expected) {
                qInstallMessageHandler(previous);
                QFAIL(qPrintable(QStringLiteral("seed %1, file %2 (%3): read %4, QSettings reads %5")
                                     .arg(seed).arg(round).arg(QString::fromLatin1(text.toPercentEncoding()))
                                     .arg(QDebug::toString(read), QDebug::toString(expected))));
            }
        }
    }

    void keysAreNormalisedLikeQSettings()
    {
        IniFile file(path("k.bin"));
        file.setValue("//gunData//2/", 1);
        QCOMPARE(file.value("gunData/2").toInt(), 1);
        QCOMPARE(file.childKeys("gunData"), QStringList{"2"});
        file.setValue("/", 5);  // the whole file: nothing to set
        QCOMPARE(file.allKeys(), QStringList{"gunData/2"});
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
