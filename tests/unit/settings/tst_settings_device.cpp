// The controller against the emulated mouse: what each operation leaves in the mouse's state
// and which commands crossed the wire, for both firmware families. The device link runs on a
// virtual clock.
#include "HidLinkOwner.h"
#include "Hid_Thread.h"
#include "ModulesFixture.h"
#include "emulator.h"
#include "myQQuickView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Settings of the emulated mouse, written both into apConfig.bin and into the emulator's ini by
// start(). Tests use positional braces, so {"553", false, true, true} means not a gun, full colour
// and 571. The defaults describe a 553 gun mouse with full colour.
struct Mouse
{
    // start() compares this against "560" to set is560; any other text counts as the 553 family.
    const char *family = "553";
    bool isGun = true;
    bool isColorful = true;
    bool is571 = false;
    bool is55328 = false;
};

// Passes a DPI stage change from the link on to the view and ignores the other callbacks. start()
// sets view before handing this owner to the link, so the forward always has a target.
class ViewOwner : public HidLinkOwner
{
public:
    myQQuickView *view = nullptr;
    // Dereferences view unchecked: it must be set before the link can call back.
    void setCurrentDPI(int stage) override { view->setCurrentDPI(stage); }
    void showBalloon(const QString &, const QString &) override {}
    void disableView() override {}
};

QByteArray hex(const char *h)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the expected bytes can be
    // written as plain hex text.
    return QByteArray::fromHex(h);
}

// Files replaced in the watched folders, as the kernel reports them: a rename onto a name or a
// write closed on it, counted by name (a replacement's temporary file, a hidden one, does not
// count).
class FileWrites
{
public:
    // Non-blocking, so read() stops once the queue is empty instead of waiting for the next event.
    // IN_MOVED_TO catches a file renamed onto a name; IN_CLOSE_WRITE catches a file written in
    // place and then closed.
    explicit FileWrites(const QStringList &folders) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The watch descriptors are not kept; the watches end when the descriptor is closed in the
        // destructor.
        for (const QString &folder : folders)
            ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites() { ::close(fd); }
    // Drains every pending event and returns running totals since construction, not counts since
    // the last call. A test can therefore read once to see nothing, then read again and get
    // exactly one per file.
    QMap<QString, int> read()
    {
        // Aligned for inotify_event so the cast below reads the header at a correct alignment.
        alignas(inotify_event) char buffer[16384];
        // On the non-blocking descriptor, read() returns -1 when no events are left, which ends
        // the loop.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // Events about the watched folder itself carry no name (len 0). Names starting
                // with '.' are the hidden temporary files of a replacement, so only the final name
                // is counted.
                if (event->len > 0 && event->name[0] != '.')
                    ++writes[QFile::decodeName(event->name)];
                // Each record is the fixed header plus len bytes of name, padding included; this
                // is the step to the next record.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return writes;
    }

private:
    int fd;
    QMap<QString, int> writes;
};

} // namespace

// QtTest calls cleanup() after each test slot. Tests that loop over families call it themselves
// between rounds; a second call is harmless because modules is already reset and the state read is
// skipped.
class TestSettingsDevice : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModulesFixture> modules;
    // Owns the device link; the view only holds a raw pointer to it, so cleanup() destroys the
    // view first.
    std::unique_ptr<Hid_Thread> hid;
    std::unique_ptr<myQQuickView> view;
    ViewOwner owner;
    QString logPath;
    // Set by start() from Mouse::family; picks which family's command codes and layouts the checks
    // expect.
    bool is560 = false;

    // The order matters. The settings are written before the view exists, so the view reports them
    // (checked at the icType comparison). The link is wired to the view before setFamily reads the
    // view's values. The hid log is switched on only after the 560 profile reads, so sentCodes()
    // lists the test's own commands only.
    void start(const Mouse &m)
    {
        modules = std::make_unique<ModulesFixture>();
        QVERIFY(modules->ready());
        is560 = QByteArray(m.family) == "560";
        // apConfig.bin is rewritten for each start(), so a test can start twice with different
        // families, with cleanup() in between.
        ModulesFixture::set("apConfig.bin", "mouse/icType", m.family);
        ModulesFixture::set("apConfig.bin", "mouse/isGun", m.isGun);
        ModulesFixture::set("apConfig.bin", "mouse/isColorful", m.isColorful);
        ModulesFixture::set("apConfig.bin", "mouse/is571", m.is571);
        ModulesFixture::set("apConfig.bin", "mouse/is55328", m.is55328);

        const QString ini = modules->tmp.filePath("emu.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One emulated device whose vid, pid and report length match the DevInfo filled in below,
        // so hid_enumerate finds it.
        f.write(QStringLiteral("[device0]\nvid=04d9\npid=a1ee\nfamily=%1\nreportLength=32\nisEncode=false\n")
                    .arg(m.family).toUtf8());
        f.close();
        // Restarts the emulator from this ini, so no state is carried over from the previous
        // start().
        emu::reset(ini.toStdString());

        hid = std::make_unique<Hid_Thread>();
        // Waits between commands take no time here; the oneReplacement test swaps in a delay that
        // runs the event loop.
        hid->setDelayFunction([](int) {});
        auto e = QSharedPointer<DevInfo>::create();
        e->type = 1;
        e->vid = 0x04d9;
        e->pid = 0xa1ee;
        // Chained assignment: usagePage and usage are both 0xff00, and on the next line both
        // second values are 0xff01.
        e->usagePage = e->usage = 0xff00;
        e->usagePage2 = e->usage2 = 0xff01;
        e->reportLength = 32;
        hid_device_info *all = hid_enumerate(e->vid, e->pid);
        // Picks the two interfaces by usage page. path2 may stay empty; only path is verified.
        for (auto *i = all; i; i = i->next) {
            if (i->usage_page == e->usagePage)
                e->path = QString::fromLocal8Bit(i->path);
            if (i->usage_page == e->usagePage2)
                e->path2 = QString::fromLocal8Bit(i->path);
        }
        hid_free_enumeration(all);
        QVERIFY(!e->path.isEmpty());
        hid->deviceList = {e};
        hid->currentIndex = 0;

        view = std::make_unique<myQQuickView>();
        view->setDeviceLink(hid.get());
        owner.view = view.get();
        hid->owner = &owner;
        // Passes whether the view reports "560", plus the gun flag, so the link uses that family's
        // commands.
        hid->setFamily(view->icType() == QLatin1String("560"), view->isGun());
        QCOMPARE(view->icType(), QString::fromLatin1(m.family));
        // A gun mouse reads records 0 to 4 (five reads) and one without a gun reads 0 and 1, so
        // the view holds the mouse's records before any change is written back.
        if (is560) {  // as detection does after connecting
            for (uint r = 0; r <= (m.isGun ? 4u : 1u); ++r)
                view->mouseReadProfile(r);
        }
        logPath = modules->tmp.filePath("hid.log");
        // From here on the emulator logs each operation as one JSON line, which sentCodes() reads.
        emu::setLogPath(logPath.toStdString());
    }

    QJsonObject state() const
    {
        // Device 0's state as JSON from the emulator's control channel. Unparsable text gives an
        // empty object, so lookups yield empty values.
        return QJsonDocument::fromJson(QByteArray::fromStdString(emu::control("state 0"))).object();
    }
    QByteArray bytes(const char *key, int index = -1) const
    {
        // Without an index the key holds one hex string; with an index, an array of hex strings.
        // Each call queries the emulator anew, so the result reflects all commands sent so far.
        const QJsonValue v = index < 0 ? state().value(key) : state().value(key).toArray().at(index);
        return QByteArray::fromHex(v.toString().toLatin1());
    }
    // Profile record r of a 560 mouse, as the emulator holds it.
    QByteArray record(int r) const { return bytes("profiles", r); }

    // Command codes of the feature reports sent since start(), in order.
    QStringList sentCodes() const
    {
        // No log file yields an empty list. Lines that are not JSON become empty objects and are
        // skipped.
        QStringList codes;
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return codes;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            // Characters 2 and 3 of the hex data, i.e. the report's second byte, upper-cased to
            // compare with "0D", "12" and so on.
            if (o.value("op").toString() == QLatin1String("send_feature"))
                codes << o.value("data").toString().mid(2, 2).toUpper();
        }
        return codes;
    }

    // The profile's 64 numbers with the given entries replaced.
    QVariantList keyTable(std::initializer_list<std::pair<int, QByteArray>> entries) const
    {
        // Starts from the view's stored definitions of keys 0 to 15, four numbers each, so keys
        // not named keep their current values.
        QVariantList l;
        for (int k = 0; k < 16; ++k)
            l += view->mouseGetKeydefine(k, true);
        // Key k takes indices 4k to 4k+3; for example {3, hex("0000f400")} sets l[12..15] to 0, 0,
        // 244, 0.
        for (const auto &[k, e] : entries)
            for (int i = 0; i < 4; ++i)
                l[4 * k + i] = int(uchar(e[i]));
        // Turns every element into a plain int, whatever type the view returned.
        for (QVariant &v : l)
            v = v.toInt();
        return l;
    }

private slots:
    void cleanup()
    {
        // Read before teardown, because the emulator's state is gone once modules is reset; an
        // empty object reads as zero violations.
        const QJsonObject last = modules ? state() : QJsonObject();
        emu::setLogPath({});
        // The view goes before hid because it points to hid.
        view.reset();
        hid.reset();
        modules.reset();
        // Fails the test whenever the emulator counted a protocol violation, and shows the last
        // one as the message.
        QVERIFY2(last.value("violations").toInt() == 0, qPrintable(last.value("lastViolation").toString()));
    }

    void keyMatrixWithoutGun_data()
    {
        QTest::addColumn<QByteArray>("family");
        QTest::newRow("553") << QByteArray("553");
        QTest::newRow("560") << QByteArray("560");
    }
    void keyMatrixWithoutGun()
    {
        QFETCH(QByteArray, family);
        // A gun mouse, but the table holds no gun entry, so no fire modes are built.
        start({family.constData(), true});
        const QByteArray before = bytes("keyMatrices", 1);
        // Key 3 takes "0000f400", key 4 a macro entry for slot 5, and key 9 the entry that the
        // rules test's entry table translates as sniper.
        const QVariantList table = keyTable({{3, hex("0000f400")}, {4, hex("04000500")}, {9, hex("05000400")}});
        view->mouseSetKeyMatrix(table, true, {10, 20, 30});

        // A single key-matrix command, whose code depends on the family.
        QCOMPARE(sentCodes(), QStringList{is560 ? "0D" : "12"});
        const QByteArray m = bytes("keyMatrices", 0);
        // Keys 3 and 4 trade places in the device matrix, and the macro slot 5 becomes id 6
        // (offset 12 = 4 × 3).
        QCOMPARE(m.mid(12, 4), hex("09000600"));  // stored button 4 (macro slot 5) at device entry 3
        QCOMPARE(m.mid(16, 4), hex("0100f400"));  // stored button 3 at device entry 4
        // Offset 36 is key 9. The sniper entry translates differently for the two families, as in
        // the rules test's entry table.
        QCOMPARE(m.mid(36, 4), is560 ? hex("0b000101") : hex("07000401"));
        QCOMPARE(m.mid(0, 4), hex("0100f000"));
        // The 560 matrix in the emulator is longer than 64 bytes; everything past the 16 entries
        // stays zero.
        if (is560)
            QCOMPARE(m.mid(64), QByteArray(64, 0));
        // Matrix 1 is unchanged: without a gun entry only matrix 0 is written.
        QCOMPARE(bytes("keyMatrices", 1), before);
        // With false, the stored entry comes back as entered, not translated and not exchanged.
        QCOMPARE(view->mouseGetKeydefine(4, false), (QVariantList{4, 0, 5, 0}));

        // Stored only: nothing reaches the mouse.
        view->mouseSetKeyMatrix(keyTable({}), false, {});
        // The second call stores only, so the log still holds the one command from before.
        QCOMPARE(sentCodes().size(), 1);
    }

    void fireModes553()
    {
        // Gun entry at key 7 with option 2. The periods 12, 34 and 56 become the left button's
        // 0x0c, 0x22 and 0x38 in fire modes 1 to 3.
        start({"553", true});
        view->mouseSetKeyMatrix(keyTable({{7, hex("08000200")}}), true, {12, 34, 56});
        // Four matrices, then the 02 command that selects matrix 1.
        QCOMPARE(sentCodes(), (QStringList{"12", "12", "12", "12", "02"}));
        const QByteArray gun[4] = {hex("08000101"), hex("08000102"), hex("08000100"), hex("08000100")};
        const QByteArray left[4] = {hex("0100f000"), hex("0b000c00"), hex("0b012200"), hex("0b023800")};
        for (int n = 0; n < 4; ++n) {
            const QByteArray m = bytes("keyMatrices", n);
            // Offset 28 is key 7. The normal matrix carries b3 = 1, and mode 1 carries 2 because
            // the option asks for two guns.
            QCOMPARE(m.mid(28, 4), gun[n]);
            QCOMPARE(m.mid(0, 4), left[n]);
        }
        // Fire modes start from the base matrix: its button 5 (DPI+) is there untranslated.
        QCOMPARE(bytes("keyMatrices", 2).mid(20, 4), hex("07000100"));
        // The trailing 02 command left matrix 1 current.
        QCOMPARE(state().value("currentKeyMatrix").toInt(), 1);

        // For the 553 family the index is sent one lower: switching to 1 leaves 0 in the state.
        view->mouseSwitchKeyMatrix(1);
        QCOMPARE(state().value("currentKeyMatrix").toInt(), 0);
    }

    void fireModes560()
    {
        start({"560", true});
        const QByteArray record0 = record(0);
        // Option 3 (three guns); the first command, 0C, rewrites record 0.
        view->mouseSetKeyMatrix(keyTable({{7, hex("08000300")}}), true, {12, 34, 56});
        QCOMPARE(sentCodes(), (QStringList{"0C", "0D", "0D", "0D", "0D", "02"}));
        QByteArray expected = record0;
        // Only byte 2 of record 0 changes, to 31, the value the rules test gives for three guns.
        expected[2] = 31;
        QCOMPARE(record(0), expected);
        // b1 and b3 of the fire modes stay as in the base matrix (its button 7: double click).
        const QByteArray gun[4] = {hex("08000100"), hex("08f00302"), hex("08f00302"), hex("08f00002")};
        for (int n = 0; n < 4; ++n)
            QCOMPARE(bytes("keyMatrices", n).mid(28, 4), gun[n]);
        // Mode 3's left button carries index 2 and the third period, 56 = 0x38.
        QCOMPARE(bytes("keyMatrices", 3).mid(0, 4), hex("0b023800"));
        QCOMPARE(state().value("currentProfile").toInt(), 1);
        // Unlike the 553 family, the 560 family sends the index as given, so 3 stays 3.
        view->mouseSwitchKeyMatrix(3);
        QCOMPARE(state().value("currentProfile").toInt(), 3);
    }

    void gunEntryWithoutPeriodsSendsNothing()
    {
        start({"553", true});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("three gun periods"));
        // A gun entry needs three periods; with one the send is refused before any command.
        view->mouseSetKeyMatrix(keyTable({{7, hex("08000100")}}), true, {12});
        QVERIFY(sentCodes().isEmpty());
        QCOMPARE(view->mouseGetKeydefine(7, false), (QVariantList{8, 0, 1, 0}));  // stored all the same
    }

    void resetKeyMatrix()
    {
        // Each round starts afresh; cleanup() between rounds tears down the emulator and checks
        // its violations.
        for (const char *family : {"553", "560"}) {
            start({family, true});
            const QByteArray first = bytes("keyMatrices", 0);
            view->mouseResetKeyMatrix();
            // Only matrices 1 to 3 are sent; matrix 0 keeps what it had.
            QCOMPARE(sentCodes().size(), 3);
            QCOMPARE(bytes("keyMatrices", 0), first);
            for (int n = 1; n < 4; ++n) {
                // Offsets 12 to 19 are keys 3 and 4: the base matrix's entries, in their own
                // order.
                QCOMPARE(bytes("keyMatrices", n).mid(12, 8), hex("0100f3000100f400"));  // no exchange
                QCOMPARE(bytes("keyMatrices", n).mid(28, 4), hex("01f01e02"));
            }
            cleanup();
        }
    }

    void dpi553()
    {
        start({"553", true});
        // Three active stages for sensor 3360; the other five table values are not used for
        // registers.
        view->mouseSetDpi(3, "3360", {400, 800, 1600, 3200, 4800, 6400, 8000, 12000});
        QCOMPARE(state().value("dpiCount").toInt(), 3);
        // Count 3, then the registers of 400, 800 and 1600, then 0x80 for each of the five
        // inactive stages.
        QCOMPARE(bytes("dpiTable"), hex("0307") + hex("0f") + QByteArray(5, char(0x80)));

        // Two values instead of eight: a warning and nothing sent, so the log keeps only the first
        // 11.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("expected 8"));
        view->mouseSetDpi(2, "3360", {400, 800});
        QCOMPARE(sentCodes(), QStringList{"11"});
    }

    void dpi560_data()
    {
        QTest::addColumn<bool>("isGun");
        QTest::newRow("recoil") << true;
        QTest::newRow("no recoil") << false;
    }
    void dpi560()
    {
        QFETCH(bool, isGun);
        start({"560", isGun});
        // Copies taken before the change, so each record can be compared byte by byte.
        const QByteArray before[5] = {record(0), record(1), record(2), record(3), record(4)};
        view->mouseSetDpi(5, "3389", {100, 200, 300, 400, 500, 600, 700, 16000});
        // With recoil, records 1 to 4 are each sent; without, record 1 alone.
        QCOMPARE(sentCodes().size(), isGun ? 4 : 1);
        // Record 0 is never touched by a DPI change.
        QCOMPARE(record(0), before[0]);
        for (int r = 1; r <= 4; ++r) {
            if (!isGun && r > 1) {
                QCOMPARE(record(r), before[r]);
                continue;
            }
            QByteArray expected = before[r];
            // The 3389 registers of the eight values, written twice: at offsets 84 to 91 and 92 to
            // 99.
            const QByteArray stages = hex("020406080a0c0e40");
            expected.replace(84, 8, stages);
            expected.replace(92, 8, stages);
            // Five stages give the stage mask 0x1F.
            expected[100] = 0x1F;
            // Bytes 82 and 83 are the high-bit bytes that only the 3389 sensor writes (see the
            // rules test).
            expected[82] = char(0x80);
            expected[83] = char(0x80);
            QCOMPARE(record(r), expected);
        }
    }

    void currentDpiAndOptions()
    {
        for (const char *family : {"553", "560"}) {
            start({family, false});
            view->mouseSetCurrentDPI(3);
            // Read back from the emulator, so this proves that the set command reached it.
            QCOMPARE(view->mouseGetCurrentDPI().toInt(), 3);
            if (is560) {
                QCOMPARE(view->mouseReadCurrentProfile().toInt(), 1);
            } else {
                // The keyboard-option operations use the 553 commands.
                view->mouseSetKeyboardoption(1, 2, 3, 0x40);
                // Options written and read back with the 553 commands, unchanged.
                QCOMPARE(view->GetKeyboardoption(), (QVariantList{1, 2, 3, 0x40}));
            }
            cleanup();
        }
    }

    void reportRate()
    {
        start({"553", true});
        view->mouseSetReportRate(8);
        QCOMPARE(state().value("reportRate").toInt(), 8);
        cleanup();

        start({"560", true});
        view->mouseSetReportRate(4);
        // With recoil only the first of the four entries takes the rate and the others read 1;
        // without recoil all four take it.
        QCOMPARE(state().value("reportRates").toArray(), (QJsonArray{4, 1, 1, 1}));
        cleanup();

        start({"560", false});
        view->mouseSetReportRate(2);
        QCOMPARE(state().value("reportRates").toArray(), (QJsonArray{2, 2, 2, 2}));
    }

    void lighting553()
    {
        // The fields are positional: not a gun, full colour, not 571.
        start({"553", false, true, false});  // full colour
        view->mouseSetRGBEffect(8, 2, 3);
        // Same triple as the rules test's "full 8" row.
        QCOMPARE(bytes("rgbEffect"), hex("08c00f"));
        cleanup();

        start({"553", false, true, true});  // full colour, 571
        view->mouseSetRGBEffect(21, 3, 4);
        // Same triple as the "571 21" row.
        QCOMPARE(bytes("rgbEffect"), hex("09ff31"));
        cleanup();

        start({"553", false, false});  // single colour
        view->mouseSetRGBEffect(4, 1, 0);
        // The single-colour triple of effect 4 has 2 as its third byte.
        QCOMPARE(bytes("rgbEffect"), hex("020202"));
        cleanup();

        start({"553", false, false, false, true});  // single colour, 55328
        view->mouseSetRGBEffect(4, 1, 0);
        // 55328 changes that third byte from 2 to 3.
        QCOMPARE(bytes("rgbEffect"), hex("020203"));
    }

    void lighting560()
    {
        start({"560", false, false});  // single colour, no recoil
        QByteArray before1 = record(1);
        view->mouseSetRGBEffect(2, 1, 0);
        // A single-colour 560 mouse without recoil writes record 1 only, with one 0C.
        QCOMPARE(sentCodes(), QStringList{"0C"});
        // Bytes 71 to 73 hold the triple; without recoil its third byte is 3.
        before1.replace(71, 3, hex("031803"));
        QCOMPARE(record(1), before1);
        cleanup();

        start({"560", true, false});  // single colour, recoil
        view->mouseSetRGBEffect(2, 1, 0);
        QCOMPARE(sentCodes().size(), 4);
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(record(r).mid(71, 3), hex("031802"));
        cleanup();

        start({"560", true, true, false});  // full colour, recoil
        const QByteArray before0 = record(0);
        view->mouseSetRGBEffect(5, 2, 2);
        QCOMPARE(sentCodes().size(), 4);
        for (int r = 1; r <= 4; ++r)
            QCOMPARE(record(r).mid(71, 3), hex("058005"));
        // Record 0 does not take the lighting triple.
        QCOMPARE(record(0), before0);
    }

    void colours()
    {
        QVariantList list;
        // Values 1 to 48, so each byte position can be told apart.
        for (int i = 1; i <= 48; ++i)
            list << i;

        start({"560", false, true});
        view->mouseSetRGBColor(0, list);
        // Full colour, page 0: record 0 bytes 24 to 47 take the first 24 values.
        QCOMPARE(int(uchar(record(0)[24])), 1);
        QCOMPARE(int(uchar(record(0)[47])), 24);
        cleanup();

        start({"560", false, false});
        view->mouseSetRGBColor(1, list);
        // Single colour, page 1: record 1 bytes 104 to 127 take the first 24 values.
        QCOMPARE(int(uchar(record(1)[104])), 1);
        QCOMPARE(int(uchar(record(1)[127])), 24);
        cleanup();

        start({"553", false, true, false, true});  // 55328: black eighth colour -> fixed colour
        // 21 values: the eighth colour is missing and counts as black, so the first three values
        // go out as the fixed colour with one 0C command.
        view->mouseSetRGBColor(0, list.mid(0, 21));
        QCOMPARE(bytes("fixColor"), hex("010203"));
        QCOMPARE(sentCodes(), QStringList{"0C"});
        cleanup();

        start({"553", false, true, true});  // 571: both colour sets
        view->mouseSetRGBColor(0, list);
        const QJsonObject leds = state().value("ledColors").toObject();
        // 571 writes two colour sets: LED entry "3" starts with values 25 and 26, from the second
        // half of the list.
        QCOMPARE(QByteArray::fromHex(leds.value("0").toString().toLatin1()).left(2), hex("0102"));
        QCOMPARE(QByteArray::fromHex(leds.value("3").toString().toLatin1()).left(2), hex("191a"));
        cleanup();

        start({"553", false, false});  // plain: set A twice with the page's type
        view->mouseSetRGBColor(1, list);
        // A plain mouse sends the same colour set twice with 10.
        QCOMPARE(sentCodes(), (QStringList{"10", "10"}));
        view->mouseSetFixColor({9, 8, 7});
        QCOMPARE(bytes("fixColor"), hex("090807"));
    }

    void gunData553()
    {
        start({"553", true});
        // Each 553 gun-data send first reads the keyboard options (83), then sends 04.
        view->mouseSendGundata(1, {3, 10, 20});
        // Sets the third option to 1, which flips the sign of y in later gun data.
        view->mouseSetKeyboardoption(0, 0, 1, 0);
        view->mouseSendGundata(3, {5, 0, 20});
        QCOMPARE(bytes("gunData", 0), hex("030a14"));
        // Mode 3 lands at index 2; y = 20 goes out as -20, 0xec.
        QCOMPARE(bytes("gunData", 2), hex("0500ec"));
        QCOMPARE(sentCodes(), (QStringList{"83", "04", "03", "83", "04"}));
        cleanup();

        start({"553", false});
        view->mouseSendGundata(1, {3, 10, 20});
        // Without the gun feature, gun data sends nothing.
        QVERIFY(sentCodes().isEmpty());
    }

    void gunData560()
    {
        start({"560", true});
        // Mode 2 is kept in record 3.
        QByteArray expected = record(3);
        view->mouseSendGundata(2, {3, 10, 20});
        QCOMPARE(sentCodes(), QStringList{"0C"});
        // Bytes 78 to 81 take 0xf0 and then the three values 3, 10, 20.
        expected.replace(78, 4, hex("f0030a14"));
        // Bit 0x04 of byte 65 is cleared; every other bit stays as read.
        expected[65] = char(expected[65] & ~0x04);
        QCOMPARE(record(3), expected);
        QCOMPARE(int(uchar(record(3)[65])) & 0x04, 0);
    }

    void macroSlots()
    {
        for (const char *family : {"553", "560"}) {
            start({family, false});
            QVERIFY(view->mouseSendMacroData({0x84, 0x04, 0x00, 0x32}, 5).toBool());
            // The four bytes are padded with zeros to the 128-byte slot.
            QCOMPARE(bytes("macros", 5), hex("84040032") + QByteArray(124, 0));
            // Slot 12 does not exist: nothing is sent, yet the result is true.
            QVERIFY(view->mouseSendMacroData({1, 2}, 12).toBool());  // no such slot
            QVariantList tooLong;
            for (int i = 0; i < 129; ++i)
                tooLong << 1;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("do not fit"));
            // 129 values exceed the 128 bytes: a warning and false.
            QVERIFY(!view->mouseSendMacroData(tooLong, 0).toBool());
            // The only command logged is the one for slot 5.
            QCOMPARE(sentCodes(), QStringList{is560 ? "0F" : "13"});
            cleanup();
        }
    }

    void profileRecords()
    {
        start({"560", true});
        // Bytes 71 to 73 of record 2 as read at start.
        QCOMPARE(record(2).mid(71, 3), hex("01ff00"));  // read at start: the view holds the mouse's records
        view->mouseSetProfile(2);
        // Setting a profile sends that record once with 0C.
        QCOMPARE(sentCodes(), QStringList{"0C"});
        view->mouseSetProfile(7);  // no such record
        // Record 7 is out of range, so nothing more is sent.
        QCOMPARE(sentCodes().size(), 1);
    }

    // Save stores each panel and sends it; every command's waits run the event loop. The keys
    // of all panels reach their files once, after the operation, not panel by panel in between.
    void oneReplacementPerFileForAWholeOperation()
    {
        start({"553", true});
        // Waits now run the event loop, so a commit queued during a command could run in the
        // middle of the operation; the checks below show that it does not.
        hid->setDelayFunction([](int) { QCoreApplication::processEvents(); });  // as the real waits do
        // Profile 2 is kept in p3.bin, the name counted at the end.
        view->setCurrentProfile(2);
        FileWrites writes({QStringLiteral("modules/setting"), QStringLiteral("modules/gun")});
        const QVariantList dpi{400, 800, 1600, 3200, 4800, 6400, 8000, 12000};
        view->mouseSetKeyMatrix(keyTable({{5, hex("05000100")}}), true, {10, 10, 10});
        view->setDataList("mouse/dpiValueArray", dpi);
        view->setData("mouse/currentDpiCount", 3);
        view->mouseSetDpi(3, "3360", dpi);
        view->setDataList("mouse/lightValue", {2, 1, 3});
        view->mouseSetRGBEffect(2, 1, 3);
        for (int r = 0; r < 3; ++r)
            view->mouseSaveGundata(r, {"G", "K", 9, 0, r + 1, 2});
        // Nothing is written while the operation runs, though the waits did run events.
        QCOMPARE(writes.read(), (QMap<QString, int>{}));
        // Reads before the commit already see the values held in the batch.
        QCOMPARE(view->getGunData(2).value(4).toString(), QStringLiteral("3"));  // reads see the batch
        QVERIFY(!sentCodes().isEmpty());
        // The commit runs here: exactly one replacement for each file.
        QCoreApplication::processEvents();
        QCOMPARE(writes.read(), (QMap<QString, int>{{"p3.bin", 1}, {"gunData.bin", 1}}));
        QCOMPARE(view->mouseGetKeydefine(5, false), (QVariantList{5, 0, 1, 0}));
        // All three rows reached gunData.bin.
        QCOMPARE(ModulesFixture::contents("modules/gun/gunData.bin").count("G, K, 9, 0, "), 3);
    }

    // A commit that meets the link busy (it was posted before a command claimed the link) waits
    // for the link to be released, and is not lost.
    void commitWaitsForABusyLink()
    {
        start({"553", false});
        // Queues a commit for p1.bin.
        view->setData("mouse/reportRate", 1);
        FileWrites writes({QStringLiteral("modules/setting")});
        // The link counts as busy, so the commit has to wait.
        hid->hidIdle = false;  // a command holds the link
        QCoreApplication::processEvents();
        // Nothing is written while the link is held.
        QCOMPARE(writes.read(), (QMap<QString, int>{}));
        // Releasing the link lets the waiting commit run on the next pass of the event loop.
        view->clearHidBusy();
        QCoreApplication::processEvents();
        QCOMPARE(writes.read(), (QMap<QString, int>{{"p1.bin", 1}}));
    }

    void clearHidBusy()
    {
        start({"553", false});
        hid->hidIdle = false;
        // clearHidBusy marks the link idle.
        view->clearHidBusy();
        QVERIFY(hid->hidIdle);
    }
};

// QtTest's main with a full application, which the view needs.
QTEST_MAIN(TestSettingsDevice)
#include "tst_settings_device.moc"
