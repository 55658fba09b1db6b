/*
 * Checks how DeviceTable turns an INI device list into DevInfo entries and how it picks HID
 * interface paths for one entry. Each read case writes INI text to a new file in a temporary
 * directory, opens it with QSettings and passes it to DeviceTable::read, then compares fields.
 * Counts and report lengths that are out of range are expected to log exactly one warning, which
 * is collected by a message handler installed before the first case. The resolvePaths cases build
 * a DevInfo by hand, give it stale paths, and check what an interface list writes over them.
 */
#include "DeviceTable.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Holds the warnings logged since the last clear. Each case that counts them clears the list
// first.
static QStringList warnings;
static void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Only warnings are kept, and other message types are dropped. Debug or info lines from the
    // code under test therefore never change a count.
    if (type == QtWarningMsg)
        warnings << text;
}

class DeviceTableTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // The static counter gives every call its own file name, such as apConfig1.bin then
    // apConfig2.bin. No case can then read keys left behind by an earlier one.
    DeviceTable::Table readIni(const QByteArray &text)
    {
        static int n = 0;
        const QString path = dir.filePath(QStringLiteral("apConfig%1.bin").arg(++n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        // The file is closed before QSettings opens the same path, so the written text is on disk
        // when it is read.
        f.close();
        QSettings config(path, QSettings::IniFormat);
        return DeviceTable::read(config);
    }

private slots:
    // The handler stays installed for the whole run and is never restored.
    void initTestCase() { qInstallMessageHandler(captureWarnings); }

    void shippedTableIsReadAsWritten()
    {
        // Hex fields are written without a 0x prefix, while sCode stays plain text.
        const auto table = readIni("[common]\ndeviceCount=2\n"
                                   "[0]\ntype=0\nvid=04d9\npid=8008\nusagePage=ff01\nusage=0001\n"
                                   "usagePage2=ff02\nusage2=0001\nreportLength=64\nisEncode=false\n"
                                   "sCode=725194\n"
                                   "[1]\ntype=1\nvid=04d9\npid=a1ee\nusagePage=ff00\nusage=ff00\n"
                                   "usagePage2=ff01\nusage2=ff01\nreportLength=32\nisEncode=true\n"
                                   "sCode=ab12cd\n");
        QCOMPARE(table.size(), 2);
        const DevInfo &k = *table[0];
        QCOMPARE(k.type, 0);
        QCOMPARE(k.vid, 0x04d9);
        QCOMPARE(k.pid, 0x8008);
        QCOMPARE(k.usagePage, 0xff01);
        QCOMPARE(k.usage, 0x0001);
        QCOMPARE(k.usagePage2, 0xff02);
        QCOMPARE(k.usage2, 0x0001);
        QCOMPARE(k.reportLength, 64);
        QCOMPARE(k.isEncode, false);
        const DevInfo &m = *table[1];
        QCOMPARE(m.type, 1);
        QCOMPARE(m.pid, 0xa1ee);
        QCOMPARE(m.usage2, 0xff01);
        QCOMPARE(m.reportLength, 32);
        QCOMPARE(m.isEncode, true);
        QCOMPARE(m.sCode, QStringLiteral("ab12cd"));
        // The INI holds no paths, so after read both stay empty until resolvePaths fills them.
        QVERIFY(m.path.isEmpty() && m.path2.isEmpty());
    }

    void missingKeysTakeDefaultsAndBadHexGivesZero()
    {
        // vid=zz reads as 0, and the missing keys take their defaults: report length 32, isEncode
        // false, and sCode 725194.
        const auto table = readIni("[common]\ndeviceCount=1\n[0]\nvid=zz\npid=a1ee\ntype=\n");
        QCOMPARE(table.size(), 1);
        const DevInfo &e = *table[0];
        QCOMPARE(e.type, 0);  // present but not hexadecimal
        QCOMPARE(e.vid, 0);
        QCOMPARE(e.pid, 0xa1ee);
        QCOMPARE(e.usagePage, 0);
        QCOMPARE(e.reportLength, 32);
        QCOMPARE(e.isEncode, false);
        QCOMPARE(e.sCode, QStringLiteral("725194"));

        const auto untyped = readIni("[common]\ndeviceCount=1\n[0]\nvid=04d9\n");
        // An empty type= gives 0, but a missing type key gives -1.
        QCOMPARE(untyped[0]->type, -1);  // absent
    }

    void countBoundsTheTable_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("size");
        QTest::newRow("no file content") << QByteArray() << 0;
        QTest::newRow("count 0") << QByteArray("[common]\ndeviceCount=0\n[0]\nvid=1\n") << 0;
        // A count of 3 with only one group still yields 3 entries, because the count sets the
        // size, not the groups.
        QTest::newRow("count beyond groups")
            << QByteArray("[common]\ndeviceCount=3\n[0]\nvid=1\n") << 3;
        QTest::newRow("count not a number") << QByteArray("[common]\ndeviceCount=x\n") << 0;
        // 64 is the largest count that is accepted.
        QTest::newRow("count at the limit") << QByteArray("[common]\ndeviceCount=64\n") << 64;
        // A hand-edited count must not hang the start or exhaust memory: refused, with one line.
        QTest::newRow("count above the limit") << QByteArray("[common]\ndeviceCount=65\n[0]\nvid=1\n") << 0;
        QTest::newRow("count 2147483647") << QByteArray("[common]\ndeviceCount=2147483647\n") << 0;
    }
    void countBoundsTheTable()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, size);
        warnings.clear();
        QCOMPARE(readIni(ini).size(), size);
        // Refused rows are picked out by their data tags. Renaming a row so that it loses "above"
        // or the number changes what it expects.
        const bool refused = QByteArray(QTest::currentDataTag()).contains("above")
            || QByteArray(QTest::currentDataTag()).contains("2147483647");
        QCOMPARE(warnings.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY(warnings.first().contains(QStringLiteral("common/deviceCount")));
    }

    // A report length must fit the link's 512-byte buffer; others fall back to 32 with one line.
    void reportLengthBounds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("length");
        QTest::newRow("1") << QByteArray("1") << 1;
        QTest::newRow("512") << QByteArray("512") << 512;
        // Lengths above 512, zero and negative ones all fall back to 32.
        QTest::newRow("513") << QByteArray("513") << 32;
        QTest::newRow("2147483647") << QByteArray("2147483647") << 32;
        QTest::newRow("0") << QByteArray("0") << 32;
        QTest::newRow("-5") << QByteArray("-5") << 32;
    }
    void reportLengthBounds()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, length);
        warnings.clear();
        const auto table = readIni("[common]\ndeviceCount=1\n[0]\nreportLength=" + value + "\n");
        QCOMPARE(table.size(), 1);
        QCOMPARE(table[0]->reportLength, length);
        // A valid 32 can't be added as a row, because 32 here always means the fallback and so
        // expects a warning.
        QCOMPARE(warnings.size(), length == 32 ? 1 : 0);
        if (length == 32)
            QVERIFY(warnings.first().contains(QStringLiteral("0/reportLength")));
    }

    void pathsFollowEnumerationOrder_data()
    {
        using L = QList<DeviceTable::HidInterface>;
        QTest::addColumn<L>("interfaces");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("path2");
        // With nothing matching, both stale paths are replaced by empty strings.
        QTest::newRow("none") << L{} << QString() << QString();
        QTest::newRow("both interfaces")
            << L{{"a", 0xff00, 0xff00}, {"b", 0xff01, 0xff01}} << "a" << "b";
        // When two interfaces match the first channel, the later one wins: a, then c, gives c.
        QTest::newRow("later match wins")
            << L{{"a", 0xff00, 0xff00}, {"c", 0xff00, 0xff00}, {"b", 0xff01, 0xff01}} << "c" << "b";
        QTest::newRow("first only") << L{{"a", 0xff00, 0xff00}, {"x", 1, 2}} << "a" << QString();
        // Usage page and usage must both match, so ff00 with 0001 fails against usage ff00.
        QTest::newRow("usage page alone is not enough")
            << L{{"a", 0xff00, 0x0001}, {"b", 0xff01, 0x0002}} << QString() << QString();
    }
    void pathsFollowEnumerationOrder()
    {
        QFETCH(QList<DeviceTable::HidInterface>, interfaces);
        QFETCH(QString, path);
        QFETCH(QString, path2);
        DevInfo e;
        e.usagePage = 0xff00;
        e.usage = 0xff00;
        e.usagePage2 = 0xff01;
        e.usage2 = 0xff01;
        e.path = QStringLiteral("stale");
        e.path2 = QStringLiteral("stale");
        DeviceTable::resolvePaths(e, interfaces);
        QCOMPARE(e.path, path);
        QCOMPARE(e.path2, path2);
    }

    void oneInterfaceCanServeBothChannels()
    {
        DevInfo e;
        e.usagePage = e.usagePage2 = 0xff00;
        e.usage = e.usage2 = 0x0001;
        // A single interface matching both pairs fills path and path2 alike. Matching the first
        // channel does not keep it from the second.
        DeviceTable::resolvePaths(e, {{QStringLiteral("only"), 0xff00, 0x0001}});
        QCOMPARE(e.path, QStringLiteral("only"));
        QCOMPARE(e.path2, QStringLiteral("only"));
    }
};

QTEST_GUILESS_MAIN(DeviceTableTest)
#include "tst_devicetable.moc"
