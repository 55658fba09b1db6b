// Profile and configuration files on real files in a temporary folder. Files are prepared by
// other settings objects and synced; read-backs go through fresh objects, the raw file, or a
// separate process.
#include "../stores/DiskRead.h"
#include "ProfileFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeIni(const QString &path, const QVariantMap &values)
{
    QSettings s(path, QSettings::IniFormat);
    s.clear();
    for (auto it = values.begin(); it != values.end(); ++it)
        s.setValue(it.key(), it.value());
    s.sync();
    QCOMPARE(s.status(), QSettings::NoError);
}

// Reads one key in a separate process (this test binary in read-back mode).
QString readInOtherProcess(const QString &path, const QString &key)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_READBACK"), path + QLatin1Char('|') + key);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {});
    if (!p.waitForFinished(30000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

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
        writeIni(path("apConfig.bin"), {{"mouse/icType", "560"}, {"mouse/isGun", true}, {"common/name", "Q88"}});
        writeIni(path("apConfigD.bin"), {{"mouse/icType", "553"}, {"common/name", "factory"}});
        writeIni(path("pD.bin"), {{"mouse/dpiCount", 6}, {"mouse/reportRate", 3},
                                  {"mouseKeyMatrix/3", QVariantList{0, 0, 244, 0}}});
        for (int n = 1; n <= 10; ++n)
            writeIni(path(QStringLiteral("p%1.bin").arg(n)),
                     {{"mouse/dpiCount", n}, {"mouse/reportRate", 0}, {"mouse/name", QStringLiteral("profile %1").arg(n)},
                      {"mouseKeyMatrix/3", QVariantList{0, 0, 240 + n % 5, 0}}});
    }

    void recoveryReadsTheDefaultProfile()
    {
        ProfileFiles files(dir);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 1);
        files.setCurrentProfile(4);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 5);
        QCOMPARE(files.getData("mouse/dpiCount", true).toInt(), 6);
        QCOMPARE(files.keyDefine("3", true), (QVariantList{"0", "0", "244", "0"}));  // numbers arrive as strings
        QCOMPARE(files.keyDefine("3", false), (QVariantList{"0", "0", "240", "0"}));
    }

    void writesGoToTheCurrentProfileOnly()
    {
        ProfileFiles files(dir);
        files.setCurrentProfile(3);
        files.setData("mouse/reportRate", 2);
        files.setDataList("mouse/fixColor", {1, 2, 3});
        files.setGlobalData("common/language", "English");
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(contents(path(QStringLiteral("p%1.bin").arg(n))).contains("reportRate=2"), n == 4);
        QCOMPARE(readInOtherProcess(path("p4.bin"), "mouse/reportRate"), QStringLiteral("2"));
        QCOMPARE(readInOtherProcess(path("p4.bin"), "mouse/fixColor"), QStringLiteral("[1|2|3]"));
        QCOMPARE(readInOtherProcess(path("apConfig.bin"), "common/language"), QStringLiteral("English"));
    }

    void qt4Conversions()
    {
        writeIni(path("p1.bin"), {{"plain", "word"}, {"number", 7}, {"list", QStringList{"a", "b"}},
                                  {"mouseKeyMatrix/0", "text"}, {"mouseFwKeyMatrix/2", QVariantList{8, 0, 300, 2}}});
        ProfileFiles files(dir);
        QVERIFY(!files.getData("absent", false).isValid());
        QVERIFY(files.getDataList("absent", false).isEmpty());
        QVERIFY(files.getDataList("plain", false).isEmpty());  // a plain string is no list
        QVERIFY(files.getDataList("number", false).isEmpty());
        QCOMPARE(files.getDataList("list", false), (QVariantList{"a", "b"}));
        QVERIFY(files.keyDefine("0", false).isEmpty());
        QVERIFY(files.keyDefine("15", false).isEmpty());
        QVERIFY(!files.getGlobalData("absent").isValid());
        // The base matrix turns the file's strings into bytes; absent entries are zero.
        const KeyMatrix::Matrix base = files.baseMatrix();
        QCOMPARE(int(base[8]), 8);
        QCOMPARE(int(base[10]), 300 & 0xFF);
        QCOMPARE(int(base[11]), 2);
        QCOMPARE(int(base[0]), 0);
    }

    void storeKeyMatrixWritesSixteenEntries()
    {
        ProfileFiles files(dir);
        files.setCurrentProfile(1);
        QVariantList src;
        for (int i = 0; i < 64; ++i)
            src << i;
        files.storeKeyMatrix(src);
        QCOMPARE(readInOtherProcess(path("p2.bin"), "mouseKeyMatrix/15"), QStringLiteral("[60|61|62|63]"));
        DiskSettings fresh(path("p2.bin"));
        QCOMPARE(fresh.value("mouseKeyMatrix/3").toStringList(), (QStringList{"12", "13", "14", "15"}));
    }

    void resetAndCopyReplaceWholeFiles()
    {
        ProfileFiles files(dir);
        files.setCurrentProfile(2);
        QVERIFY(files.resetProfile(2));
        QCOMPARE(contents(path("p3.bin")), contents(path("pD.bin")));
        QCOMPARE(files.currentProfile(), 2);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 6);  // the current profile sees it at once

        const QByteArray p5 = contents(path("p5.bin"));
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
        QVERIFY(!files.replaceProfile(0, path("missing.pf")));
        QCOMPARE(contents(path("p1.bin")), before);
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 1);
        QVERIFY(!files.replaceProfile(10, path("pD.bin")));  // no such profile
        QVERIFY(!files.exportProfile(0, path("no/such/folder/x.pf")));

        QFile::remove(path("apConfigD.bin"));
        const QByteArray global = contents(path("apConfig.bin"));
        QVERIFY(!files.resetGlobal());
        QCOMPARE(contents(path("apConfig.bin")), global);
        QCOMPARE(files.getGlobalData("mouse/icType").toString(), QStringLiteral("560"));
    }

    void importReplacesProfile()
    {
        const QString pf = path("import.pf");
        writeIni(pf, {{"mouse/dpiCount", 42}});
        ProfileFiles files(dir);
        QVERIFY(files.replaceProfile(0, pf));
        QCOMPARE(contents(path("p1.bin")), contents(pf));
        QCOMPARE(files.getData("mouse/dpiCount", false).toInt(), 42);
    }

    void resetGlobalCopiesTheFactoryFile()
    {
        ProfileFiles files(dir);
        files.setGlobalData("common/name", "pending");
        QVERIFY(files.resetGlobal());
        QCOMPARE(contents(path("apConfig.bin")), contents(path("apConfigD.bin")));
        QCOMPARE(files.getGlobalData("common/name").toString(), QStringLiteral("factory"));
        QCOMPARE(readInOtherProcess(path("apConfig.bin"), "mouse/icType"), QStringLiteral("553"));
    }

    void exportIsAByteCopy()
    {
        ProfileFiles files(dir);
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
    const QByteArray readBack = qgetenv("QUILLON_READBACK");
    if (!readBack.isEmpty()) {
        const QList<QByteArray> parts = readBack.split('|');
        QSettings s(QString::fromUtf8(parts.value(0)), QSettings::IniFormat);
        const QVariant v = s.value(QString::fromUtf8(parts.value(1)));
        QTextStream out(stdout);
        if (v.typeId() == QMetaType::QStringList)
            out << '[' << v.toStringList().join(QLatin1Char('|')) << ']';
        else
            out << v.toString();
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestProfileFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_profile_files.moc"
