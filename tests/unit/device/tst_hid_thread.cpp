#include "HidLinkOwner.h"
#include "Hid_Thread.h"
#include "Scrambling.h"
#include "emulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// ---- virtual clock: every fixed delay of the link advances it, and the emulator log reads it
static double virtualSeconds = 0;
static double virtualNow() { return virtualSeconds; }

// ---- debug channel capture
static QStringList debugLines;
static QtMessageHandler previousHandler = nullptr;
static void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg)
        debugLines << text;
    else if (previousHandler)
        previousHandler(type, context, text);
}

class RecordingOwner : public HidLinkOwner
{
public:
    bool gun = false;
    QString family = QStringLiteral("553");
    QList<int> stages;
    QStringList balloons;
    int disabled = 0;
    Qt::HANDLE lastThread = nullptr;

    void setCurrentDPI(int stage) override
    {
        stages << stage;
        lastThread = QThread::currentThreadId();
    }
    void showBalloon(const QString &title, const QString &text) override
    {
        balloons << title + QLatin1Char('|') + text;
        lastThread = QThread::currentThreadId();
    }
    // The owner's text for the stage; which text a stage shows is the language store's rule.
    QString dpiSwitchText(int stage) const override { return QStringLiteral("stage %1").arg(stage); }
    void disableView() override
    {
        ++disabled;
        lastThread = QThread::currentThreadId();
    }
};

struct LogEntry {
    QString op;
    QByteArray data;  // raw bytes as they crossed the interface
    double t = 0;
    int ret = 0;
    int iface = -1;
};

class TestHidThread : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString logPath;
    QString tracePath;
    Hid_Thread *hid = nullptr;
    RecordingOwner owner;
    QList<int> delays;

    struct Device {
        QString family = QStringLiteral("553");
        int reportLength = 32;
        bool isEncode = false;
        QString sCode = QStringLiteral("725194");
        QString timing;  // the firmware's timing options; empty: the defaults
    };

    // One emulated device; the link's table entry is resolved from hid_enumerate as detection does.
    void setUpDevice(const Device &d, int tableReportLength = -1, const QString &tableCode = {})
    {
        const QString ini = dir.filePath(QStringLiteral("emu.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[device0]\nvid=04d9\npid=a1ee\nfamily=%1\nreportLength=%2\n"
                               "isEncode=%3\nsCode=%4\ntiming=%5\n")
                    .arg(d.family)
                    .arg(d.reportLength)
                    .arg(d.isEncode ? "true" : "false", d.sCode, d.timing)
                    .toUtf8());
        f.close();
        emu::reset(ini.toStdString());

        auto e = QSharedPointer<DevInfo>::create();
        e->type = 1;
        e->vid = 0x04d9;
        e->pid = 0xa1ee;
        e->usagePage = 0xff00;
        e->usage = 0xff00;
        e->usagePage2 = 0xff01;
        e->usage2 = 0xff01;
        e->reportLength = tableReportLength >= 0 ? tableReportLength : d.reportLength;
        e->isEncode = d.isEncode;
        e->sCode = tableCode.isEmpty() ? d.sCode : tableCode;
        hid_device_info *all = hid_enumerate(e->vid, e->pid);
        for (auto *i = all; i; i = i->next) {
            if (i->usage_page == e->usagePage && i->usage == e->usage)
                e->path = QString::fromLocal8Bit(i->path);
            if (i->usage_page == e->usagePage2 && i->usage == e->usage2)
                e->path2 = QString::fromLocal8Bit(i->path);
        }
        hid_free_enumeration(all);
        QVERIFY(!e->path.isEmpty());
        QVERIFY(!e->path2.isEmpty());
        hid->deviceList = {e};
        hid->setFamily(owner.family == QLatin1String("560"), owner.gun);
        hid->currentIndex = 0;
        scrambling::loadSecrecyCode(Hid_Thread::secrecyCode, e->sCode.toLatin1().constData(),
                                    int(e->sCode.size()));
        startLog();
    }

    void startLog()
    {
        emu::setLogPath({});
        QFile::remove(logPath);
        emu::setLogPath(logPath.toStdString());
        delays.clear();
        debugLines.clear();
    }

    QList<LogEntry> log(const QString &op = {})
    {
        QList<LogEntry> out;
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const auto lines = f.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            LogEntry e{o.value("op").toString(), QByteArray::fromHex(o.value("data").toString().toLatin1()),
                       o.value("t").toDouble(), o.value("ret").toInt(), o.value("iface").toInt(-1)};
            if (op.isEmpty() || e.op == op)
                out << e;
        }
        return out;
    }

    // The plain command blocks the device received (unscrambled with the device's code if needed).
    QList<QByteArray> sentBlocks()
    {
        QList<QByteArray> out;
        for (const LogEntry &e : log(QStringLiteral("send_feature"))) {
            QByteArray block = e.data.mid(1);
            if (hid->deviceList.value(0) && hid->deviceList.value(0)->isEncode)
                scrambling::decipher(reinterpret_cast<uint8_t *>(block.data()), Hid_Thread::secrecyCode);
            out << block.toHex();
        }
        return out;
    }

    static QByteArray block(std::initializer_list<int> bytes)
    {
        QByteArray b(7, 0);
        int i = 0;
        for (int x : bytes)
            b[i++] = char(x);
        b.append(char(scrambling::checksum(reinterpret_cast<const uint8_t *>(b.constData()))));
        return b.toHex();
    }

    // Reads that brought a report (the link's wait for a stale report before the block brings none).
    int reportsRead()
    {
        const auto reads = log(QStringLiteral("read"));
        return int(std::count_if(reads.begin(), reads.end(), [](const LogEntry &e) { return e.ret > 0; }));
    }

    QJsonObject state() { return QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0"))).object(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        logPath = dir.filePath(QStringLiteral("emu.log"));
        previousHandler = qInstallMessageHandler(captureMessages);
        // The wire trace is switched on once per process, before the link's first call.
        tracePath = dir.filePath(QStringLiteral("trace.jsonl"));
        qputenv("QUILLON_TRACE", tracePath.toLocal8Bit());
        emu::setClock(&virtualNow);
    }

    void init()
    {
        hid = new Hid_Thread;
        hid->owner = &owner;
        owner = RecordingOwner();
        hid->setDelayFunction([this](int ms) {
            delays << ms;
            virtualSeconds += ms / 1000.0;
        });
    }

    void cleanup()
    {
        delete hid;
        hid = nullptr;
        emu::setLogPath({});
    }

    // What the tests of record reads rely on from the emulated mouse, as usbhid and the firmware
    // behave: the reports of a record go out one per poll of the endpoint, and while nobody
    // polls the next one waits in the endpoint, where a new command block leaves it for the next
    // handle's first poll. Against a mouse that sent a whole record at one poll, or kept nothing
    // back, the link's tests would pass without showing anything; here they fail.
    void firmwareModelTheLinkTestsRelyOn()
    {
        const auto block = [](int code, int p1) {
            QByteArray b(9, 0);
            b[1] = char(code);
            b[2] = char(p1);
            b[8] = char(scrambling::checksum(reinterpret_cast<const uint8_t *>(b.constData() + 1)));
            return b;
        };
        const auto read = [](hid_device *h) {
            QByteArray buffer(33, 0);
            const int n = hid_read_timeout(h, reinterpret_cast<unsigned char *>(buffer.data()), buffer.size(), 3000);
            return buffer.left(qMax(n, 0));
        };
        const auto send = [](hid_device *h, const QByteArray &b) {
            return hid_send_feature_report(h, reinterpret_cast<const unsigned char *>(b.constData()), size_t(b.size()));
        };
        const auto record = [this](int n) {
            return QByteArray::fromHex(state().value("profiles").toArray().at(n).toString().toLatin1());
        };

        // One report per poll: report k cannot be there before k + 1 intervals after the open.
        setUpDevice({QStringLiteral("560"), 32, false, QStringLiteral("725194"), QStringLiteral("poll=40")});
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        hid_device *h = hid_open_path("emu:0:0");
        QVERIFY(h);
        QCOMPARE(send(h, block(0x8C, 1)), 9);
        QByteArray whole;
        for (int k = 0; k < 4; ++k) {
            const QByteArray chunk = read(h);
            QCOMPARE(chunk.size(), 32);
            QVERIFY2(sinceOpen.elapsed() >= 40 * (k + 1) - 1,
                     qPrintable(QStringLiteral("report %1 after %2 ms").arg(k).arg(sinceOpen.elapsed())));
            whole += chunk;
        }
        QCOMPARE(whole.toHex(), record(1).toHex());
        hid_close(h);

        // Nobody polls: the record stays in the mouse; a new block keeps the report that waits
        // in the endpoint, and the next handle gets it first.
        setUpDevice({QStringLiteral("560"), 32, false, QStringLiteral("725194"), QStringLiteral("poll=400")});
        for (uchar n : {1, 2}) {  // records whose every report differs
            QByteArray distinct(128, 0);
            for (int i = 0; i < 128; ++i)
                distinct[i] = char(n * 128 + i);
            hid->hid560_0CH_setProfile(reinterpret_cast<uchar *>(distinct.data()), n);
            QCOMPARE(record(n), distinct);
        }
        h = hid_open_path("emu:0:0");
        QVERIFY(h);
        QCOMPARE(send(h, block(0x8C, 1)), 9);
        QCOMPARE(read(h).toHex(), record(1).left(32).toHex());
        hid_close(h);
        const int unsent = state().value("reportsUnsent").toInt();
        QVERIFY2(unsent >= 1 && unsent <= 3, qPrintable(QString::number(unsent)));
        QTest::qWait(100);
        QCOMPARE(state().value("reportsUnsent").toInt(), unsent);
        h = hid_open_path("emu:0:0");
        QVERIFY(h);
        QCOMPARE(send(h, block(0x8C, 2)), 9);
        const qsizetype waiting = 32 * (4 - unsent);
        QCOMPARE(read(h).toHex(), record(1).mid(waiting, 32).toHex());
        hid_close(h);
    }

    void slotOrder()
    {
        const QStringList expected = {
            "hidCS(uchar*)", "chkDeviceIsEnCode(int)", "USBDataEncryption(uchar*,uchar*)",
            "USBDataDecipher(uchar*,uchar*)", "hid553_00H_GetSecrecyCode(uchar&,uchar&,uchar&,uchar&)",
            "hid553_83H_GetKeyboardoption(uchar&,uchar&,uchar&,uchar&)",
            "hid560_81H_GetKeyboardoption(uchar&,uchar&)", "hid560_82H_GetCurrentProfile(uchar&)",
            "hid560_84H_GetCurrentDPI(uchar&,uchar&)", "hid553_8BH_GetCurrentDPI(uchar&)",
            "hid553_03H_SetKeyboardoption(uchar,uchar,uchar,uchar)",
            "hid553_04H_SetGunData(uchar,uchar,uchar,uchar)", "hid560_01H_SetKeyboardoption(uchar,uchar)",
            "hid553_01H_SetReportRate(uchar)", "hid560_03H_SetReportRate(uchar)",
            "hid560_04H_SetCurrentDPI(uchar)", "hid553_0BH_SetCurrentDPI(uchar)",
            "hid553_12H_SetKeyMatrix(uchar*,uchar)", "hid560_0DH_SetKeyMatrix(uchar*,uchar)",
            "hid560_0CH_setProfile(uchar*,uchar)", "hid560_8CH_readProfile(uchar*,uchar)",
            "hid560_02H_SetCurrentProfile(uchar)", "hid553_13H_SetMacroKey(uchar,uchar*)",
            "hid560_0FH_SetMacroKey(uchar,uchar*)", "hid553_11H_SetDPISet(uchar,uchar*)",
            "hid553_02H_SetCurrentKeyMatrix(uchar)", "hid553_0DH_SetRGBLedEffect(uchar,uchar,uchar)",
            "hid553_0CH_SetFixLEDColor(uchar*)", "hid553_10H_SetLED8StageColor(uchar,uchar*)"};
        const QMetaObject *mo = &Hid_Thread::staticMetaObject;
        QStringList names;
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            if (mo->method(i).methodType() == QMetaMethod::Slot && mo->method(i).access() == QMetaMethod::Public)
                names << QString::fromLatin1(mo->method(i).methodSignature());
        QCOMPARE(names, expected);
        // Every row of the command table is run by the slot it names.
        for (const commands::Command &c : commands::table) {
            const QString slot = QString::fromLatin1(c.slot) + QLatin1Char('(');
            QVERIFY2(std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.startsWith(slot); }),
                     c.slot);
        }
        QCOMPARE(QList<QByteArray>(mo->method(mo->indexOfSlot("USBDataEncryption(uchar*,uchar*)")).parameterNames()),
                 (QList<QByteArray>{"FIFOBuf", "SecrecyCode"}));
    }

    // Every Set command: its block on the wire and its payload reports, plain and scrambled.
    void setCommandBlocks_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("isEncode");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("expectedBlock");
        QTest::addColumn<int>("payloadReports");
        QTest::addColumn<bool>("settle");

        for (bool enc : {false, true}) {
            const char *tag = enc ? " scrambled" : " plain";
            auto row = [&](const char *name, const char *family, int cmd, QByteArray blk, int reports, bool settle) {
                QTest::newRow((QByteArray(name) + tag).constData()) << QString::fromLatin1(family) << enc << cmd
                                                                    << blk << reports << settle;
            };
            row("553 01H", "553", 0, block({0x01, 0x04}), 0, true);
            row("553 02H", "553", 1, block({0x02, 0x03}), 0, true);
            row("553 03H", "553", 2, block({0x03, 1, 2, 3, 4}), 0, false);
            row("553 04H", "553", 3, block({0x04, 0, 9, 8, 7, 1}), 0, false);
            row("553 0BH", "553", 4, block({0x0B, 2}), 0, true);
            row("553 0CH", "553", 5, block({0x0C, 0xff, 0x80, 0x01}), 0, true);
            row("553 0DH", "553", 6, block({0x0D, 5, 6, 7}), 0, true);
            row("553 10H type 2", "553", 7, block({0x10, 2, 4}), 1, true);
            row("553 10H type 1", "553", 8, block({0x10, 1, 24}), 1, true);
            row("553 11H", "553", 9, block({0x11, 4, 8}), 1, true);
            row("553 12H", "553", 10, block({0x12, 1, 0x40, 0x08}), 2, true);
            row("553 13H", "553", 11, block({0x13, 3, 0x80}), 4, true);
            row("560 01H", "560", 12, block({0x01, 0x0a, 0x0b}), 0, false);
            row("560 02H", "560", 13, block({0x02, 1}), 0, false);
            row("560 0CH", "560", 14, block({0x0C, 2, 0x80}), 4, true);
            row("560 0DH", "560", 15, block({0x0D, 1, 0x80}), 4, true);
            row("560 0FH", "560", 16, block({0x0F, 7, 0x80}), 4, true);
        }
    }
    void setCommandBlocks()
    {
        QFETCH(QString, family);
        QFETCH(bool, isEncode);
        QFETCH(int, command);
        QFETCH(QByteArray, expectedBlock);
        QFETCH(int, payloadReports);
        QFETCH(bool, settle);
        setUpDevice({family, 32, isEncode, QStringLiteral("A1b2C3")});

        uchar payload[128];
        for (int i = 0; i < 128; ++i)
            payload[i] = uchar(0x80 + i);
        switch (command) {
        case 0: hid->hid553_01H_SetReportRate(4); break;
        case 1: hid->hid553_02H_SetCurrentKeyMatrix(3); break;
        case 2: hid->hid553_03H_SetKeyboardoption(1, 2, 3, 4); break;
        case 3: hid->hid553_04H_SetGunData(9, 8, 7, 1); break;
        case 4: hid->hid553_0BH_SetCurrentDPI(2); break;
        case 5: { uchar c[3] = {0xff, 0x80, 0x01}; hid->hid553_0CH_SetFixLEDColor(c); break; }
        case 6: hid->hid553_0DH_SetRGBLedEffect(5, 6, 7); break;
        case 7: hid->hid553_10H_SetLED8StageColor(2, payload); break;
        case 8: hid->hid553_10H_SetLED8StageColor(1, payload); break;
        case 9: hid->hid553_11H_SetDPISet(4, payload); break;
        case 10: hid->hid553_12H_SetKeyMatrix(payload, 1); break;
        case 11: hid->hid553_13H_SetMacroKey(3, payload); break;
        case 12: hid->hid560_01H_SetKeyboardoption(0x0a, 0x0b); break;
        case 13: hid->hid560_02H_SetCurrentProfile(1); break;
        case 14: hid->hid560_0CH_setProfile(payload, 2); break;
        case 15: hid->hid560_0DH_SetKeyMatrix(payload, 1); break;
        case 16: hid->hid560_0FH_SetMacroKey(7, payload); break;
        }

        QCOMPARE(sentBlocks(), QList<QByteArray>{expectedBlock});
        if (isEncode)  // scrambled on the wire, never the plain block
            QVERIFY(log("send_feature").first().data.mid(1).toHex() != expectedBlock);
        QCOMPARE(log("send_feature").first().data.size(), 9);
        QCOMPARE(int(log("send_feature").first().data.at(0)), 0);

        const auto writes = log(QStringLiteral("write"));
        QCOMPARE(writes.size(), payloadReports);
        const int announced = uchar(QByteArray::fromHex(expectedBlock).at(2));
        int offset = 0;
        for (const LogEntry &w : writes) {
            QCOMPARE(w.data.size(), 33);
            QCOMPARE(int(w.data.at(0)), 0);
            const int chunk = std::min(announced, 32);
            for (int i = 0; i < 32; ++i) {
                const int at = offset + i;
                // 0DH on family 560 pads the 64-byte matrix with zeros to 128 bytes
                const uchar want = i >= chunk ? 0 : (command == 15 && at >= 64) ? 0 : payload[at];
                QCOMPARE(uchar(w.data.at(1 + i)), want);
            }
            offset += chunk;
        }
        QList<int> expectedDelays;
        if (settle)
            expectedDelays << 64 << 64;
        for (int i = 0; i < payloadReports; ++i)
            expectedDelays << 120;
        if (settle && payloadReports)
            expectedDelays << 64 << 64;
        if (!settle)
            expectedDelays << 8;
        QCOMPARE(delays, expectedDelays);
        QCOMPARE(state().value("violations").toInt(), 0);
        QVERIFY(hid->hidIdle);
        QVERIFY(!hid->cmdHandle);
    }

    // The scrambled block on the wire, against a vector worked out by hand from the algorithm.
    void scrambledBlockOnTheWire()
    {
        setUpDevice({QStringLiteral("553"), 32, true, QStringLiteral("725194")});
        uchar matrix[64] = {};
        hid->hid553_12H_SetKeyMatrix(matrix, 1);
        QCOMPARE(log("send_feature").first().data.toHex(), QByteArray("00b5d2b620779d7867"));
        QCOMPARE(state().value("violations").toInt(), 0);
    }

    // Chunking by report length; a length that does not divide the payload sends what follows it.
    void chunking_data()
    {
        QTest::addColumn<int>("reportLength");
        QTest::addColumn<int>("reports");
        QTest::newRow("32") << 32 << 4;
        QTest::newRow("64") << 64 << 2;
        QTest::newRow("48") << 48 << 3;
    }
    void chunking()
    {
        QFETCH(int, reportLength);
        QFETCH(int, reports);
        setUpDevice({QStringLiteral("553"), reportLength, false, QStringLiteral("725194")});
        hid->dataBuffer[128] = 0xEE;  // what follows the payload in the buffer
        uchar macro[128];
        for (int i = 0; i < 128; ++i)
            macro[i] = uchar(i + 1);
        hid->hid553_13H_SetMacroKey(2, macro);
        const auto writes = log(QStringLiteral("write"));
        QCOMPARE(writes.size(), reports);
        for (int r = 0; r < reports; ++r) {
            QCOMPARE(writes[r].data.size(), reportLength + 1);
            if (r > 0)
                QCOMPARE(qRound((writes[r].t - writes[r - 1].t) * 1000), 120);
        }
        QCOMPARE(qRound((writes[0].t - log("send_feature").first().t) * 1000), 128);
        if (reportLength == 48)
            QCOMPARE(uchar(writes.last().data.at(1 + 32)), uchar(0xEE));
        QCOMPARE(state().value("violations").toInt(), 0);
        QCOMPARE(state().value("macros").toArray().at(1).toString().toLatin1(),
                 QByteArray(reinterpret_cast<char *>(macro), 128).toHex());

        // The device holds the record whole; reading it back splits the same way.
        QByteArray record(128, 0);
        if (reportLength != 48) {
            setUpDevice({QStringLiteral("560"), reportLength, false, QStringLiteral("725194")});
            hid->hid560_0CH_setProfile(macro, 3);
            startLog();
            hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 3);
            QCOMPARE(record, QByteArray(reinterpret_cast<char *>(macro), 128));
            QCOMPARE(reportsRead(), 128 / reportLength);
        }
    }

    void smallPayloadIsOneZeroPaddedReport()
    {
        setUpDevice({});
        uchar dpi[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        hid->hid553_11H_SetDPISet(4, dpi);
        const auto writes = log(QStringLiteral("write"));
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes[0].data, QByteArray::fromHex("000102030405060708") + QByteArray(24, 0));
    }

    void getCommands_data()
    {
        QTest::addColumn<bool>("isEncode");
        QTest::newRow("plain") << false;
        QTest::newRow("scrambled") << true;
    }
    void getCommands()
    {
        QFETCH(bool, isEncode);
        setUpDevice({QStringLiteral("553"), 32, isEncode, QStringLiteral("Zq81xY")});
        hid->hid553_03H_SetKeyboardoption(0x11, 0x22, 0x33, 0x44);
        hid->hid553_0BH_SetCurrentDPI(3);
        uchar a = 0, b = 0, c = 0, d = 0, stage = 0;
        startLog();
        hid->hid553_83H_GetKeyboardoption(a, b, c, d);
        QCOMPARE(QList<int>({a, b, c, d}), QList<int>({0x11, 0x22, 0x33, 0x44}));
        hid->hid553_8BH_GetCurrentDPI(stage);
        QCOMPARE(int(stage), 3);
        a = 0x12, b = 0x34, c = 0x56, d = 0x78;
        hid->hid553_00H_GetSecrecyCode(a, b, c, d);
        QCOMPARE(QList<int>({a, b, c, d}), QList<int>({0x12, 0x34, 0x56, 0x78}));
        QCOMPARE(sentBlocks(), (QList<QByteArray>{block({0x83}), block({0x8B}), block({0x00, 0x12, 0x34, 0x56, 0x78})}));
        QCOMPARE(delays, QList<int>{});  // queries wait for nothing

        setUpDevice({QStringLiteral("560"), 32, isEncode, QStringLiteral("Zq81xY")});
        hid->hid560_01H_SetKeyboardoption(0x21, 0x42);
        hid->hid560_02H_SetCurrentProfile(2);
        hid->hid560_04H_SetCurrentDPI(5);
        uchar p = 0, x = 1, y = 0;
        startLog();
        hid->hid560_81H_GetKeyboardoption(a, b);
        QCOMPARE(QList<int>({a, b}), QList<int>({0x21, 0x42}));
        hid->hid560_82H_GetCurrentProfile(p);
        QCOMPARE(int(p), 2);
        hid->hid560_84H_GetCurrentDPI(x, y);
        QCOMPARE(int(y), 5);
        QByteArray record(128, 0);
        hid->featureReply[0] = 0x5A;  // the reply is still requested with report id 0
        hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 4);
        QCOMPARE(record.toHex(), state().value("profiles").toArray().at(4).toString().toLatin1());
        QCOMPARE(sentBlocks(), (QList<QByteArray>{block({0x81}), block({0x82}), block({0x84, 1}), block({0x8C, 4})}));
        QCOMPARE(reportsRead(), 4);
        // With bulk input the reply block stays as it came over the wire.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(hid->featureReply), 9), log("get_feature").last().data);
    }

    void failedQueriesKeepTheirValues()
    {
        setUpDevice({});
        emu::control("fail 0 get_feature 2");
        uchar a = 7, b = 8, c = 9, d = 10;
        hid->hid553_83H_GetKeyboardoption(a, b, c, d);
        QCOMPARE(QList<int>({a, b, c, d}), QList<int>({7, 8, 9, 10}));
        hid->hid553_00H_GetSecrecyCode(a, b, c, d);  // the handshake query hands back zeros
        QCOMPARE(QList<int>({a, b, c, d}), QList<int>({0, 0, 0, 0}));
        QVERIFY(hid->hidIdle);

        QByteArray record(128, char(0x5A));
        setUpDevice({QStringLiteral("560"), 32, false, QStringLiteral("725194")});
        emu::control("fail 0 read 1");
        hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 1);
        QCOMPARE(record, QByteArray(128, char(0x5A)));
        hid->deviceList[0]->path.clear();
        hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 1);
        QCOMPARE(record, QByteArray(128, char(0x5A)));
    }

    // A record that stops short: the bytes received are taken, the rest keep their values, and
    // the read gives up instead of blocking for ever.
    void partialRecordRead()
    {
        setUpDevice({QStringLiteral("560"), 64, false, QStringLiteral("725194")}, 32);
        const QByteArray stored = QByteArray::fromHex(state().value("profiles").toArray().at(1).toString().toLatin1());
        QByteArray record(128, char(0x5A));
        hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 1);
        // The device sends two 64-byte reports; each 32-byte read keeps the head of one.
        QCOMPARE(record.left(32), stored.left(32));
        QCOMPARE(record.mid(32, 32), stored.mid(64, 32));
        QCOMPARE(record.mid(64), QByteArray(64, char(0x5A)));
        const auto reads = log(QStringLiteral("read"));
        QCOMPARE(reads.size(), 4);  // the wait for a stale report, two reports, the time-out
        QCOMPARE(reads.last().ret, 0);
        QVERIFY(hid->hidIdle);
        QVERIFY(!hid->cmdHandle);
    }

    void busyLinkDropsTheCommand()
    {
        setUpDevice({});
        hid->hidIdle = false;
        uchar stage = 6;
        hid->hid553_8BH_GetCurrentDPI(stage);
        QCOMPARE(debugLines, QStringList{"cmd Failed 8BH "});
        QCOMPARE(delays.size(), 255);
        QCOMPARE(std::accumulate(delays.begin(), delays.end(), 0), 2040);
        QCOMPARE(int(stage), 6);
        QVERIFY(log().isEmpty());
        QVERIFY(!hid->hidIdle);

        // A command started from event processing inside a running one waits, gives up, and the
        // outer command completes.
        hid->hidIdle = true;
        startLog();
        QMetaObject::invokeMethod(this, [this] { hid->hid553_0BH_SetCurrentDPI(4); }, Qt::QueuedConnection);
        uchar matrix[64] = {};
        hid->hid553_12H_SetKeyMatrix(matrix, 1);
        QCOMPARE(debugLines, QStringList{"cmd Failed 0B "});
        QCOMPARE(sentBlocks(), QList<QByteArray>{block({0x12, 1, 0x40, 0x08})});
        QCOMPARE(log("write").size(), 2);
        QVERIFY(hid->hidIdle);
    }

    void failureMessages()
    {
        setUpDevice({});
        hid->hidIdle = false;
        uchar b[128] = {};
        uchar &r = b[0];
        // Every command slot, in declaration order.
        hid->hid553_00H_GetSecrecyCode(r, r, r, r);
        hid->hid553_83H_GetKeyboardoption(r, r, r, r);
        hid->hid560_81H_GetKeyboardoption(r, r);
        hid->hid560_82H_GetCurrentProfile(r);
        hid->hid560_84H_GetCurrentDPI(r, r);
        hid->hid553_8BH_GetCurrentDPI(r);
        hid->hid553_03H_SetKeyboardoption(1, 2, 3, 4);
        hid->hid553_04H_SetGunData(1, 2, 3, 0);
        hid->hid560_01H_SetKeyboardoption(1, 2);
        hid->hid553_01H_SetReportRate(1);
        hid->hid560_03H_SetReportRate(1);
        hid->hid560_04H_SetCurrentDPI(1);
        hid->hid553_0BH_SetCurrentDPI(1);
        hid->hid553_12H_SetKeyMatrix(b, 1);
        hid->hid560_0DH_SetKeyMatrix(b, 1);
        hid->hid560_0CH_setProfile(b, 1);
        hid->hid560_8CH_readProfile(b, 0);
        hid->hid560_02H_SetCurrentProfile(1);
        hid->hid553_13H_SetMacroKey(1, b);
        hid->hid560_0FH_SetMacroKey(1, b);
        hid->hid553_11H_SetDPISet(1, b);
        hid->hid553_02H_SetCurrentKeyMatrix(1);
        hid->hid553_0DH_SetRGBLedEffect(1, 2, 3);
        hid->hid553_0CH_SetFixLEDColor(b);
        hid->hid553_10H_SetLED8StageColor(1, b);
        QCOMPARE(debugLines, (QStringList{"cmd Failed 00 ", "cmd Failed 83 ", "cmd Failed 81 ", "cmd Failed 82 ",
                                          "cmd Failed 84 ", "cmd Failed 8BH ", "cmd Failed 03 ", "cmd Failed 04 ",
                                          "cmd Failed 01 ", "cmd Failed 01 ", "cmd Failed 03 ", "cmd Failed 04 ",
                                          "cmd Failed 0B ", "cmd Failed 12 ", "cmd Failed 0D ", "cmd Failed 0C ",
                                          "cmd Failed 8c ", "cmd Failed 02 ", "cmd Failed 13 ", "cmd Failed 0F ",
                                          "cmd Failed 11 ", "cmd Failed 02 ", "cmd Failed 0D ", "cmd Failed 0C ",
                                          "cmd Failed 10 "}));
        QVERIFY(log().isEmpty());
    }

    // A failed step closes the handle, frees the link and ends the transfer there: no retry, no
    // further reports, no waits after the failure.
    void transferFailures_data()
    {
        QTest::addColumn<QByteArray>("op");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("command report") << QByteArray("send_feature") << QStringList{"send_feature"} << QList<int>{};
        QTest::newRow("first output report") << QByteArray("write") << QStringList{"send_feature", "write"}
                                             << QList<int>{64, 64};
    }
    void transferFailures()
    {
        QFETCH(QByteArray, op);
        QFETCH(QStringList, ops);
        QFETCH(QList<int>, waits);
        setUpDevice({});
        emu::control("fail 0 " + op.toStdString() + " 1");
        uchar matrix[64] = {};
        hid->hid553_12H_SetKeyMatrix(matrix, 1);
        QStringList seen;
        for (const LogEntry &e : log())
            if (e.op == "send_feature" || e.op == "write" || e.op == "get_feature" || e.op == "read")
                seen << e.op;
        QCOMPARE(seen, ops);
        QCOMPARE(delays, waits);
        QVERIFY(hid->hidIdle);
        QVERIFY(!hid->cmdHandle);
        QVERIFY(debugLines.isEmpty());  // transfer failures are silent

        // One profile number failing does not stop the others.
        setUpDevice({QStringLiteral("560"), 32, false, QStringLiteral("725194")});
        emu::control("fail 0 send_feature 1");
        hid->hid560_03H_SetReportRate(2);
        QCOMPARE(sentBlocks().size(), 4);
        QCOMPARE(state().value("reportRates").toArray().toVariantList(), (QVariantList{1, 2, 2, 2}));
    }

    // Only the output transfer and the busy wait process GUI events; a query does not.
    void eventProcessing()
    {
        setUpDevice({});
        int ran = 0;
        QMetaObject::invokeMethod(this, [&ran] { ++ran; }, Qt::QueuedConnection);
        uchar stage = 0;
        hid->hid553_8BH_GetCurrentDPI(stage);
        QCOMPARE(ran, 0);
        hid->hid553_0BH_SetCurrentDPI(2);
        QCOMPARE(ran, 1);
    }

    void perProfileCommands_data()
    {
        QTest::addColumn<bool>("gun");
        QTest::newRow("profiles 1 to 4") << false;
        QTest::newRow("gun: profile 1 only") << true;
    }
    void perProfileCommands()
    {
        QFETCH(bool, gun);
        owner.gun = gun;
        setUpDevice({QStringLiteral("560"), 32, false, QStringLiteral("725194")});
        hid->hid560_03H_SetReportRate(2);
        hid->hid560_04H_SetCurrentDPI(3);
        QList<QByteArray> expected;
        for (int code : {0x03, 0x04})
            for (int n = 1; n <= (gun ? 1 : 4); ++n)
                expected << block({code, n, code == 0x03 ? 2 : 3});
        QCOMPARE(sentBlocks(), expected);
        QCOMPARE(delays.size(), expected.size() * 2);
    }

    void handshake_data()
    {
        QTest::addColumn<bool>("isEncode");
        QTest::addColumn<QString>("tableCode");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("passes");
        QTest::newRow("plain") << false << "725194" << false << true;
        QTest::newRow("scrambled, same code") << true << "Qx7!pA" << false << true;
        QTest::newRow("scrambled, other code") << true << "Qx7!pB" << false << false;
        // The dropped query leaves the challenge in its parameters; that is no answer.
        QTest::newRow("busy link") << false << "725194" << true << false;
    }
    void handshake()
    {
        QFETCH(bool, isEncode);
        QFETCH(QString, tableCode);
        QFETCH(bool, busy);
        QFETCH(bool, passes);
        setUpDevice({QStringLiteral("553"), 32, isEncode, QStringLiteral("Qx7!pA")}, -1, tableCode);
        std::fill(std::begin(Hid_Thread::secrecyCode), std::end(Hid_Thread::secrecyCode), 0);
        hid->hidIdle = !busy;
        hid->currentIndex = 5;
        QCOMPARE(hid->chkDeviceIsEnCode(0), passes);
        // A dropped handshake changes neither the target nor the code of a running command.
        QCOMPARE(hid->currentIndex, busy ? 5 : 0);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(Hid_Thread::secrecyCode) + 1, 6),
                 busy ? QByteArray(6, 0) : tableCode.toLatin1());
        const auto sent = sentBlocks();
        QCOMPARE(sent.size(), busy ? 0 : 1);
        QCOMPARE(debugLines, busy ? QStringList{"cmd Failed 00 "} : QStringList{});
        if (busy)
            return;
        QCOMPARE(sent.first().left(2), QByteArray("00"));  // command code 00

        // A code of another length keeps the one loaded before.
        hid->deviceList[0]->sCode = QStringLiteral("12345");
        hid->chkDeviceIsEnCode(0);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(Hid_Thread::secrecyCode) + 1, 6), tableCode.toLatin1());
    }

    void failedOpenClearsThePath()
    {
        setUpDevice({});
        emu::control("fail 0 open 1");
        hid->hid553_01H_SetReportRate(1);
        QVERIFY(hid->deviceList[0]->path.isEmpty());
        QVERIFY(hid->hidIdle);
        startLog();
        hid->hid553_01H_SetReportRate(1);
        uchar x = 3;
        hid->hid553_8BH_GetCurrentDPI(x);
        QCOMPARE(int(x), 3);
        QVERIFY(log().isEmpty());  // nothing reaches hidapi any more
    }

    void reportLengthBelowOneFails()
    {
        setUpDevice({}, 0);
        uchar matrix[64] = {};
        hid->hid553_12H_SetKeyMatrix(matrix, 1);  // must return, not loop forever
        QCOMPARE(log("write").size(), 0);
        QVERIFY(hid->hidIdle);
    }

    void startNotifySetsTheNotificationBit_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("isEncode");
        QTest::newRow("553") << "553" << false;
        QTest::newRow("553 scrambled") << "553" << true;
        QTest::newRow("560 scrambled") << "560" << true;
    }
    void startNotifySetsTheNotificationBit()
    {
        QFETCH(QString, family);
        QFETCH(bool, isEncode);
        owner.family = family;
        setUpDevice({family, 32, isEncode, QStringLiteral("725194")});
        if (family == "553")
            hid->hid553_03H_SetKeyboardoption(1, 2, 3, 4);
        else
            hid->hid560_01H_SetKeyboardoption(0x21, 0x42);
        startLog();
        hid->startNotify(0);
        hid->stopNotify();
        hid->waitNotifyFinished();
        // The notification interface is open before the first command: a switch the mouse reports
        // during the exchange that follows reaches the loop, however late its thread starts.
        const QList<LogEntry> ops = log();
        const auto firstCommand = std::find_if(ops.begin(), ops.end(), [](const LogEntry &e) { return e.op == "send_feature"; });
        QVERIFY(std::any_of(ops.begin(), firstCommand, [](const LogEntry &e) { return e.op == "open" && e.iface == 1; }));
        if (family == "553")
            QCOMPARE(sentBlocks(), (QList<QByteArray>{block({0x83}), block({0x03, 1, 2, 3, 0x44})}));
        else
            QCOMPARE(sentBlocks(), (QList<QByteArray>{block({0x81}), block({0x01, 0x29, 0x42})}));
    }

    void failedOptionReadWritesNothingBack()
    {
        setUpDevice({});
        emu::control("fail 0 get_feature 1");
        hid->startNotify(0);
        hid->stopNotify();
        hid->waitNotifyFinished();
        QCOMPARE(sentBlocks(), QList<QByteArray>{block({0x83})});
    }

    void notifications()
    {
        setUpDevice({});
        hid->startNotify(0);
        QVERIFY(hid->notifyRunning);
        QTRY_COMPARE(openHandles(1), 1);  // reports reach handles open when they are sent
        QCOMPARE(emu::control("dpi 0 3"), std::string("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.stages.size(), 1, 3000);
        QCOMPARE(emu::control("dpi 0 9"), std::string("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.stages.size(), 2, 3000);
        QCOMPARE(owner.stages, (QList<int>{3, 9}));
        QCOMPARE(owner.balloons, (QStringList{"Info|stage 3 ", "Info|stage 9 "}));
        QCOMPARE(owner.lastThread, QThread::currentThreadId());  // handed to the GUI thread

        // Removal: the loop reports it once, disables the view and ends.
        QCOMPARE(emu::control("unplug 0"), std::string("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.disabled, 1, 3000);
        QVERIFY(debugLines.contains("Device removed "));
        QVERIFY(!hid->notifyRunning);
        QVERIFY(hid->deviceList[0]->path2.isEmpty());
        QCOMPARE(owner.lastThread, QThread::currentThreadId());
    }

    void loopWithoutNotificationInterfaceEndsAtOnce()
    {
        setUpDevice({});
        hid->deviceList[0]->path2.clear();
        hid->startNotify(0);
        hid->waitNotifyFinished();
        QVERIFY(!hid->notifyRunning);
        QCOMPARE(owner.disabled, 0);
        QVERIFY(!debugLines.contains("Device removed "));
    }

    int openHandles(int iface) { return state().value("openHandles").toArray().at(iface).toInt(); }

    void restartWaitsForThePreviousLoop()
    {
        setUpDevice({});
        hid->startNotify(0);
        QTRY_COMPARE(openHandles(1), 1);
        hid->startNotify(0);  // the first loop has ended before the second begins
        QVERIFY(hid->notifyRunning);
        QTRY_COMPARE(openHandles(1), 1);
        QTest::qWait(100);
        QCOMPARE(openHandles(1), 1);  // one reader: each open handle would get its own copy
        emu::control("dpi 0 2");
        QTRY_COMPARE_WITH_TIMEOUT(owner.stages.size(), 1, 3000);
        QTest::qWait(600);
        QCOMPARE(owner.stages, QList<int>{2});
        // Stopped, no reader is left behind, and no handle was closed under a read.
        hid->stopNotify();
        hid->waitNotifyFinished();
        QCOMPARE(openHandles(1), 0);
        QCOMPARE(state().value("violations").toInt(), 0);
    }

    // What the loop makes of raw reports on the notification interface: only 4 bytes 06 07 .. s
    // count.
    void notificationReports()
    {
        setUpDevice({});
        hid->startNotify(0);
        QTRY_COMPARE(openHandles(1), 1);
        for (const char *report : {"06070003", "06080004", "060700", "0607000503", "06070000", "07070006",
                                   "060700ff", "06000007", "06070001"})
            QCOMPARE(emu::control(std::string("input 0 1 ") + report), std::string("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.stages.size(), 5, 3000);
        QTest::qWait(100);
        // A longer report is cut to the four bytes read, as hidraw does.
        QCOMPARE(owner.stages, (QList<int>{3, 5, 0, 255, 1}));
        QCOMPARE(owner.balloons, (QStringList{"Info|stage 3 ", "Info|stage 5 ", "Info|stage 0 ", "Info|stage 255 ",
                                              "Info|stage 1 "}));
        hid->stopNotify();
        hid->waitNotifyFinished();
    }

    // A read that fails at once is retried after a pause that doubles up to the read time-out;
    // the loop carries on when reads work again.
    void failingNotificationReadsBackOff()
    {
        setUpDevice({});
        QMutex lock;
        QList<int> pauses;
        hid->setNotifyPauseFunction([&](int ms) {
            QMutexLocker guard(&lock);
            pauses << ms;
        });
        // The loop writes to pauses: it ends before pauses does, whichever way the test ends.
        const auto endLoop = qScopeGuard([this] {
            hid->stopNotify();
            hid->waitNotifyFinished();
        });
        emu::control("fail 0 read 8");
        hid->startNotify(0);
        const auto pauseCount = [&] {
            QMutexLocker guard(&lock);
            return pauses.size();
        };
        QTRY_COMPARE(pauseCount(), 8);
        // While reads fail the interface is closed and reopened in turn; once they work it stays
        // open, and only then can the switch below reach the loop.
        QTRY_COMPARE(openHandles(1), 1);
        emu::control("dpi 0 4");
        QTRY_COMPARE_WITH_TIMEOUT(owner.stages, QList<int>{4}, 3000);
        hid->stopNotify();
        hid->waitNotifyFinished();
        QCOMPARE(pauses, (QList<int>{10, 20, 40, 80, 160, 320, 500, 500}));
        QCOMPARE(owner.disabled, 0);  // failed reads are not a removal while the interface opens
    }

    // A transfer holds one handle from before its command block to its last report, and the
    // handle of a record read first waits out a stale report.
    void aTransferHoldsOneHandle()
    {
        setUpDevice({QStringLiteral("560"), 32, true, QStringLiteral("725194")});
        uchar a = 0, b = 0;
        hid->hid560_81H_GetKeyboardoption(a, b);
        uchar matrix[64] = {};
        hid->hid560_0DH_SetKeyMatrix(matrix, 1);
        uchar record[128] = {};
        hid->hid560_8CH_readProfile(record, 1);
        QStringList ops;
        for (const LogEntry &e : log())
            ops << e.op;
        const QStringList open = {"open", "set_nonblocking"};
        const QStringList get81 = open + QStringList{"send_feature", "get_feature", "close"};
        const QStringList set0D = open + QStringList{"send_feature", "write", "write", "write", "write", "close"};
        const QStringList read8C = open + QStringList{"read", "send_feature", "get_feature", "read", "read", "read",
                                                      "read", "close"};
        QCOMPARE(ops, get81 + set0D + read8C);
        QCOMPARE(log("read").first().ret, 0);
        QCOMPARE(state().value("violations").toInt(), 0);
    }

    // Every command of more than one report, against firmware that streams a record back to back
    // whether anyone reads or not, and against replies that come late by a random time.
    void multiReportCommandsAgainstFirmwareTiming_data()
    {
        QTest::addColumn<QString>("timing");
        QTest::newRow("eager, 1 ms") << "eager poll=1";
        QTest::newRow("eager, 1 ms, latency 0-6 ms") << "eager poll=1 latency=0-6 seed=11";
        QTest::newRow("polled, 1 ms, latency 0-6 ms") << "poll=1 latency=0-6 seed=12";
        QTest::newRow("polled, 8 ms, latency 3 ms") << "poll=8 latency=3";
    }
    void multiReportCommandsAgainstFirmwareTiming()
    {
        QFETCH(QString, timing);
        for (bool enc : {false, true}) {
            Device d{QStringLiteral("560"), 32, enc, QStringLiteral("Tm1ng5"), timing};
            setUpDevice(d);
            QByteArray records[5];
            for (uchar r = 0; r < 5; ++r) {
                records[r] = QByteArray(128, 0);
                for (int i = 0; i < 128; ++i)
                    records[r][i] = char(r * 37 + i * 3 + enc);
                hid->hid560_0CH_setProfile(reinterpret_cast<uchar *>(records[r].data()), r);
            }
            for (int round = 0; round < 3; ++round) {
                for (uchar r = 0; r < 5; ++r) {
                    QByteArray got(128, 0);
                    hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(got.data()), r);
                    QVERIFY2(hid->lastCommandOk(), qPrintable(QStringLiteral("record %1, round %2").arg(r).arg(round)));
                    QCOMPARE(got.toHex(), records[r].toHex());
                }
            }
            uchar macro[128], matrix[64];
            for (int i = 0; i < 128; ++i)
                macro[i] = uchar(255 - i);
            std::copy(macro, macro + 64, matrix);
            hid->hid560_0DH_SetKeyMatrix(matrix, 2);
            hid->hid560_0FH_SetMacroKey(5, macro);
            QJsonObject st = state();
            QCOMPARE(st.value("keyMatrices").toArray().at(1).toString().toLatin1(),
                     (QByteArray(reinterpret_cast<char *>(matrix), 64) + QByteArray(64, 0)).toHex());
            QCOMPARE(st.value("macros").toArray().at(4).toString().toLatin1(),
                     QByteArray(reinterpret_cast<char *>(macro), 128).toHex());
            QCOMPARE(st.value("violations").toInt(), 0);

            d.family = QStringLiteral("553");
            setUpDevice(d);
            uchar colours[24], dpi[8] = {1, 3, 7, 15, 31, 63, 127, 255};
            std::copy(macro, macro + 24, colours);
            hid->hid553_12H_SetKeyMatrix(matrix, 3);
            hid->hid553_13H_SetMacroKey(9, macro);
            hid->hid553_10H_SetLED8StageColor(1, colours);
            hid->hid553_11H_SetDPISet(8, dpi);
            st = state();
            QCOMPARE(st.value("keyMatrices").toArray().at(2).toString().toLatin1(),
                     QByteArray(reinterpret_cast<char *>(matrix), 64).toHex());
            QCOMPARE(st.value("macros").toArray().at(8).toString().toLatin1(),
                     QByteArray(reinterpret_cast<char *>(macro), 128).toHex());
            QCOMPARE(st.value("ledColors").toObject().value("1").toString().toLatin1(),
                     QByteArray(reinterpret_cast<char *>(colours), 24).toHex());
            QCOMPARE(st.value("dpiTable").toString().toLatin1(), QByteArray(reinterpret_cast<char *>(dpi), 8).toHex());
            QCOMPARE(st.value("violations").toInt(), 0);
        }
    }

    // A record read that ended early leaves a report in the mouse's endpoint; it reaches the next
    // handle at its first poll and must not be taken for the first report of the next record.
    void staleReportIsNotTakenForTheNextRecord_data()
    {
        QTest::addColumn<QString>("timing");
        QTest::newRow("1 ms") << "poll=1";
        QTest::newRow("8 ms") << "poll=8";
    }
    void staleReportIsNotTakenForTheNextRecord()
    {
        QFETCH(QString, timing);
        setUpDevice({QStringLiteral("560"), 32, false, QStringLiteral("725194"), timing});
        QByteArray pattern(128, 0);
        for (int i = 0; i < 128; ++i)
            pattern[i] = char(0xA0 ^ i);
        hid->hid560_0CH_setProfile(reinterpret_cast<uchar *>(pattern.data()), 2);
        // The table expects 64-byte reports: the first, of 32 bytes, ends the read as failed.
        hid->deviceList[0]->reportLength = 64;
        QByteArray record(128, 0);
        hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 1);
        QVERIFY(!hid->lastCommandOk());
        hid->deviceList[0]->reportLength = 32;
        hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 2);
        QVERIFY(hid->lastCommandOk());
        QCOMPARE(record.toHex(), pattern.toHex());
    }

    // The wire trace has one line per HID call of the link, in the order of the calls, with the
    // bytes as they crossed the wire and the command's name; a scrambled block is masked and shown
    // plain beside, so the trace never gives away the secrecy code.
    void wireTrace()
    {
        QFile trace(tracePath);
        const qint64 start = QFileInfo(tracePath).size();
        setUpDevice({QStringLiteral("553"), 32, true, QStringLiteral("Sx9#q2")});
        QVERIFY(hid->chkDeviceIsEnCode(0));
        uchar matrix[64];
        for (int i = 0; i < 64; ++i)
            matrix[i] = uchar(i);
        hid->hid553_12H_SetKeyMatrix(matrix, 2);
        owner.family = QStringLiteral("560");
        setUpDevice({QStringLiteral("560"), 32, false, QStringLiteral("725194")});
        uchar record[128];
        hid->hid560_8CH_readProfile(record, 1);

        QVERIFY(trace.open(QIODevice::ReadOnly));
        trace.seek(start);
        QList<QJsonObject> lines;
        for (const QByteArray &line : trace.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        QStringList ops, cmds;
        double t = 0;
        for (const QJsonObject &o : lines) {
            ops << o.value("op").toString();
            cmds << o.value("cmd").toString();
            QVERIFY(o.value("t").toDouble() >= t);
            t = o.value("t").toDouble();
        }
        // Every call the mouse saw, in the same order (the log of the last device).
        QStringList mouseOps;
        for (const LogEntry &e : log())
            mouseOps << e.op;
        const QStringList handshake = {"open", "set_nonblocking", "send_feature", "get_feature", "close"};
        const QStringList set12 = {"open", "set_nonblocking", "send_feature", "write", "write", "close"};
        const QStringList read8C = {"open", "set_nonblocking", "read", "send_feature", "get_feature",
                                    "read", "read", "read", "read", "close"};
        QCOMPARE(ops, handshake + set12 + read8C);
        QCOMPARE(mouseOps, read8C);
        QCOMPARE(cmds.mid(2, 3), QStringList(3, "hid553_00H_GetSecrecyCode"));
        QCOMPARE(cmds.mid(7, 3), QStringList(3, "hid553_12H_SetKeyMatrix"));
        QCOMPARE(cmds.mid(13, 8), QStringList(8, "hid560_8CH_readProfile"));

        const QJsonObject send12 = lines[7];
        QCOMPARE(send12.value("dir").toString(), QStringLiteral("out"));
        QCOMPARE(send12.value("data").toString(), QStringLiteral("00") + QString(16, '*'));
        QCOMPARE(send12.value("plain").toString().toLatin1(), block({0x12, 2, 0x40, 0x08}));
        const QJsonObject reply00 = lines[3];
        QCOMPARE(reply00.value("dir").toString(), QStringLiteral("in"));
        QVERIFY(reply00.value("data").toString().endsWith(QString(16, '*')));
        QCOMPARE(reply00.value("plain").toString().left(2), QStringLiteral("00"));
        QCOMPARE(lines[8].value("data").toString().toLatin1(),  // payload reports are never scrambled
                 "00" + QByteArray(reinterpret_cast<char *>(matrix), 32).toHex());
        // A plain device's block as sent; the record's reports as received.
        QCOMPARE(lines[14].value("data").toString().toLatin1(), "00" + block({0x8C, 1}));
        QVERIFY(!lines[14].contains("plain"));
        QCOMPARE(lines[16].value("data").toString().toLatin1(), log("read")[1].data.toHex());
        QCOMPARE(lines[16].value("timeout").toInt(), hid->bulkReadTimeoutMs);
        // Nothing of the secrecy code in the clear.
        trace.seek(start);
        const QByteArray all = trace.readAll();
        QVERIFY(!all.contains("Sx9#q2"));
        QVERIFY(!all.contains(QByteArray("Sx9#q2").toHex()));
    }

    // The per-profile commands hold the link from profile 1 to 4: a command queued meanwhile is
    // dropped instead of overwriting the block between two profile numbers.
    void perProfileCommandHoldsTheLink()
    {
        setUpDevice({QStringLiteral("560"), 32, true, QStringLiteral("Zq81xY")});
        // Queued while profile 1 goes out, so it comes up at the next transfer's event processing.
        bool queued = false;
        hid->setDelayFunction([&](int ms) {
            delays << ms;
            if (!queued) {
                queued = true;
                QMetaObject::invokeMethod(this, [this] { hid->hid560_02H_SetCurrentProfile(3); },
                                          Qt::QueuedConnection);
            }
        });
        hid->hid560_03H_SetReportRate(4);
        QCOMPARE(sentBlocks(), (QList<QByteArray>{block({0x03, 1, 4}), block({0x03, 2, 4}), block({0x03, 3, 4}),
                                                  block({0x03, 4, 4})}));
        QCOMPARE(debugLines, QStringList{"cmd Failed 02 "});
        const QJsonObject s = state();
        QCOMPARE(s.value("reportRates").toArray().toVariantList(), (QVariantList{4, 4, 4, 4}));
        QCOMPARE(s.value("currentProfile").toInt(), 1);
        QCOMPARE(s.value("violations").toInt(), 0);
        QVERIFY(hid->hidIdle);
    }

    // A handshake run from event processing while a command runs for another entry is dropped
    // before it touches the target or the secrecy code.
    void handshakeInsideACommandKeepsItsTarget()
    {
        const QString ini = dir.filePath(QStringLiteral("emu2.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[device0]\nisEncode=true\nsCode=aaaaaa\n[device1]\nisEncode=true\nsCode=bbbbbb\n");
        f.close();
        emu::reset(ini.toStdString());
        QList<QSharedPointer<DevInfo>> table;
        for (int n = 0; n < 2; ++n) {
            auto e = QSharedPointer<DevInfo>::create();
            e->isEncode = true;
            e->sCode = n == 0 ? QStringLiteral("aaaaaa") : QStringLiteral("bbbbbb");
            e->path = QStringLiteral("emu:%1:0").arg(n);
            e->path2 = QStringLiteral("emu:%1:1").arg(n);
            table << e;
        }
        hid->deviceList = table;
        QVERIFY(hid->chkDeviceIsEnCode(0));
        startLog();
        bool answered = true;
        QMetaObject::invokeMethod(this, [&] { answered = hid->chkDeviceIsEnCode(1); }, Qt::QueuedConnection);
        uchar macro[128];
        for (int i = 0; i < 128; ++i)
            macro[i] = uchar(i);
        hid->hid553_13H_SetMacroKey(2, macro);
        QVERIFY(!answered);
        QCOMPARE(debugLines, QStringList{"cmd Failed 00 "});
        QCOMPARE(hid->currentIndex, 0);
        const auto macros = [](int dev) {
            const QJsonObject s = QJsonDocument::fromJson(QByteArray::fromStdString(
                emu::control("state " + std::to_string(dev)))).object();
            return s.value("macros").toArray().at(1).toString().toLatin1();
        };
        QCOMPARE(macros(0), QByteArray(reinterpret_cast<char *>(macro), 128).toHex());
        QCOMPARE(macros(1), QByteArray(128, 0).toHex());
        for (int dev : {0, 1})
            QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state " + std::to_string(dev))))
                         .object().value("violations").toInt(), 0);
    }

    // A reply shorter than asked for is no reply: the query keeps its preloaded values, the
    // handshake fails, and a record read keeps only the bytes that arrived.
    void shortRepliesAreNotTakenAsWhole()
    {
        setUpDevice({});
        uchar a = 7, b = 8, c = 9, d = 10;
        QCOMPARE(emu::control("reply 0 83112233"), std::string("ok"));
        hid->hid553_83H_GetKeyboardoption(a, b, c, d);
        QCOMPARE(QList<int>({a, b, c, d}), QList<int>({7, 8, 9, 10}));
        QCOMPARE(emu::control("reply 0 -"), std::string("ok"));
        QVERIFY(!hid->chkDeviceIsEnCode(0));
        QVERIFY(hid->chkDeviceIsEnCode(0));  // a whole reply passes again

        // The mouse sends 16-byte reports where the table expects 32.
        setUpDevice({QStringLiteral("560"), 16, false, QStringLiteral("725194")}, 32);
        const QByteArray stored = QByteArray::fromHex(state().value("profiles").toArray().at(1).toString().toLatin1());
        QByteArray record(128, char(0x5A));
        hid->hid560_8CH_readProfile(reinterpret_cast<uchar *>(record.data()), 1);
        QCOMPARE(record.left(16), stored.left(16));
        QCOMPARE(record.mid(16), QByteArray(112, char(0x5A)));
        QCOMPARE(reportsRead(), 1);
        QVERIFY(hid->hidIdle);
    }
};

QTEST_GUILESS_MAIN(TestHidThread)
#include "tst_hid_thread.moc"
