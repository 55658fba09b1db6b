// The emulated mouse's configuration and firmware model, driven through hidapi.
#include "EmuTestSupport.h"
#include "Timing.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace emutest;

namespace {
// Exercises the emulated mouse through the hidapi calls: device enumeration, INI parsing and its
// fallback to defaults, the feature-report handshake with and without a scrambling code,
// family-specific Set and Get commands, bulk payloads carried in output reports, record reads
// served as input reports, the ReportTiming model, violation counting and the factory state. Most
// tests call emu::reset first, with a temporary Ini or none, so devices, handles and counters
// start fresh. Results are checked through hidapi return values and the JSON that state(N)
// returns. u8 reinterprets a QByteArray's bytes as the unsigned pointer that hid_write and
// hid_send_feature_report take, without copying them.
const uint8_t *u8(const QByteArray &b) { return reinterpret_cast<const uint8_t *>(b.constData()); }
}

// Qt Test runs each private slot as one test; a slot ending in _data supplies rows, and QTest runs
// the matching slot once per row, which reads the row through QFETCH.
class TestEmulatorProtocol : public QObject
{
    Q_OBJECT

private slots:
    void defaultDevice();
    void severalDevices();
    void invalidConfigKeepsDefaults_data();
    void invalidConfigKeepsDefaults();
    void configFileProblems();
    void handshake_data();
    void handshake();
    void setCommands_data();
    void setCommands();
    void getCommands_data();
    void getCommands();
    void bulkPayload_data();
    void bulkPayload();
    void profileRecordRead_data();
    void profileRecordRead();
    void reportTiming();
    void timingOptions_data();
    void timingOptions();
    void violations_data();
    void violations();
    void factoryState();
};

void TestEmulatorProtocol::defaultDevice()
{
    // With no config path, reset builds one default device, and the check below requires exactly
    // two enumeration entries, one per interface.
    emu::reset();
    hid_device_info *devs = hid_enumerate(0, 0);
    QVERIFY(devs && devs->next && !devs->next->next);
    const hid_device_info *a = devs, *b = devs->next;
    QCOMPARE(QByteArray(a->path), QByteArray("emu:0:0"));
    QCOMPARE(QByteArray(b->path), QByteArray("emu:0:1"));
    QCOMPARE(a->vendor_id, 0x04d9);
    QCOMPARE(a->product_id, 0xa1ee);
    QCOMPARE(a->usage_page, 0xff00);
    QCOMPARE(a->usage, 0xff00);
    QCOMPARE(b->usage_page, 0xff01);
    QCOMPARE(b->usage, 0xff01);
    QCOMPARE(a->interface_number, 0);
    QCOMPARE(b->interface_number, 1);
    QVERIFY(a->manufacturer_string && wcslen(a->manufacturer_string) > 0);
    QVERIFY(a->product_string && wcslen(a->product_string) > 0);
    hid_free_enumeration(devs);
    // A VID/PID filter that matches nothing yields a null list, not an empty node.
    QVERIFY(hid_enumerate(0x04d9, 0x8008) == nullptr);

    // state(0) reads the device's configuration, so it still works after the enumeration list is
    // freed.
    const QJsonObject s = state(0);
    QCOMPARE(s["family"].toString(), QString("553"));
    QCOMPARE(s["reportLength"].toInt(), 32);
    QCOMPARE(s["isEncode"].toBool(), false);
    QCOMPARE(s["sCode"].toString(), QString("725194"));
    QCOMPARE(s["plugged"].toBool(), true);
    // Asking for a device index that does not exist gives a reply text starting with "error"
    // rather than a JSON object.
    QCOMPARE(emu::control("state 1").substr(0, 5), std::string("error"));
}

void TestEmulatorProtocol::severalDevices()
{
    // Device 0: one interface serves commands and notifications; device 1 starts unplugged;
    // device 2 has three interfaces written the way QSettings writes a string list.
    Ini ini("[General]\nfoo=bar\n"
            "[device0]\nvid=1234\npid=0x5678\nfamily=560\nreportLength=64\nisEncode=true\nsCode=ABCDEF\n"
            "interfaces=\"ff02:0001\"\n"
            "[device1]\nplugged=false\n"
            "[device2]\nvid=04D9\npid=a1ef\ninterfaces=ff00:ff00, ff01:ff01, 000c:0001\n");
    // The [General] section and its unknown key produce no error, because only deviceN sections
    // are validated.
    emu::reset(ini.path);
    QCOMPARE(emu::configErrors(), std::vector<std::string>{});

    QList<QByteArray> paths;
    hid_device_info *all = hid_enumerate(0, 0);
    for (const hid_device_info *d = all; d; d = d->next)
        paths << QByteArray(d->path) + " " + QByteArray::number(d->vendor_id, 16) + ":"
                     + QByteArray::number(d->product_id, 16) + " " + QByteArray::number(d->usage_page, 16) + ":"
                     + QByteArray::number(d->usage, 16);
    hid_free_enumeration(all);
    // Device 1 is missing because it starts unplugged. Hex ids parse with or without 0x and in
    // either case, as "0x5678" and "04D9" show. The quoted single entry and the comma list with
    // blanks both parse, and device 2's interfaces are numbered 0..2 in listed order; usage "0001"
    // prints as "1".
    QCOMPARE(paths, QList<QByteArray>({"emu:0:0 1234:5678 ff02:1", "emu:2:0 4d9:a1ef ff00:ff00",
                                        "emu:2:1 4d9:a1ef ff01:ff01", "emu:2:2 4d9:a1ef c:1"}));

    // VID 0 matches any vendor, so filtering on the PID alone finds device 2, and only the first
    // entry is checked.
    hid_device_info *only2 = hid_enumerate(0, 0xa1ef);
    QVERIFY(only2 && QByteArray(only2->path) == "emu:2:0");
    hid_free_enumeration(only2);

    // An unplugged device cannot be opened even though it is configured.
    QVERIFY(!open(1, 0));
    QCOMPARE(emu::control("plug 1"), std::string("ok"));
    hid_device_info *dev1 = hid_enumerate(0x04d9, 0xa1ee);
    // After plugging, device 1 enumerates with the default ids, because its section set nothing
    // but plugged.
    QVERIFY(dev1 && QByteArray(dev1->path) == "emu:1:0");
    hid_free_enumeration(dev1);

    const QJsonObject s = state(0);
    QCOMPARE(s["family"].toString(), QString("560"));
    QCOMPARE(s["reportLength"].toInt(), 64);
    QCOMPARE(s["isEncode"].toBool(), true);
    QCOMPARE(s["sCode"].toString(), QString("ABCDEF"));
    // Device 0 was configured with a single interface, so interface 1 does not exist, and no
    // device 3 exists.
    QVERIFY(!open(0, 1));  // no second interface
    QVERIFY(!open(3, 0));
}

void TestEmulatorProtocol::invalidConfigKeepsDefaults_data()
{
    // Each row puts one bad line into [device0]; key names the state field to inspect, and
    // expected is that field's default.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("family") << QByteArray("family=554") << "family" << QVariant("553");
    QTest::newRow("reportLength 0") << QByteArray("reportLength=0") << "reportLength" << QVariant(32);
    QTest::newRow("reportLength text") << QByteArray("reportLength=3x") << "reportLength" << QVariant(32);
    QTest::newRow("sCode 5 chars") << QByteArray("sCode=12345") << "sCode" << QVariant("725194");
    QTest::newRow("sCode 7 chars") << QByteArray("sCode=1234567") << "sCode" << QVariant("725194");
    QTest::newRow("isEncode") << QByteArray("isEncode=maybe") << "isEncode" << QVariant(false);
    QTest::newRow("vid") << QByteArray("vid=xyz") << "vid" << QVariant("04d9");
    QTest::newRow("pid too big") << QByteArray("pid=12345") << "pid" << QVariant("a1ee");
    // An entry without its usage half is rejected, so the default two interfaces remain;
    // inputQueued has one slot per interface.
    QTest::newRow("interfaces") << QByteArray("interfaces=ff00") << "inputQueued" << QVariant(QVariantList{0, 0});
    // A poll interval of 0 is rejected, as in timingOptions, so pollMs keeps its default of 1.
    QTest::newRow("timing") << QByteArray("timing=poll=0") << "pollMs" << QVariant(1);
    // Keys are case-sensitive: "reportlength" counts as an unknown key.
    QTest::newRow("unknown key") << QByteArray("reportlength=64") << "reportLength" << QVariant(32);
}

void TestEmulatorProtocol::invalidConfigKeepsDefaults()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    Ini ini("[device0]\n" + line + "\n");
    emu::reset(ini.path);
    // Each bad line costs exactly one config error, and the device still loads with the rest of
    // its defaults.
    QCOMPARE(emu::configErrors().size(), size_t(1));
    QVERIFY(state(0)[key].toVariant() == expected);
}

void TestEmulatorProtocol::configFileProblems()
{
    // A missing file is one error and leaves no devices at all, unlike reset() without a path,
    // which builds the default device.
    emu::reset("/nonexistent/emu.ini");
    QCOMPARE(emu::configErrors().size(), size_t(1));
    QVERIFY(hid_enumerate(0, 0) == nullptr);

    // Devices are numbered without gaps: device2 after a missing device1 is not loaded.
    Ini gap("[device0]\n[device2]\npid=0001\n");
    emu::reset(gap.path);
    // The gap produces one error, and only device0 before the gap is loaded.
    QCOMPARE(emu::configErrors().size(), size_t(1));
    QVERIFY(!state(0).isEmpty());
    QVERIFY(state(2).isEmpty());

    // A file without any device section is not an error, but it yields zero devices.
    Ini none("; no devices\n");
    emu::reset(none.path);
    QVERIFY(emu::configErrors().empty());
    QVERIFY(hid_enumerate(0, 0) == nullptr);
}

void TestEmulatorProtocol::handshake_data()
{
    QTest::addColumn<bool>("isEncode");
    QTest::addColumn<QByteArray>("deviceCode");
    QTest::addColumn<QByteArray>("hostCode");  // empty: the host does not scramble
    QTest::addColumn<bool>("echoed");
    // A device scrambles only when isEncode is set; it decodes a block only when the host used the
    // same sCode, so the two mismatch rows must not echo.
    QTest::newRow("plain") << false << QByteArray("725194") << QByteArray() << true;
    QTest::newRow("scrambled, same code") << true << QByteArray("Qx7#pL") << QByteArray("Qx7#pL") << true;
    QTest::newRow("scrambled, other code") << true << QByteArray("Qx7#pL") << QByteArray("725194") << false;
    QTest::newRow("scrambling device, plain host") << true << QByteArray("725194") << QByteArray() << false;
}

void TestEmulatorProtocol::handshake()
{
    QFETCH(bool, isEncode);
    QFETCH(QByteArray, deviceCode);
    QFETCH(QByteArray, hostCode);
    QFETCH(bool, echoed);
    // The device's isEncode and sCode come from the row, and the host code is chosen separately
    // below.
    Ini ini("[device0]\nisEncode=" + QByteArray(isEncode ? "true" : "false") + "\nsCode=" + deviceCode + "\n");
    emu::reset(ini.path);
    Handle h = open(0, 0);
    QVERIFY(h);
    // A null code makes send and reply leave the bytes unscrambled.
    const char *host = hostCode.isEmpty() ? nullptr : hostCode.constData();

    // Command byte 00 followed by four challenge bytes; block() pads them with zeros and a
    // checksum to an eight-byte block.
    const QByteArray challenge = QByteArray::fromHex("00c35a0f96");
    // 9 is the report ID byte plus the eight-byte block, so the call succeeded at the hidapi level
    // even when the device later rejects the block.
    QCOMPARE(send(h.get(), block(challenge), host), 9);
    const QByteArray r = reply(h.get(), host);
    QCOMPARE(r.size(), 8);
    // Only bytes 1..4 are compared, because in the failing rows the reply is whatever the device
    // last left, not an answer to this block.
    QCOMPARE(r.mid(1, 4) == challenge.mid(1, 4), echoed);
    if (echoed) {
        QCOMPARE(r, block(challenge));  // [00, c1..c4, 0, 0, checksum]
        QCOMPARE(state(0)["violations"].toInt(), 0);
    } else {
        // The device could not decode the block: it ignored it and counted the bad checksum.
        QCOMPARE(state(0)["violations"].toInt(), 1);
        QVERIFY(state(0)["lastViolation"].toString().contains("bad checksum"));
    }
}

void TestEmulatorProtocol::setCommands_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("leading");  // block bytes before the zeros and the checksum
    QTest::addColumn<QString>("key");         // "name" or "name/index"
    QTest::addColumn<QVariant>("expected");
    // Each family parses the same command byte differently, so every row names its config.
    const QByteArray f553 = "[device0]\nfamily=553\n", f560 = "[device0]\nfamily=560\n";
    const QByteArray enc553 = "[device0]\nfamily=553\nisEncode=true\nsCode=Zq91!x\n";
    QTest::newRow("553 01H") << f553 << QByteArray::fromHex("0104") << "reportRate" << QVariant(4);
    QTest::newRow("553 01H scrambled") << enc553 << QByteArray::fromHex("0102") << "reportRate" << QVariant(2);
    QTest::newRow("553 02H") << f553 << QByteArray::fromHex("0203") << "currentKeyMatrix" << QVariant(3);
    QTest::newRow("553 03H") << f553 << QByteArray::fromHex("0301020344") << "keyboardOption" << QVariant("01020344");
    QTest::newRow("553 04H") << f553 << QByteArray::fromHex("04000a141e01") << "gunData/1" << QVariant("0a141e");
    QTest::newRow("553 0BH") << f553 << QByteArray::fromHex("0b05") << "currentDpiStage" << QVariant(5);
    QTest::newRow("553 0CH") << f553 << QByteArray::fromHex("0c112233") << "fixColor" << QVariant("112233");
    QTest::newRow("553 0DH") << f553 << QByteArray::fromHex("0d08c00f") << "rgbEffect" << QVariant("08c00f");
    QTest::newRow("560 01H") << f560 << QByteArray::fromHex("010802") << "keyboardOption" << QVariant("0802");
    QTest::newRow("560 02H") << f560 << QByteArray::fromHex("0203") << "currentProfile" << QVariant(3);
    // With 03 02 04, profile 2 maps to reportRates index 1 and receives rate 4; the profile number
    // is 1-based and the array is 0-based.
    QTest::newRow("560 03H profile 2") << f560 << QByteArray::fromHex("030204") << "reportRates/1" << QVariant(4);
    // With 04 04 07, profile 4 maps to currentDpiStages index 3 and receives stage 7.
    QTest::newRow("560 04H profile 4") << f560 << QByteArray::fromHex("040407") << "currentDpiStages/3" << QVariant(7);
}

void TestEmulatorProtocol::setCommands()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, leading);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    Ini file(ini);
    emu::reset(file.path);
    // For a scrambling device the test uses the configured sCode as the host code, so the block
    // decodes; otherwise it sends plain bytes.
    const QString sCode = state(0)["isEncode"].toBool() ? state(0)["sCode"].toString() : QString();
    const QByteArray code = sCode.toLatin1();
    Handle h = open(0, 0);
    QCOMPARE(send(h.get(), block(leading), code.isEmpty() ? nullptr : code.constData()), 9);

    const QJsonObject s = state(0);
    const QStringList path = key.split('/');
    // A "name/index" key indexes into an array field, and a bare name reads the field directly.
    const QJsonValue v = path.size() == 1 ? s[path[0]] : s[path[0]].toArray()[path[1].toInt()];
    QCOMPARE(v.toVariant(), expected);
    // A well-formed Set must not count as a violation.
    QCOMPARE(s["violations"].toInt(), 0);
}

void TestEmulatorProtocol::getCommands_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("setBlock");   // leading bytes of a Set command sent first (may be empty)
    QTest::addColumn<QByteArray>("getBlock");
    QTest::addColumn<QByteArray>("replyLeading");
    QTest::newRow("553 83H") << 553 << QByteArray::fromHex("03aabbccdd") << QByteArray::fromHex("83")
                             << QByteArray::fromHex("83aabbccdd");
    QTest::newRow("553 8BH") << 553 << QByteArray::fromHex("0b06") << QByteArray::fromHex("8b")
                             << QByteArray::fromHex("8b06");
    // With no Set first, the reply carries the factory stage 2 that factoryState also expects.
    QTest::newRow("553 8BH factory") << 553 << QByteArray() << QByteArray::fromHex("8b") << QByteArray::fromHex("8b02");
    QTest::newRow("560 81H") << 560 << QByteArray::fromHex("01090a") << QByteArray::fromHex("81")
                             << QByteArray::fromHex("81090a");
    QTest::newRow("560 82H") << 560 << QByteArray::fromHex("0204") << QByteArray::fromHex("82")
                             << QByteArray::fromHex("8204");
    QTest::newRow("560 84H asks profile 3") << 560 << QByteArray::fromHex("040305") << QByteArray::fromHex("8403")
                                            << QByteArray::fromHex("840305");
    QTest::newRow("560 84H other profile untouched") << 560 << QByteArray::fromHex("040305")
                                                     << QByteArray::fromHex("8401") << QByteArray::fromHex("840102");
    // 00H with four bytes echoes them on family 560 too, like the handshake.
    QTest::newRow("560 00H") << 560 << QByteArray() << QByteArray::fromHex("0001020304")
                             << QByteArray::fromHex("0001020304");
}

void TestEmulatorProtocol::getCommands()
{
    QFETCH(int, family);
    QFETCH(QByteArray, setBlock);
    QFETCH(QByteArray, getBlock);
    QFETCH(QByteArray, replyLeading);
    Ini ini("[device0]\nfamily=" + QByteArray::number(family) + "\n");
    emu::reset(ini.path);
    Handle h = open(0, 0);
    // A Set gives no reply of its own; it only changes the state the Get then reports.
    if (!setBlock.isEmpty())
        QCOMPARE(send(h.get(), block(setBlock)), 9);
    QCOMPARE(send(h.get(), block(getBlock)), 9);
    QCOMPARE(reply(h.get()), block(replyLeading));
    // A Set command leaves the last reply in place.
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("02"))), 9);
    QCOMPARE(reply(h.get()), block(replyLeading));
    QCOMPARE(state(0)["violations"].toInt(), 0);
}

void TestEmulatorProtocol::bulkPayload_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("reportLength");
    QTest::addColumn<QByteArray>("leading");
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<QString>("key");  // "name/index" of the stored bytes
    // The 128-byte payloads repeat at report lengths 32, 64 and 48, so the last report is full,
    // exactly aligned, or partly filled (128 = 48 + 48 + 32).
    for (int rl : {32, 64, 48}) {
        const QByteArray n = QByteArray::number(rl);
        // The third leading byte announces the payload size (80 = 128). Macro 5 lands at
        // zero-based index 4, matrix 4 at index 3, while profile records are indexed by their
        // number directly.
        QTest::newRow("553 13H macro 5, " + n) << 553 << rl << QByteArray::fromHex("130580") << 128 << "macros/4";
        QTest::newRow("560 0CH record 3, " + n) << 560 << rl << QByteArray::fromHex("0c0380") << 128 << "profiles/3";
        QTest::newRow("560 0DH matrix 4, " + n) << 560 << rl << QByteArray::fromHex("0d0480") << 128
                                                << "keyMatrices/3";
    }
    // Here the announced size is 40 = 64, so a key matrix on 553 is 64 bytes.
    QTest::newRow("553 12H matrix 2, 32") << 553 << 32 << QByteArray::fromHex("12024008") << 64 << "keyMatrices/1";
    QTest::newRow("553 12H matrix 1, 48") << 553 << 48 << QByteArray::fromHex("12014008") << 64 << "keyMatrices/0";
    // 11H stores into the plain string dpiTable, so the empty index after the slash is never used;
    // its second byte becomes dpiCount, checked below.
    QTest::newRow("553 11H, 32") << 553 << 32 << QByteArray::fromHex("110508") << 8 << "dpiTable/";
    // ledColors is an object keyed by the type number as text, with a size per type: 4 bytes here
    // and 24 for type 3.
    QTest::newRow("553 10H type 2, 32") << 553 << 32 << QByteArray::fromHex("100204") << 4 << "ledColors/2";
    QTest::newRow("553 10H type 3, 64") << 553 << 64 << QByteArray::fromHex("100318") << 24 << "ledColors/3";
}

void TestEmulatorProtocol::bulkPayload()
{
    QFETCH(int, family);
    QFETCH(int, reportLength);
    QFETCH(QByteArray, leading);
    QFETCH(int, payloadSize);
    QFETCH(QString, key);
    Ini ini("[device0]\nfamily=" + QByteArray::number(family) + "\nreportLength=" + QByteArray::number(reportLength)
            + "\n");
    emu::reset(ini.path);
    Handle h = open(0, 0);
    // The payload's content is seeded by the index byte.
    const QByteArray payload = pattern(payloadSize, leading[1]);

    QCOMPARE(send(h.get(), block(leading)), 9);
    // Announcing a payload sets payloadPending to the whole announced size before any output
    // report arrives.
    QCOMPARE(state(0)["payloadPending"].toInt(), payloadSize);
    // For example, 128 at length 48 writes at offsets 0, 48 and 96, leaving 80, 32 and then 0
    // pending; the max clamps 128 - 96 - 48 = -16 to 0.
    for (int off = 0; off < payloadSize; off += reportLength) {
        // Bytes past the payload in the last report are the host's leftovers, not payload.
        QCOMPARE(write(h.get(), reportLength, payload.mid(off), char(0xee)), reportLength + 1);
        QCOMPARE(state(0)["payloadPending"].toInt(), std::max(0, payloadSize - off - reportLength));
    }

    const QJsonObject s = state(0);
    const QStringList path = key.split('/');
    // A stored field can be an array indexed by number, an object keyed by text, or a plain hex
    // string.
    QJsonValue v = s[path[0]];
    if (v.isArray())
        v = v.toArray()[path[1].toInt()];
    else if (v.isObject())
        v = v.toObject()[path[1]];
    QCOMPARE(v.toString().toLatin1(), payload.toHex());
    QCOMPARE(s["violations"].toInt(), 0);
    // Only 11H also changes dpiCount, which takes the 05 from its second leading byte.
    if (leading[0] == 0x11)
        QCOMPARE(s["dpiCount"].toInt(), 5);
}

void TestEmulatorProtocol::profileRecordRead_data()
{
    QTest::addColumn<int>("reportLength");
    QTest::addColumn<QList<int>>("chunks");
    // The 128-byte record comes back cut into report-length pieces; at 48 the last input report
    // holds only the remaining 32 bytes.
    QTest::newRow("32") << 32 << QList<int>{32, 32, 32, 32};
    QTest::newRow("64") << 64 << QList<int>{64, 64};
    QTest::newRow("48") << 48 << QList<int>{48, 48, 32};
}

void TestEmulatorProtocol::profileRecordRead()
{
    QFETCH(int, reportLength);
    QFETCH(QList<int>, chunks);
    Ini ini("[device0]\nfamily=560\nreportLength=" + QByteArray::number(reportLength) + "\n");
    emu::reset(ini.path);
    Handle h = open(0, 0);
    const QByteArray record = pattern(128, 0x31);
    // Profile 2 first gets a known record through 0CH, so the read below has something to compare
    // against.
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("0c0280"))), 9);
    // These writes are not checked here; bulkPayload covers them.
    for (int off = 0; off < 128; off += reportLength)
        write(h.get(), reportLength, record.mid(off));

    QCOMPARE(send(h.get(), block(QByteArray::fromHex("8c02"))), 9);
    // The 8CH reply only echoes the request, and the record itself follows as input reports on the
    // command interface.
    QCOMPARE(reply(h.get()), block(QByteArray::fromHex("8c02")));
    QByteArray got;
    for (int size : chunks) {
        QByteArray buf(reportLength + 1, '\0');
        // The buffer leaves room for one byte beyond the report, so n shows each report's true
        // size.
        const int n = hid_read(h.get(), reinterpret_cast<unsigned char *>(buf.data()), size_t(buf.size()));
        QCOMPARE(n, size);
        got += buf.left(n);
    }
    QCOMPARE(got.toHex(), record.toHex());
    // Once the whole record has been served, a short timed read returns nothing.
    QCOMPARE(read(h.get(), 20), QByteArray());  // all served

    // A buffer shorter than the report takes the report's head; the rest of it is lost.
    QCOMPARE(send(h.get(), block(QByteArray::fromHex("8c02"))), 9);
    // A 10-byte buffer gets the first report's first 10 bytes.
    QCOMPARE(read(h.get(), 1000, 10), record.left(10));
    // The next read starts at the second report, offset reportLength, which shows the tail of the
    // first report was dropped.
    QCOMPARE(read(h.get(), 1000, 512).left(4), record.mid(reportLength, 4));
    QCOMPARE(state(0)["violations"].toInt(), 0);
}

// When a reply's input reports go out, on a clock of our own (microseconds).
void TestEmulatorProtocol::reportTiming()
{
    using emu::ReportTiming;
    // ReportTiming counts in microseconds, so this converts milliseconds.
    constexpr ReportTiming::Micros ms = 1000;
    // Builds n two-byte reports, each {tag, index}, so the output below can tell batches and
    // positions apart.
    const auto reports = [](int n, uint8_t tag) {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < n; ++i)
            out.push_back({tag, uint8_t(i)});
        return out;
    };
    // Everything that has gone out by `now`, as "tag.index@ms".
    const auto take = [](ReportTiming &t, ReportTiming::Micros now) {
        QStringList out;
        for (;;) {
            // nextDue is read before takeDue, so each label shows when the report was due, not the
            // time passed as now.
            const ReportTiming::Micros due = t.nextDue();
            std::vector<uint8_t> r;
            // takeDue returns false once nothing is due by now, which ends the loop.
            if (!t.takeDue(now, r))
                return out;
            out << QStringLiteral("%1.%2@%3").arg(r[0]).arg(r[1]).arg(double(due) / ms);
        }
    };

    // Polled: nothing goes out while nobody polls; one report a poll from one interval after the
    // first open; after the last close one waits in the endpoint and survives the next block.
    emu::TimingConfig polled;
    // A default TimingConfig is the polled model with no latency.
    ReportTiming t(polled);
    t.setReportRateMs(2);
    // A reply at time 0 with nobody polling produces nothing, even 100 ms later.
    t.reply(reports(3, 1), 0);
    QCOMPARE(take(t, 100 * ms), QStringList());
    QCOMPARE(t.nextDue(), ReportTiming::never);
    t.setPolled(true, 10 * ms);
    // Opened at 10 ms with a 2 ms interval, the reports go out at 12 and 14; the third, due at 16,
    // is still waiting at 15.
    QCOMPARE(take(t, 15 * ms), (QStringList{"1.0@12", "1.1@14"}));
    t.setPolled(false, 15 * ms);
    // After the close at 15, the block at 20 does not drop the report waiting in the endpoint.
    t.commandBlock(20 * ms);
    t.reply(reports(2, 2), 20 * ms);
    // That leftover report plus the two new ones makes 3 unsent.
    QCOMPARE(t.unsent(), size_t(3));
    t.setPolled(true, 30 * ms);
    // Reopened at 30, the leftover goes at 32 and the new batch at 34 and 36.
    QCOMPARE(take(t, 100 * ms), (QStringList{"1.2@32", "2.0@34", "2.1@36"}));

    // Latency: the reports exist only after it; a block before then drops them all.
    polled.latencyMinMs = polled.latencyMaxMs = 5;
    ReportTiming late(polled);
    late.setPolled(true, 0);
    late.reply(reports(2, 3), 0);
    // The first report appears at the 5 ms latency and the next one interval (default 1 ms) later.
    QCOMPARE(take(late, 100 * ms), (QStringList{"3.0@5", "3.1@6"}));
    late.reply(reports(2, 4), 100 * ms);
    // The block at 102 falls before the reports exist at 105, so both are dropped.
    late.commandBlock(102 * ms);
    QCOMPARE(take(late, 200 * ms), QStringList());

    // Eager: back to back at the interval whether polled or not; a block drops what is left.
    emu::TimingConfig eager;
    eager.eager = true;
    eager.pollMs = 1;
    ReportTiming e(eager);
    // The configured pollMs of 1 takes precedence over the report rate of 8.
    e.setReportRateMs(8);  // the configured interval wins
    QCOMPARE(e.pollMs(), 1);
    e.reply(reports(4, 5), 0);
    // At 1500 µs the reports due at 0 and 1000 are out; the remaining two are dropped by the block
    // below.
    QCOMPARE(take(e, 1500), (QStringList{"5.0@0", "5.1@1"}));
    e.commandBlock(1500);
    QCOMPARE(take(e, 100 * ms), QStringList());

    // Random latency: within its range, the same for the same seed.
    emu::TimingConfig random;
    random.latencyMinMs = 2;
    random.latencyMaxMs = 9;
    random.seed = 77;
    // Two timings with the same seed must draw the same latencies.
    ReportTiming a(random), b(random);
    a.setPolled(true, 0);
    b.setPolled(true, 0);
    for (int i = 0; i < 20; ++i) {
        a.reply(reports(1, 6), 0);
        b.reply(reports(1, 6), 0);
        // The drawn latency stays within the configured 2..9 ms.
        QVERIFY(a.nextDue() >= 2 * ms && a.nextDue() <= 9 * ms);
        QCOMPARE(a.nextDue(), b.nextDue());
        // The block drops the pending report, so each round starts with an empty queue.
        a.commandBlock(0);
        b.commandBlock(0);
    }

    // The interval follows the mouse's report rate (milliseconds per report); others are ignored.
    ReportTiming rate;
    QCOMPARE(rate.pollMs(), 1);
    rate.setReportRateMs(4);
    // The rate 3 is not taken, so the interval stays at 4.
    rate.setReportRateMs(3);
    QCOMPARE(rate.pollMs(), 4);
}

void TestEmulatorProtocol::timingOptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("parsed");  // poll latencyMin latencyMax seed eager
    // The empty text leaves pollMs at 0, the unset value, even though an explicit poll=0 is
    // rejected; the seed defaults to 1.
    QTest::newRow("empty") << "" << true << "0 0 0 1 0";
    QTest::newRow("all") << "eager poll=8 latency=2-30 seed=9" << true << "8 2 30 9 1";
    // A single latency value sets both the minimum and the maximum.
    QTest::newRow("fixed latency") << "latency=4" << true << "0 4 4 1 0";
    QTest::newRow("poll 0") << "poll=0" << false << "";
    QTest::newRow("range reversed") << "latency=5-2" << false << "";
    QTest::newRow("unknown word") << "lazy" << false << "";
    QTest::newRow("seed text") << "seed=x" << false << "";
}

void TestEmulatorProtocol::timingOptions()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, parsed);
    emu::TimingConfig c;
    // The return value must match ok; the fields are compared only when parsing succeeds.
    QCOMPARE(emu::parseTiming(text.toStdString(), c), ok);
    if (ok)
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5").arg(c.pollMs).arg(c.latencyMinMs).arg(c.latencyMaxMs).arg(c.seed)
                     .arg(int(c.eager)), parsed);
}

void TestEmulatorProtocol::violations_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QStringList>("steps");  // "block:HEX", "raw:HEX" (whole report), "write:HEX", "writelen:N",
                                             // "featurelen:N", "notify:HEX" (feature on the notification interface)
    QTest::addColumn<QList<int>>("returns");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    // The raw report has ID 00, command 01 04 and a zero checksum. hidapi accepts it (9), and the
    // device counts it without acting on it.
    QTest::newRow("bad checksum") << 553 << QStringList{"raw:000104000000000000"} << QList<int>{9} << 1
                                  << "bad checksum";
    QTest::newRow("553 has no 81H") << 553 << QStringList{"block:81"} << QList<int>{9} << 1 << "unknown command 81";
    QTest::newRow("560 has no 0BH") << 560 << QStringList{"block:0b05"} << QList<int>{9} << 1
                                    << "unknown command 0b for family 560";
    QTest::newRow("560 has no 83H") << 560 << QStringList{"block:83"} << QList<int>{9} << 1 << "unknown command 83";
    // The block that interrupts an unfinished 128-byte payload is counted, and it is still
    // executed, as the reportRate check at the end shows.
    QTest::newRow("block during payload") << 553 << QStringList{"block:130180", "write:aa", "block:0104"}
                                          << QList<int>{9, 33, 9} << 1 << "payload is incomplete (32 of 128";
    QTest::newRow("payload unannounced") << 553 << QStringList{"write:aa"} << QList<int>{33} << 1
                                         << "without an announced payload";
    // The 8-byte payload fits into the first 32-byte write, so the second write has nothing
    // announced.
    QTest::newRow("payload after completion") << 553 << QStringList{"block:110208", "write:01", "write:02"}
                                              << QList<int>{9, 33, 33} << 1 << "without an announced payload";
    // An output report shorter than the report length makes the call itself fail with -1, besides
    // counting a violation.
    QTest::newRow("write too short") << 553 << QStringList{"block:110208", "writelen:10"} << QList<int>{9, -1} << 1
                                     << "output report of 10 bytes";
    QTest::newRow("feature too short") << 553 << QStringList{"featurelen:8"} << QList<int>{-1} << 1
                                       << "feature report of 8 bytes";
    // A report ID other than 00 also fails the call.
    QTest::newRow("report id") << 553 << QStringList{"raw:010104000000000000"} << QList<int>{-1} << 1
                               << "report id 01";
    QTest::newRow("matrix number") << 553 << QStringList{"block:12054008"} << QList<int>{9} << 1
                                   << "key matrix (p1) not 1..4";
    // 20 = 32 is the wrong size for a 64-byte matrix, which costs one violation. The write that
    // follows has no accepted announcement and costs a second.
    QTest::newRow("announced length") << 553 << QStringList{"block:12012008", "write:00"} << QList<int>{9, 33} << 2
                                      << "without an announced payload";
    QTest::newRow("560 profile number") << 560 << QStringList{"block:030504"} << QList<int>{9} << 1
                                        << "profile (p1) not 1..4";
    QTest::newRow("feature on notification interface") << 553 << QStringList{"notify:0104"} << QList<int>{-1} << 1
                                                       << "interface 1";
}

void TestEmulatorProtocol::violations()
{
    QFETCH(int, family);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, returns);
    QFETCH(int, count);
    QFETCH(QString, last);
    Ini ini("[device0]\nfamily=" + QByteArray::number(family) + "\n");
    emu::reset(ini.path);
    // A handle on each interface is opened, so "notify" steps can send on interface 1.
    Handle h = open(0, 0), n = open(0, 1);
    QList<int> got;
    for (const QString &step : steps) {
        const QString kind = step.section(':', 0, 0);
        const QByteArray arg = step.section(':', 1).toLatin1();
        const QByteArray bytes = QByteArray::fromHex(arg);
        if (kind == "block")
            got << send(h.get(), block(bytes));
        else if (kind == "notify")
            got << send(n.get(), block(bytes));
        else if (kind == "raw")
            got << hid_send_feature_report(h.get(), u8(bytes), size_t(bytes.size()));
        else if (kind == "write")
            got << write(h.get(), 32, bytes);
        else if (kind == "writelen")
            got << hid_write(h.get(), u8(QByteArray(arg.toInt(), '\0')), size_t(arg.toInt()));
        else if (kind == "featurelen")
            got << hid_send_feature_report(h.get(), u8(block(QByteArray::fromHex("0104")).prepend('\0').left(arg.toInt())),
                                           size_t(arg.toInt()));
    }
    QCOMPARE(got, returns);
    const QJsonObject s = state(0);
    QCOMPARE(s["violations"].toInt(), count);
    // contains is used because violation messages carry extra detail after the checked text.
    QVERIFY2(s["lastViolation"].toString().contains(last), qPrintable(s["lastViolation"].toString()));
    // The report rate block in "block during payload" is still served; nothing else changed it.
    if (family == 553)
        QCOMPARE(s["reportRate"].toInt(), steps.contains("block:0104") ? 4 : 1);
}

void TestEmulatorProtocol::factoryState()
{
    // The pattern matches only whole pairs of lowercase hex digits.
    const QRegularExpression lowerHex("^([0-9a-f]{2})*$");
    const QStringList common = {"dev", "family", "vid", "pid", "reportLength", "isEncode", "sCode", "plugged",
                                "violations", "lastViolation", "payloadPending", "pollMs", "reportsUnsent", "inputQueued",
                                "openHandles", "keyboardOption", "keyMatrices", "macros"};
    const QStringList only553 = {"reportRate", "currentKeyMatrix", "gunData", "currentDpiStage", "fixColor",
                                 "rgbEffect", "ledColors", "dpiCount", "dpiTable"};
    const QStringList only560 = {"currentProfile", "reportRates", "currentDpiStages", "profiles"};

    for (int family : {553, 560}) {
        Ini ini("[device0]\nfamily=" + QByteArray::number(family) + "\n");
        emu::reset(ini.path);
        const QJsonObject s = state(0);
        // The key set must match exactly, so a new state field needs adding to one of these lists.
        QStringList keys = common + (family == 553 ? only553 : only560);
        keys.sort();
        QStringList got = s.keys();
        got.sort();
        QCOMPARE(got, keys);

        const QJsonArray matrices = s["keyMatrices"].toArray(), macros = s["macros"].toArray();
        QCOMPARE(matrices.size(), 4);
        QCOMPARE(macros.size(), 12);
        for (const QJsonValue &m : matrices) {
            // Each matrix is 128 bytes on 560 and 64 bytes on 553, in hex.
            QCOMPARE(m.toString().size(), family == 560 ? 256 : 128);
            QVERIFY(m.toString().startsWith("0100f0000100f1000100f200"));  // left, right, middle
            QVERIFY(lowerHex.match(m.toString()).hasMatch());
        }
        for (const QJsonValue &m : macros)
            QCOMPARE(m.toString(), QString(256, '0'));

        if (family == 553) {
            QCOMPARE(s["reportRate"].toInt(), 1);
            QCOMPARE(s["currentDpiStage"].toInt(), 2);
            QCOMPARE(s["dpiCount"].toInt(), 4);
            QCOMPARE(s["dpiTable"].toString(), QString("03070f1f80808080"));
            QCOMPARE(s["rgbEffect"].toString(), QString("01ff00"));
            // The type-0 LED colors hold 24 bytes.
            QCOMPARE(s["ledColors"].toObject()["0"].toString().size(), 48);
            QCOMPARE(s["keyboardOption"].toString(), QString("00000000"));
        } else {
            QCOMPARE(s["currentProfile"].toInt(), 1);
            QCOMPARE(s["reportRates"].toArray(), QJsonArray({1, 1, 1, 1}));
            QCOMPARE(s["currentDpiStages"].toArray(), QJsonArray({2, 2, 2, 2}));
            QCOMPARE(s["keyboardOption"].toString(), QString("0000"));
            const QJsonArray records = s["profiles"].toArray();
            // The array holds five entries, but only 1..4 are checked, because profile numbers
            // index it directly.
            QCOMPARE(records.size(), 5);
            for (int r = 1; r <= 4; ++r) {
                const QByteArray rec = QByteArray::fromHex(records[r].toString().toLatin1());
                QCOMPARE(rec.size(), 128);
                QCOMPARE(rec.mid(71, 3).toHex(), QByteArray("01ff00"));  // lighting on
                QCOMPARE(rec.at(100), char(0x0f));                     // four active DPI stages
                QCOMPARE(rec.mid(84, 8), rec.mid(92, 8));              // X and Y alike
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestEmulatorProtocol)
#include "tst_emulator_protocol.moc"
