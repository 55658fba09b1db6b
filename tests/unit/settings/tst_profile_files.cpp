// Profile and configuration files on real files in a temporary folder. Files are prepared by
// other settings objects and synced; read-backs go through fresh objects, the raw file, or a
// separate process.
#include "../stores/DiskRead.h"
#include "ProfileFiles.h"
#include "StoreFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    // Returns a marker instead of empty bytes, so an absent file never compares equal to an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeIni(const QString &path, const QVariantMap &values)
{
    QSettings s(path, QSettings::IniFormat);
    // Clears first, so keys left from an earlier write of the same path do not survive.
    s.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
    s.sync();
    // A failed comparison here returns only from this helper, but the failure is still recorded
    // against the running test.
    QCOMPARE(s.status(), QSettings::NoError);
}

// Reads one key in a separate process (this test binary in read-back mode).
QString readInOtherProcess(const QString &path, const QString &key)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable holds the path and key joined by '|'. When main sees it, the child prints that
    // one value and exits instead of running the tests.
    env.insert(QStringLiteral("QUILLON_READBACK"), path + QLatin1Char('|') + key);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
    // Waits up to 30 seconds. A hang gives a marker string that no expected value matches.
    if (!p.waitForFinished(30000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// init runs before every test, so each test starts from a new temporary folder with the same set
// of files.
class TestProfileFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;

    QString path(const QString &name) const { return dir + QLatin1Char('/') + name; }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        dir = tmp->path();
        // apConfig.bin is the global file and apConfigD.bin is the factory copy that resetGlobal
        // restores from.
        writeIni(path("apConfig.bin"), {{"mouse/icType", "560"}, {"mouse/isGun", true}, {"common/name", "Q88"}});
        writeIni(path("apConfigD.bin"), {{"mouse/icType", "553"}, {"common/name", "factory"}});
        writeIni(path("pD.bin"), {{"mouse/dpiCount", 6}, {"mouse/reportRate", 3},
                                  {"mouseKeyMatrix/3", QVariantList{0, 0, 244, 0}}});
        // Profile n gets dpiCount n and key entry 3 = 240 + n % 5. For example, p4.bin holds 244
        // and p5.bin holds 240.
        for (int n = 1; n <= 10; ++n)
            writeIni(path(QStringLiteral("p%1.bin").arg(n)),
                     {{"mouse/dpiCount", n}, {"mouse/reportRate", 0}, {"mouse/name", QStringLiteral("profile %1").arg(n)},
                      {"mouseKeyMatrix/3", QVariantList{0, 0, 240 + n % 5, 0}}});
    }

    void recoveryReadsTheDefaultProfile()
    {
        // Before any profile is chosen, index 0 reads p1.bin, which has dpiCount 1. Index 4 reads
        // p5.bin, which has dpiCount 5. Passing true reads pD.bin, which has dpiCount 6.
        ProfileFiles files(dir);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 1);
        files.setCurrentProfile(4);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 5);
        QCOMPARE(files.getData("mouse/dpiCount", true).toInt(), 6);
        QCOMPARE(files.keyDefine("3", true), (QVariantList{"0", "0", "244", "0"}));  // numbers arrive as strings
        // p5.bin's entry 3 is 240 + 5 % 5 = 240.
        QCOMPARE(files.keyDefine("3", false), (QVariantList{"0", "0", "240", "0"}));
    }

    void writesGoToTheCurrentProfileOnly()
    {
        ProfileFiles files(dir);
        // Index 3 is p4.bin. The loop checks that no other profile file got the write. The child
        // processes check that the values reached disk without this object being destroyed.
        files.setCurrentProfile(3);
        files.setData("mouse/reportRate", 2);
        files.setDataList("mouse/fixColor", {1, 2, 3});
        files.setGlobalData("common/language", "English");
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(contents(path(QStringLiteral("p%1.bin").arg(n))).contains("reportRate=2"), n == 4);
        QCOMPARE(readInOtherProcess(path("p4.bin"), "mouse/reportRate"), QStringLiteral("2"));
        // QSettings stores the list as strings, and main prints it joined by '|' inside brackets.
        QCOMPARE(readInOtherProcess(path("p4.bin"), "mouse/fixColor"), QStringLiteral("[1|2|3]"));
        QCOMPARE(readInOtherProcess(path("apConfig.bin"), "common/language"), QStringLiteral("English"));
    }

    void qt4Conversions()
    {
        // p1.bin is rewritten before the object is built, so the object sees only these odd
        // values.
        writeIni(path("p1.bin"), {{"plain", "word"}, {"number", 7}, {"list", QStringList{"a", "b"}},
                                  {"mouseKeyMatrix/0", "text"}, {"mouseFwKeyMatrix/2", QVariantList{8, 0, 300, 2}}});
        ProfileFiles files(dir);
        QVERIFY(!files.getData("absent", false).isValid());
        QVERIFY(files.getDataList("absent", false).isEmpty());
        QVERIFY(files.getDataList("plain", false).isEmpty());  // a plain string is no list
        QVERIFY(files.getDataList("number", false).isEmpty());
        QCOMPARE(files.getDataList("list", false), (QVariantList{"a", "b"}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mouseKeyMatrix/0 = text"));
        // A matrix entry that is not a list logs one warning and falls back to the built-in entry.
        QCOMPARE(files.keyDefine("0", false), (QVariantList{0, 0, 240, 0}));  // not an entry: the built-in one
        QVERIFY(files.keyDefine("15", false).isEmpty());                        // absent
        QVERIFY(!files.getGlobalData("absent").isValid());
        // The base matrix turns the file's strings into bytes; absent entries are zero, and so
        // is one that is not four bytes when the default profile has none either.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mouseFwKeyMatrix/2 = 8, 0, 300, 2"));
        // pD.bin has no mouseFwKeyMatrix group, so the out-of-range entry 2 has no default to fall
        // back to and reads as zeros.
        const KeyMatrix::Matrix base = files.baseMatrix();
        QCOMPARE(int(base[8]), 0);
        QCOMPARE(int(base[10]), 0);
        QCOMPARE(int(base[0]), 0);
    }

    void storeKeyMatrixWritesSixteenEntries()
    {
        ProfileFiles files(dir);
        // Index 1 is p2.bin. The 64 numbers are stored as 16 entries of four: entry 15 gets 60..63
        // and entry 3 gets 12..15.
        files.setCurrentProfile(1);
        QVariantList src;
        for (int i = 0; i < 64; ++i)
            src << i;
        files.storeKeyMatrix(src);
        QCOMPARE(readInOtherProcess(path("p2.bin"), "mouseKeyMatrix/15"), QStringLiteral("[60|61|62|63]"));
        DiskSettings fresh(path("p2.bin"));
        // A fresh reader gets the numbers back as strings.
        QCOMPARE(fresh.value("mouseKeyMatrix/3").toStringList(), (QStringList{"12", "13", "14", "15"}));
    }

    void resetAndCopyReplaceWholeFiles()
    {
        ProfileFiles files(dir);
        files.setCurrentProfile(2);
        // Resetting index 2 replaces p3.bin with pD.bin byte for byte. Because index 2 is current,
        // the next read already returns pD's dpiCount of 6.
        QVERIFY(files.resetProfile(2));
        QCOMPARE(contents(path("p3.bin")), contents(path("pD.bin")));
        QCOMPARE(files.currentProfile(), 2);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 6);  // the current profile sees it at once

        const QByteArray p5 = contents(path("p5.bin"));
        // The first argument is the destination. Copying 4 into 1 makes p2.bin equal to p5.bin,
        // and copying back leaves p5.bin unchanged.
        QVERIFY(files.copyProfile(1, 4));
        QCOMPARE(contents(path("p2.bin")), p5);
        QVERIFY(files.copyProfile(4, 1));
        QCOMPARE(contents(path("p5.bin")), p5);
        files.setCurrentProfile(1);
        QCOMPARE(files.getData("mouse/name", false).toString(), QStringLiteral("profile 5"));
    }

    void copyIncludesUnsyncedWrites()
    {
        ProfileFiles files(dir);
        files.setCurrentProfile(4);
        // The copy must first write out this pending value from the source profile. Otherwise
        // index 0 would read p1's reportRate 0.
        files.setData("mouse/reportRate", 1);  // not yet on disk
        QVERIFY(files.copyProfile(0, 4));
        files.setCurrentProfile(0);
        QCOMPARE(files.getData("mouse/reportRate", false).toInt(), 1);
    }

    void releasedObjectNeverWritesIntoTheNewFile()
    {
        {
            ProfileFiles files(dir);
            files.setCurrentProfile(2);
            // Both writes are pending for p3.bin when it is reset. The reset drops them, and
            // destroying the object afterwards must not flush them into the new file.
            files.setData("mouse/reportRate", 2);  // pending in the object that is released
            files.setData("stale/key", "x");
            QVERIFY(files.resetProfile(2));
            QVERIFY(!files.getData("stale/key", false).isValid());
        }
        QCOMPARE(contents(path("p3.bin")), contents(path("pD.bin")));
    }

    void failedCopyKeepsTheOldFile()
    {
        ProfileFiles files(dir);
        const QByteArray before = contents(path("p1.bin"));
        // A missing source fails and leaves p1.bin and the cached value as they were. Index 10
        // fails because the profiles are numbered 0 to 9. Export fails when the target folder does
        // not exist.
        QVERIFY(!files.replaceProfile(0, path("missing.pf")));
        QCOMPARE(contents(path("p1.bin")), before);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 1);
        QVERIFY(!files.replaceProfile(10, path("pD.bin")));  // no such profile
        QVERIFY(!files.exportProfile(0, path("no/such/folder/x.pf")));

        // Without the factory file, resetGlobal fails and keeps both the file and the loaded value
        // 560.
        QFile::remove(path("apConfigD.bin"));
        const QByteArray global = contents(path("apConfig.bin"));
        QVERIFY(!files.resetGlobal());
        QCOMPARE(contents(path("apConfig.bin")), global);
        QCOMPARE(files.getGlobalData("mouse/icType").toString(), QStringLiteral("560"));
    }

    void importReplacesProfile()
    {
        const QString pf = path("import.pf");
        writeIni(pf, {{"mouse/dpiCount", 7}});
        ProfileFiles files(dir);
        // Import is a byte copy into p1.bin, and the current profile reads the new value at once.
        QVERIFY(files.replaceProfile(0, pf));
        QCOMPARE(contents(path("p1.bin")), contents(pf));
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 7);
    }

    // An imported profile (a byte copy from anywhere) is read as the window and the mouse may
    // use it: each value that is out of range or unusable is replaced - by the default
    // profile's value, the built-in key table or the range's end - with one warning line
    // naming it; the imported file itself stays as it came.
    void hostileImportIsReadWithinRange_data()
    {
        QTest::addColumn<bool>("isGun");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");    // as written in the imported file
        // Lists are compared as text joined by ", ". An entry the default profile lacks shows as
        // an empty item.
        QTest::addColumn<QString>("read");         // as the pages get it ("" for nothing)
        QTest::addColumn<bool>("replaced");

        // Button functions, checked as the key-assignment dialog makes them.
        QTest::newRow("macro slot the mouse lacks") << false << "mouseKeyMatrix/3" << QByteArray("4, 0, 99, 0") << "0, 0, 244, 0" << true;
        QTest::newRow("macro slot 12") << false << "mouseKeyMatrix/3" << QByteArray("4, 0, 12, 0") << "0, 0, 244, 0" << true;
        QTest::newRow("unknown play mode") << false << "mouseKeyMatrix/3" << QByteArray("4, 3, 1, 0") << "0, 0, 244, 0" << true;
        QTest::newRow("codes beyond a byte") << false << "mouseKeyMatrix/3" << QByteArray("7, 9999, 9999, 9999") << "0, 0, 244, 0" << true;
        QTest::newRow("unknown type, built-in entry") << false << "mouseKeyMatrix/5" << QByteArray("42, 0, 0, 0") << "5, 0, 1, 0" << true;
        QTest::newRow("shortcut not offered") << false << "mouseKeyMatrix/5" << QByteArray("7, 0, 224, 99") << "5, 0, 1, 0" << true;
        QTest::newRow("DPI function 5") << false << "mouseKeyMatrix/5" << QByteArray("5, 0, 5, 0") << "5, 0, 1, 0" << true;
        QTest::newRow("three numbers") << false << "mouseKeyMatrix/5" << QByteArray("5, 0, 1") << "5, 0, 1, 0" << true;
        QTest::newRow("not a number") << false << "mouseKeyMatrix/5" << QByteArray("banana") << "5, 0, 1, 0" << true;
        QTest::newRow("negative") << false << "mouseKeyMatrix/5" << QByteArray("0, 0, -16, 0") << "5, 0, 1, 0" << true;
        // Type 8 entries are accepted only when the family is set as a gun.
        QTest::newRow("gun without fire modes") << false << "mouseKeyMatrix/5" << QByteArray("8, 0, 2, 0") << "5, 0, 1, 0" << true;
        QTest::newRow("gun with fire modes") << true << "mouseKeyMatrix/5" << QByteArray("8, 0, 2, 0") << "8, 0, 2, 0" << false;
        QTest::newRow("macro slot 11 loops") << false << "mouseKeyMatrix/5" << QByteArray("4, 2, 11, 0") << "4, 2, 11, 0" << false;
        QTest::newRow("fire key") << false << "mouseKeyMatrix/5" << QByteArray("1, 4, 10, 0") << "1, 4, 10, 0" << false;
        QTest::newRow("fire without a rate") << false << "mouseKeyMatrix/5" << QByteArray("1, 4, 0, 0") << "5, 0, 1, 0" << true;
        QTest::newRow("combination") << false << "mouseKeyMatrix/5" << QByteArray("2, 3, 6, 0") << "2, 3, 6, 0" << false;
        QTest::newRow("media") << false << "mouseKeyMatrix/5" << QByteArray("3, 0, 131, 1") << "3, 0, 131, 1" << false;
        QTest::newRow("double click") << false << "mouseKeyMatrix/5" << QByteArray("0, 240, 30, 2") << "0, 240, 30, 2" << false;
        QTest::newRow("base matrix beyond a byte") << false << "mouseFwKeyMatrix/2" << QByteArray("1, 0, 999, 0") << "1, 0, 242, 0" << true;

        // DPI stages: counts and values within their ranges.
        QTest::newRow("more active stages than offered") << false << "mouse/currentDpiCount" << QByteArray("2") << "1" << true;
        QTest::newRow("no stage offered") << false << "mouse/dpiCount" << QByteArray("0") << "1" << true;
        // 0 is raised to 1, 99 is cut to 8, and text takes the default profile's 6.
        QTest::newRow("99 stages offered") << false << "mouse/dpiCount" << QByteArray("99") << "8" << true;
        QTest::newRow("stage count no number") << false << "mouse/dpiCount" << QByteArray("many") << "6" << true;
        // abc takes the default's first value, 500. -5 is raised to minDPI 200, 999999 is cut to
        // maxDPI 12000, and 800 is kept. The fifth to eighth values are missing and come from the
        // default profile (3000 to 6000).
        QTest::newRow("DPI values") << false << "mouse/dpiValueArray" << QByteArray("abc, -5, 999999, 800")
                                    << "500, 200, 12000, 800, 3000, 4000, 5000, 6000" << true;
        QTest::newRow("DPI values fine") << false << "mouse/dpiValueArray" << QByteArray("200, 400, 600, 800, 1000, 1200, 1400, 12000")
                                         << "200, 400, 600, 800, 1000, 1200, 1400, 12000" << false;
        QTest::newRow("report rate text") << false << "mouse/reportRate" << QByteArray("fast") << "3" << true;
        QTest::newRow("report rate 7") << false << "mouse/reportRate" << QByteArray("7") << "3" << true;

        // Lighting: effect within the family's list, speed and brightness 0 ... 4, colours bytes.
        QTest::newRow("light values") << false << "mouse/lightValue" << QByteArray("99, x, -3") << "3, 2, 0" << true;
        QTest::newRow("colours") << false << "mouse/colorValue" << QByteArray("300, -1, 7")
                                 << "255, 0, 7" + QString(", 9").repeated(33) << true;
        QTest::newRow("fixed colour fine") << false << "mouse/fixColor" << QByteArray("1, 2, 3") << "1, 2, 3" << false;
        // The default profile has no fixColor, so the missing third value stays empty.
        QTest::newRow("fixed colour, no default") << false << "mouse/fixColor" << QByteArray("1, 2") << "1, 2, " << true;
        QTest::newRow("pointer speed") << false << "mouse/mouseRate" << QByteArray("5000") << "337" << true;
        QTest::newRow("wheel lines") << false << "mouse/scrollRate" << QByteArray("250") << "1000" << true;
    }
    void hostileImportIsReadWithinRange()
    {
        QFETCH(bool, isGun);
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QString, read);
        QFETCH(bool, replaced);

        const auto write = [](const QString &file, const QByteArray &text) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        };
        // apConfig.bin sets the DPI range and pD.bin supplies the fallback values. Both are
        // written as raw text, so no other keys are present.
        write(path("apConfig.bin"), "[mouse]\nminDPI=200\nmaxDPI=12000\n");
        write(path("pD.bin"), "[mouse]\ndpiCount=6\nreportRate=3\ndpiValueArray=500, 1000, 1500, 2000, 3000, 4000, 5000, 6000\n"
                              "lightValue=1, 2, 4\ncolorValue=" + QByteArray("9, ").repeated(35) + "9\n"
                              "[mouseKeyMatrix]\n3=0, 0, 244, 0\n[mouseFwKeyMatrix]\n2=1, 0, 242, 0\n");
        // The key is split into its group and entry name, so the imported file holds only that one
        // entry.
        const QString group = key.section(u'/', 0, 0), name = key.section(u'/', 1);
        QByteArray text = "[" + group.toUtf8() + "]\n" + name.toUtf8() + "=" + stored + "\n";
        if (key == "mouse/currentDpiCount")
            text += "dpiCount=1\n";
        const QString pf = path("hostile.pf");
        write(pf, text);

        QStringList warnings;
        // QtMessageHandler is a plain function pointer, so the lambda cannot capture. A static
        // pointer lets it reach this row's list.
        static QStringList *sink;
        sink = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg)
                sink->append(m);
        });
        ProfileFiles files(dir);
        DeviceFamily family;
        family.isGun = isGun;
        files.setFamily(family);
        // Index 2 is p3.bin, which is the file the warnings must name.
        QVERIFY(files.replaceProfile(2, pf));
        files.setCurrentProfile(2);
        QVariant got;
        if (group == "mouseKeyMatrix")
            got = files.keyDefine(name, false);
        else if (group == "mouseFwKeyMatrix")
            got = [&] {
                const KeyMatrix::Entry e = KeyMatrix::entryAt(files.baseMatrix(), name.toInt());
                return QVariantList{int(e[0]), int(e[1]), int(e[2]), int(e[3])};
            }();
        else
            got = files.getData(key, false);
        // Reading a second time must add no warning, because each replaced value is logged exactly
        // once.
        files.getData(key, false);  // read again: the warning is not repeated
        qInstallMessageHandler(previous);

        QCOMPARE(StoreFiles::toText(got), read);
        // Replacing values on read must never rewrite the imported bytes.
        QCOMPARE(contents(path("p3.bin")), text);  // reading changes no file
        if (replaced) {
            QCOMPARE(warnings.filter(key).size(), 1);
            QVERIFY2(warnings.filter(key).first().contains(path("p3.bin")), qPrintable(warnings.join('\n')));
        } else {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        }
    }

    void resetGlobalCopiesTheFactoryFile()
    {
        ProfileFiles files(dir);
        // This pending global write must be dropped by the reset rather than saved over the
        // factory copy.
        files.setGlobalData("common/name", "pending");
        QVERIFY(files.resetGlobal());
        QCOMPARE(contents(path("apConfig.bin")), contents(path("apConfigD.bin")));
        QCOMPARE(files.getGlobalData("common/name").toString(), QStringLiteral("factory"));
        // The separate process sees the factory's icType 553 instead of 560, which shows the copy
        // is on disk.
        QCOMPARE(readInOtherProcess(path("apConfig.bin"), "mouse/icType"), QStringLiteral("553"));
    }

    void exportIsAByteCopy()
    {
        ProfileFiles files(dir);
        // This write is still pending when the export runs. The export must include it, and it
        // must also truncate the longer file already at the target.
        files.setData("mouse/reportRate", 3);
        const QString target = path("out.pf");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export that is longer than the profile ..................................");
        old.close();
        QVERIFY(files.exportProfile(0, target));
        QCOMPARE(contents(target), contents(path("p1.bin")));
        QVERIFY(contents(target).contains("reportRate=3"));
    }
};

int main(int argc, char **argv)
{
    // Read-back mode is checked before any Qt application exists. The child only prints one value
    // and returns 0.
    const QByteArray readBack = qgetenv("QUILLON_READBACK");
    if (!readBack.isEmpty()) {
        const QList<QByteArray> parts = readBack.split('|');
        QSettings s(QString::fromUtf8(parts.value(0)), QSettings::IniFormat);
        const QVariant v = s.value(QString::fromUtf8(parts.value(1)));
        QTextStream out(stdout);
        // A string list is printed bracketed and joined by '|'. Any other value is printed as its
        // string form.
        if (v.typeId() == QMetaType::QStringList)
            out << '[' << v.toStringList().join(QLatin1Char('|')) << ']';
        else
            out << v.toString();
        return 0;
    }
    QCoreApplication app(argc, argv);
    // Runs every private slot of the test object with the usual QtTest command-line arguments.
    TestProfileFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_profile_files.moc"
