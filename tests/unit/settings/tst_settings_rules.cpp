// The controller's rules without GUI or device: encodings, tables and what each operation
// hands to the device link (recorded by a MouseLink double).
#include "DpiEncoding.h"
#include "KeyMatrix.h"
#include "Lighting.h"
#include "MacroStream.h"
#include "MouseOperations.h"
#include "PointerSettings.h"
#include "PointerValues.h"
#include "RecordingLink.h"

#include <QRandomGenerator>
#include <QtTest>
#include <functional>

using KeyMatrix::Entry;
using KeyMatrix::Matrix;

// Needed so these types can be test-data columns read back with QFETCH.
Q_DECLARE_METATYPE(CommandSet)
Q_DECLARE_METATYPE(Lighting::Variant)

namespace {

QByteArray bytesOf(const Entry &e)
{
    // Entry is read as its four raw bytes, in order.
    return QByteArray(reinterpret_cast<const char *>(e.data()), 4);
}

Matrix matrixOf(std::initializer_list<std::pair<int, Entry>> entries)
{
    // Starts from a zeroed matrix; a key named twice keeps its last entry.
    Matrix m{};
    for (const auto &[k, e] : entries)
        KeyMatrix::setEntry(m, k, e);
    return m;
}

QByteArray entryBytes(const QByteArray &matrix, int k)
{
    // Key k's entry sits at byte 4k of a matrix payload.
    return matrix.mid(4 * k, 4);
}

// Command payloads: the matrix of a key-matrix call, the record of a profile call.
QByteArray payload(const RecordingLink::Call &c)
{
    // Drops byte 0, which the tests read as the matrix or record number.
    return c.bytes.mid(1);
}

// Records each value the pointer helpers pass on and answers with accept, so a test can see both
// the computed value and how a refusal is handled.
class FakeDesktop : public PointerSettings
{
public:
    bool accept = false;
    QList<unsigned> speeds, times, lines;
    bool setPointerSpeed(unsigned v) override { speeds << v; return accept; }
    bool setDoubleClickTime(unsigned v) override { times << v; return accept; }
    bool setWheelScrollLines(unsigned v) override { lines << v; return accept; }
};

} // namespace

class TestSettingsRules : public QObject
{
    Q_OBJECT

    RecordingLink link;
    // Rebuilt by family() for each case; talks only to the recording link.
    MouseOperations ops;

    void family(const char *icType, bool isGun, bool isColorful = true, bool is571 = false, bool is55328 = false)
    {
        // A fresh operations object and a fresh link, so neither records nor calls carry over from
        // the previous case.
        ops = MouseOperations();
        // The brace order (colour, gun, type, 55328, 571) differs from the parameter order; keep
        // the two in step.
        ops.family = {isColorful, isGun, QString::fromLatin1(icType), is55328, is571};
        // Marks every record as already read, so operations write back without reading first; the
        // unread-records test clears this again.
        ops.recordRead.fill(true);  // as after the reads at connect; the bytes are set per test
        link = RecordingLink();
        ops.setLink(&link);
    }

private slots:
    // ---- key matrix ----
    void entryTranslation_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<CommandSet>("set");
        QTest::addColumn<QByteArray>("device");
        // Each row: the stored entry, the command set, and the entry the device gets.
        const auto row = [](const char *name, const char *stored, CommandSet set, const char *device) {
            QTest::newRow(name) << QByteArray::fromHex(stored) << set << QByteArray::fromHex(device);
        };
        row("left button", "0000f000", CommandSet::Set553, "0100f000");
        // A double-click entry becomes fire (0a) only when b3 is 3; with 2 it stays a mouse entry.
        row("double click 3 -> fire", "00f01e03", CommandSet::Set553, "0af01e03");
        row("double click 2 stays mouse", "00f01e02", CommandSet::Set553, "01f01e02");
        row("fire", "01041403", CommandSet::Set560, "0a041403");
        row("combination", "02010406", CommandSet::Set553, "00010406");
        row("media", "03008301", CommandSet::Set553, "03008301");
        // Macro slots are numbered one higher on the device: slot 5 becomes id 6, slot 11 becomes
        // 12.
        row("macro slot 5 -> id 6", "04000500", CommandSet::Set553, "09000600");
        row("macro slot 11 -> id 12", "04020b00", CommandSet::Set560, "09020c00");
        row("dpi+", "05000100", CommandSet::Set553, "07000100");
        // The same stored sniper entry translates differently for the two command sets.
        row("sniper 560", "05000400", CommandSet::Set560, "0b000101");
        row("sniper 553", "05000400", CommandSet::Set553, "07000401");
        row("windows", "06042c1b", CommandSet::Set553, "00042c1b");
        row("shortcut", "0700e011", CommandSet::Set560, "0000e011");
        row("gun", "08000200", CommandSet::Set553, "08000200");
        row("other type unchanged", "09010203", CommandSet::Set553, "09010203");
        // Types without a translation, such as 09 and fe, pass through unchanged.
        row("type 254 unchanged", "fe010203", CommandSet::Set560, "fe010203");
        // Type ff becomes type 04.
        row("built-in", "ff000100", CommandSet::Set553, "04000100");
    }
    void entryTranslation()
    {
        QFETCH(QByteArray, stored);
        QFETCH(CommandSet, set);
        QFETCH(QByteArray, device);
        Entry e{};
        // Copies the four stored bytes into a zeroed entry.
        std::copy(stored.begin(), stored.end(), e.begin());
        QCOMPARE(bytesOf(KeyMatrix::deviceEntry(e, set)), device);
    }

    void deviceMatrixExchangesButtons3And4()
    {
        Matrix stored{};
        for (int k = 0; k < 16; ++k)
            KeyMatrix::setEntry(stored, k, {3, uchar(k), 0, 0});  // media: type kept
        const Matrix d = KeyMatrix::deviceMatrix(stored, CommandSet::Set553);
        for (int k = 0; k < 16; ++k) {
            // Device slot 3 holds stored key 4 and slot 4 holds stored key 3; every other key
            // stays in place.
            const int from = k == 3 ? 4 : k == 4 ? 3 : k;
            QCOMPARE(int(KeyMatrix::entryAt(d, k)[1]), from);
        }
    }

    void storedMatrixNeeds64Numbers()
    {
        QVariantList l;
        for (int i = 0; i < 63; ++i)
            l << i;
        // 63 numbers are refused.
        QVERIFY(!KeyMatrix::storedMatrix(l));
        // With the 64th number the matrix is accepted.
        l << 300;  // a byte: low 8 bits
        const auto m = KeyMatrix::storedMatrix(l);
        QVERIFY(m);
        // 300 is stored as its low byte, 44.
        QCOMPARE(int((*m)[63]), 300 & 0xFF);
    }

    void fireModes553_data()
    {
        QTest::addColumn<int>("v");
        QTest::addColumn<QByteArray>("m");
        QTest::addColumn<QByteArray>("f");
        QTest::addColumn<QByteArray>("g");
        QTest::addColumn<QByteArray>("h");
        // The normal matrix always carries b3 = 1. With v guns, modes 1 to v carry 2 and 3 in
        // turn, and the modes beyond get 0.
        QTest::newRow("one gun") << 1 << QByteArray::fromHex("08000101") << QByteArray::fromHex("08000100")
                                 << QByteArray::fromHex("08000100") << QByteArray::fromHex("08000100");
        QTest::newRow("two guns") << 2 << QByteArray::fromHex("08000101") << QByteArray::fromHex("08000102")
                                  << QByteArray::fromHex("08000100") << QByteArray::fromHex("08000100");
        QTest::newRow("three guns") << 3 << QByteArray::fromHex("08000101") << QByteArray::fromHex("08000102")
                                    << QByteArray::fromHex("08000103") << QByteArray::fromHex("08000100");
        // Any other option keeps b3 (M: its own 7; F..H: the base matrix's 9) but b1, b2 become 0, 1.
        QTest::newRow("other") << 5 << QByteArray::fromHex("08000107") << QByteArray::fromHex("08000109")
                               << QByteArray::fromHex("08000109") << QByteArray::fromHex("08000109");
    }
    void fireModes553()
    {
        QFETCH(int, v);
        // The gun entry at key 6 in the device matrix; the base matrix holds a different entry at
        // key 6, and key 9 only in base.
        const Matrix device = matrixOf({{0, {1, 0, 0xF0, 0}}, {6, {8, 5, uchar(v), 7}}});
        const Matrix base = matrixOf({{0, {1, 0, 0xF0, 0}}, {6, {1, 4, 3, 9}}, {9, {3, 0, 0xB5, 0}}});
        // The periods 10, 20 and 30 become the left button of fire modes 1 to 3.
        const KeyMatrix::FireModes fm = KeyMatrix::fireModes(device, base, CommandSet::Set553, {10, 20, 30});
        QFETCH(QByteArray, m);
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.normal, 6)), m);
        QFETCH(QByteArray, f);
        QFETCH(QByteArray, g);
        QFETCH(QByteArray, h);
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.modes[0], 6)), f);
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.modes[1], 6)), g);
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.modes[2], 6)), h);
        // Left button of each fire mode fires with that mode's period; the rest is the base.
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.modes[0], 0)), QByteArray::fromHex("0b000a00"));
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.modes[1], 0)), QByteArray::fromHex("0b011400"));
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.modes[2], 0)), QByteArray::fromHex("0b021e00"));
        // Key 9 exists only in base and reaches the fire modes unchanged.
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.modes[2], 9)), QByteArray::fromHex("0300b500"));
        QCOMPARE(bytesOf(KeyMatrix::entryAt(fm.normal, 0)), QByteArray::fromHex("0100f000"));
        // The 553 command set never sets a fire mode for record 0.
        QVERIFY(!fm.record0FireMode);
    }

    void fireModes560_data()
    {
        QTest::addColumn<int>("v");
        QTest::addColumn<QByteArray>("b2s");  // b2 of M, F, G, H
        QTest::addColumn<int>("record0");
        // One, two or three guns give record 0 the values 7, 15 and 31. An option outside 1 to 3
        // gives none, marked here as -1.
        QTest::newRow("one gun") << 1 << QByteArray::fromHex("01000000") << 7;
        QTest::newRow("two guns") << 2 << QByteArray::fromHex("01030000") << 15;
        QTest::newRow("three guns") << 3 << QByteArray::fromHex("01030300") << 31;
        QTest::newRow("other") << 0 << QByteArray::fromHex("00030303") << -1;
    }
    void fireModes560()
    {
        QFETCH(int, v);
        QFETCH(QByteArray, b2s);
        QFETCH(int, record0);
        // The same key 5 holds a gun entry in the device matrix and a type-1 entry in base.
        const Matrix device = matrixOf({{5, {8, 6, uchar(v), 7}}});
        const Matrix base = matrixOf({{5, {1, 4, 3, 9}}});
        const auto fm = KeyMatrix::fireModes(device, base, CommandSet::Set560, {1, 2, 3});
        // Index 0 is the normal matrix, indices 1 to 3 the fire modes, in the order of the b2s
        // column.
        const std::array<const Matrix *, 4> all = {&fm.normal, &fm.modes[0], &fm.modes[1], &fm.modes[2]};
        for (int i = 0; i < 4; ++i) {
            const Entry e = KeyMatrix::entryAt(*all[i], 5);
            QCOMPARE(int(e[0]), 8);
            QCOMPARE(int(e[2]), int(uchar(b2s[i])));
            // The normal matrix keeps the device entry's b1 and b3 (6, 7); the fire modes take
            // them from base (4, 9).
            QCOMPARE(int(e[1]), i == 0 ? 6 : 4);  // b1 and b3 unchanged
            QCOMPARE(int(e[3]), i == 0 ? 7 : 9);
        }
        QCOMPARE(fm.record0FireMode ? int(*fm.record0FireMode) : -1, record0);
    }

    void lastGunEntryDecidesRecord0()
    {
        // Gun entries at keys 5, 7 and 9 with options 3, 1 and 9.
        const Matrix device = matrixOf({{5, {8, 0, 3, 0}}, {7, {8, 0, 1, 0}}, {9, {8, 0, 9, 0}}});
        const auto fm = KeyMatrix::fireModes(device, Matrix{}, CommandSet::Set560, {0, 0, 0});
        // The result is 7, key 7's one-gun value: it overrides key 5's 31, and key 9's option 9,
        // like the "other" row, sets no value.
        QCOMPARE(int(*fm.record0FireMode), 7);
    }

    void macroImageAndSlots()
    {
        QVariantList data;
        // 256 to 383, so only the low bytes 0 to 127 remain.
        for (int i = 0; i < 128; ++i)
            data << i + 256;  // low 8 bits
        const auto image = KeyMatrix::macroImage(data);
        QVERIFY(image);
        QCOMPARE(int((*image)[127]), 127);
        // Shorter data is padded with zeros.
        const auto shorter = KeyMatrix::macroImage({1, 2});
        QCOMPARE(int((*shorter)[1]), 2);
        QCOMPARE(int((*shorter)[2]), 0);
        data << 0;
        // 129 numbers do not fit in 128 bytes.
        QVERIFY(!KeyMatrix::macroImage(data));
        // Slots 0 to 11 map to ids 1 to 12; slot 12 has no id.
        QCOMPARE(int(*KeyMatrix::macroId(0)), 1);
        QCOMPARE(int(*KeyMatrix::macroId(11)), 12);
        QVERIFY(!KeyMatrix::macroId(12));
    }

    // ---- the macro image ----
    // Rows as the macro files keep them ("<type>,<info>"); key codes A 04, B 05, mouse buttons F0 ...
    void macroStream_data()
    {
        // Image layout as the rows show: a two-byte big-endian repeat count (300 gives 01 2c);
        // then per action a delay byte and a code byte; then 00 00. The delay byte carries 0x80
        // for a release and the wait in 10 ms units in its low 7 bits. A low-7-bit value of 0
        // marks the long form: four more bytes, a step number and a big-endian count.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QVariant>("repeat");
        QTest::addColumn<QByteArray>("bytes");
        auto row = [](const char *tag, QStringList rows, QVariant repeat, QList<int> bytes) {
            QByteArray b;
            for (int x : bytes)
                b.append(char(x));
            QTest::newRow(tag) << rows << repeat << b;
        };
        // 50 ms is 5 units after the press. The release, as the last action, gets the default 1
        // unit (0x81).
        row("example", {"1,A", "0,50", "2,A"}, 1, {0, 1, 0x05, 4, 0x81, 4, 0, 0});
        row("no delay rows: 10 ms apart", {"1,A", "2,A", "1,B", "2,B"}, 1,
            {0, 1, 0x01, 4, 0x81, 4, 0x01, 5, 0x81, 5, 0, 0});
        // 1500 ms is 150 units, beyond a byte, so the long form follows: step 1 (20 ms) and count
        // 1500 / 20 = 75 = 0x4B.
        row("1.5 s after a press", {"1,A", "0,1500", "2,A"}, 1,
            {0, 1, 0x00, 4, 0x00, 0x01, 0x00, 0x4B, 0x81, 4, 0, 0});
        row("1.5 s after a release", {"1,A", "2,A", "0,1500", "1,B"}, 1,
            {0, 1, 0x01, 4, 0x80, 4, 0x00, 0x01, 0x00, 0x4B, 0x01, 5, 0, 0});
        // A lone action produces no record and no terminator, only the repeat count.
        row("single action alone", {"1,A"}, 1, {0, 1});
        row("single action after delays", {"0,50", "0,20", "1,A"}, 1, {0, 1});
        row("no action", {"0,50"}, 2, {0, 2});
        // Here the trailing 70 ms is not used: the press gets the default 1 unit.
        row("single press then a delay", {"1,A", "0,70"}, 1, {0, 1, 0x01, 4, 0, 0});
        row("leading and trailing delays dropped", {"0,100", "1,A", "0,20", "2,A", "0,300"}, 1,
            {0, 1, 0x02, 4, 0x81, 4, 0, 0});
        // Consecutive delays add: 500 + 700 = 1200 ms = 120 units = 0x78.
        row("delays add up", {"1,A", "0,500", "0,700", "2,A"}, 1, {0, 1, 0x78, 4, 0x81, 4, 0, 0});
        row("126 units short", {"1,A", "0,1260", "2,A"}, 1, {0, 1, 0x7E, 4, 0x81, 4, 0, 0});
        // 127 units take the long form: 1270 / 20 = 63.5, cut to 63.
        row("127 units long, 20 ms steps", {"1,A", "0,1270", "2,A"}, 1,
            {0, 1, 0, 4, 0, 1, 0, 63, 0x81, 4, 0, 0});
        // 999990 / 20 = 49999.5, cut to 49999 = 0xC34F, still step 1.
        row("99999 units", {"1,A", "0,999990", "2,A"}, 1, {0, 1, 0, 4, 0, 1, 0xC3, 0x4F, 0x81, 4, 0, 0});
        // At 100000 units the step becomes 50 ms: 1000000 / 50 = 20000 = 0x4E20.
        row("100000 units, 50 ms steps", {"1,A", "0,1000000", "2,A"}, 1,
            {0, 1, 0, 4, 0, 2, 0x4E, 0x20, 0x81, 4, 0, 0});
        row("299999 units", {"1,A", "0,2999990", "2,A"}, 1, {0, 1, 0, 4, 0, 2, 0xEA, 0x5F, 0x81, 4, 0, 0});
        // At 300000 units the step becomes 100 ms: 3000000 / 100 = 30000 = 0x7530.
        row("300000 units, 100 ms steps", {"1,A", "0,3000000", "2,A"}, 1,
            {0, 1, 0, 4, 0, 3, 0x75, 0x30, 0x81, 4, 0, 0});
        row("599999 units", {"1,A", "0,5999990", "2,A"}, 1, {0, 1, 0, 4, 0, 3, 0xEA, 0x5F, 0x81, 4, 0, 0});
        row("600000 units and beyond clamp to the longest", {"1,A", "0,9000000", "2,A"}, 1,
            {0, 1, 0, 4, 0, 3, 0xFF, 0xFF, 0x81, 4, 0, 0});
        row("delays past any row's ceiling still clamp", {"1,A", "0,1e12", "0,1e12", "2,A"}, 1,
            {0, 1, 0, 4, 0, 3, 0xFF, 0xFF, 0x81, 4, 0, 0});
        // 4 ms rounds to 0 units, but the byte becomes 1, since a 0 would read as the long-form
        // marker.
        row("4 ms rounds to 0 units: byte 1, never 0x00", {"1,A", "0,4", "2,A"}, 1,
            {0, 1, 0x01, 4, 0x81, 4, 0, 0});
        row("after a release never 0x80", {"2,A", "0,3", "1,A"}, 1, {0, 1, 0x81, 4, 0x01, 4, 0, 0});
        // 15 ms rounds half up to 2 units.
        row("15 ms rounds up", {"1,A", "0,15", "2,A"}, 1, {0, 1, 0x02, 4, 0x81, 4, 0, 0});
        // 1265 ms rounds to 127 units, so the long form is used: 1265 / 20 = 63.25, cut to 63.
        row("1265 ms rounds into the long form", {"1,A", "0,1265", "2,A"}, 1,
            {0, 1, 0, 4, 0, 1, 0, 63, 0x81, 4, 0, 0});
        // Codes come from the lookup below: MS-L is F0, and the unknown name gets 0. A repeat of
        // 300 gives 01 2c.
        row("mouse buttons and an unknown name", {"3,MS-L", "4,MS-L", "1,Nope", "2,Nope"}, 300,
            {1, 44, 0x01, 0xF0, 0x81, 0xF0, 0x01, 0, 0x81, 0, 0, 0});
        // The repeat count is clamped to FF FF.
        row("repeat clamped", {}, 70000, {0xFF, 0xFF});
        row("repeat with too many digits clamped", {}, QStringLiteral("99999999999999999999999"), {0xFF, 0xFF});
        row("repeat not a number", {}, QStringLiteral("x"), {0, 0});
        // Leading spaces are skipped and trailing text is ignored: " 12abc" counts as 12.
        row("repeat with trailing text", {}, QStringLiteral(" 12abc"), {0, 12});
        row("repeat negative", {}, -5, {0, 0});
        // A delay that is not a number, or is negative, leaves the default 1 unit.
        row("delay text not a number", {"1,A", "0,abc", "2,A"}, 1, {0, 1, 0x01, 4, 0x81, 4, 0, 0});
        row("delay negative", {"1,A", "0,-500", "2,A"}, 1, {0, 1, 0x01, 4, 0x81, 4, 0, 0});
    }
    void macroStream()
    {
        QFETCH(QStringList, rows);
        QFETCH(QVariant, repeat);
        QFETCH(QByteArray, bytes);
        const QHash<QString, int> codes{{"A", 0x04}, {"B", 0x05}, {"MS-L", 0xF0}, {"MS-R", 0xF1}};
        QList<MacroStream::Row> parsed;
        for (const QString &r : rows)
            parsed.append({r.left(1).toInt(), r.mid(2), codes.value(r.mid(2), 0)});
        const QByteArray image = MacroStream::encode(parsed, MacroStream::repeatCount(repeat));
        QCOMPARE(image.toHex(' '), bytes.toHex(' '));
        // length() must predict the image size without encoding it.
        QCOMPARE(MacroStream::length(parsed), int(image.size()));
    }
    // Key codes come from the page as any number: the low byte, as a byte store would keep it.
    void macroCodeByte()
    {
        // The low byte of the integer part: 0x104 gives 0x04 and 4.7 gives 4.
        QCOMPARE(MacroStream::codeByte(0x04), 0x04);
        QCOMPARE(MacroStream::codeByte(0x104), 0x04);
        QCOMPARE(MacroStream::codeByte(4.7), 0x04);
        // -1 wraps to 0xFF.
        QCOMPARE(MacroStream::codeByte(-1), 0xFF);
        // Values too large for an integer, and NaN or infinity, give 0.
        QCOMPARE(MacroStream::codeByte(1e20), 0x00);
        QCOMPARE(MacroStream::codeByte(qQNaN()), 0);
        QCOMPARE(MacroStream::codeByte(qInf()), 0);
    }
    // Any row sequence: the image ends in 00 00 after the repeat count whenever it has actions,
    // each action's record is two or six bytes and starts with a release bit matching its row.
    void macroStreamShape()
    {
        // A fixed seed, so every run checks the same 2000 sequences.
        QRandomGenerator gen(20);
        for (int round = 0; round < 2000; ++round) {
            QList<MacroStream::Row> rows;
            // Zero to seven rows of any of the five types.
            const int n = gen.bounded(8);
            for (int i = 0; i < n; ++i) {
                const int type = gen.bounded(5);
                const QString info = type == MacroStream::Delay
                    ? QString::number(gen.bounded(4) == 0 ? gen.bounded(7000000) : gen.bounded(2000))
                    : QStringLiteral("K");
                rows.append({type, info, int(gen.bounded(256))});
            }
            const QByteArray image = MacroStream::encode(rows, 1);
            QCOMPARE(MacroStream::length(rows), int(image.size()));
            // A two-byte image holds only the repeat count (no actions, or a single one), so there
            // are no records to walk.
            if (image.size() == 2)
                continue;
            QVERIFY(image.endsWith(QByteArray(2, 0)));
            QList<int> actions;
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].type != MacroStream::Delay)
                    actions.append(i);
            qsizetype at = 2;
            for (int a : actions) {
                const MacroStream::Row &row = rows[a];
                const bool release = row.type == MacroStream::KeyUp || row.type == MacroStream::MouseUp;
                // The release bit must match the row: set for key or mouse releases, clear for
                // presses.
                QCOMPARE(bool(uchar(image[at]) & 0x80), release);
                QCOMPARE(uchar(image[at + 1]), uchar(row.code));
                // A zero in the low 7 bits marks the six-byte long form; otherwise the record has
                // two bytes.
                at += (image[at] & 0x7F) == 0 ? 6 : 2;
            }
            // The records must end exactly at the 00 00 terminator.
            QCOMPARE(at, image.size() - 2);
        }
    }

    // ---- DPI ----
    void dpiRegister_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("highBit");
        const auto row = [](const char *sensor, int dpi, int value, bool high = false) {
            QTest::addRow("%s %d", sensor, dpi) << QString::fromLatin1(sensor) << dpi << value << high;
        };
        // Each sensor has its own table, so the same DPI gives different registers per sensor.
        row("4090", 400, 0x03);
        row("4090", 5000, 0x31);
        row("4090", 5200, 0x5A);
        row("4090", 12000, 0x7C);
        // The 3360 rows fit dpi/100 - 1: 1600 gives 15 = 0x0F and 12000 gives 119 = 0x77.
        row("3360", 100, 0x00);
        row("3360", 1600, 0x0F);
        row("3360", 12000, 0x77);
        // 50 gives -1, stored as the byte 0xFF.
        row("3360", 50, 0xFF);  // -1 as a byte
        row("3050", 1000, 0x04);
        row("3050", 1001, 0x05);
        row("3050", 2100, 0x45);
        row("3050", 4000, 0x48);
        row("3050", 4500, 0x00);
        // The 3389 rows fit dpi/50 split into a low byte and a high bit: 16000 / 50 = 320 = 0x140
        // gives 0x40 with the bit; 12750 gives 255 without it.
        row("3389", 16000, 0x40, true);
        row("3389", 12750, 0xFF);
        row("3389", 12800, 0x00, true);
        row("3320", 3600, 0x48);
        row("3320", 7000, 0x4E);
        row("3320", 7001, 0x00);
        row("3320", 100, 0x01);
        row("3327", 800, 0x08);
        row("3212", 760, 0x14);
        // A sensor name not in the list is encoded as 4090: 5200 gives 0x5A, as in the 4090 row.
        row("unknown like 4090", 5200, 0x5A);
        row("case matters", 5200, 0x5A);
    }
    void dpiRegister()
    {
        QFETCH(QString, sensor);
        QFETCH(int, dpi);
        // The "case matters" row encodes under the name "3360x", so names must match exactly; it
        // then gives the 4090 result.
        const Dpi::Register r = Dpi::encode(sensor == QLatin1String("case matters") ? QStringLiteral("3360x") : sensor, dpi);
        QTEST(int(r.value), "value");
        QTEST(r.highBit, "highBit");
    }

    void stageMask()
    {
        // Zero or negative counts give no bits.
        QCOMPARE(int(Dpi::stageMask(0)), 0);
        QCOMPARE(int(Dpi::stageMask(-3)), 0);
        QCOMPARE(int(Dpi::stageMask(1)), 0x01);
        // n stages set the lowest n bits: 5 gives 0x1F.
        QCOMPARE(int(Dpi::stageMask(5)), 0x1F);
        QCOMPARE(int(Dpi::stageMask(8)), 0xFF);
        // Counts above 8 are clamped to all eight bits.
        QCOMPARE(int(Dpi::stageMask(40)), 0xFF);
    }

    // ---- lighting ----
    void lightingTriple_data()
    {
        QTest::addColumn<Lighting::Variant>("variant");
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("option1");
        QTest::addColumn<int>("option2");
        QTest::addColumn<QByteArray>("triple");
        using V = Lighting::Variant;
        const auto row = [](const char *name, V v, int e, int o1, int o2, const char *t) {
            QTest::newRow(name) << v << e << o1 << o2 << QByteArray::fromHex(t);
        };
        // Rows per variant, mapping effect and options to a (mode, level, parameter) triple.
        row("single 0", V::SingleColour, 0, 0, 2, "010501");
        // An option value out of range leaves 0 in its byte, as with option2 = 5 here.
        row("single 0 option2 5", V::SingleColour, 0, 0, 5, "010001");
        row("single 1", V::SingleColour, 1, 3, 0, "020401");
        row("single 2", V::SingleColour, 2, 4, 0, "030601");
        row("single 2 option1 5", V::SingleColour, 2, 5, 0, "030001");
        // Effects without a mapping, such as 3 or 9 for single colour, give 000000.
        row("single 3", V::SingleColour, 3, 1, 1, "000000");
        row("single 4", V::SingleColour, 4, 1, 0, "020203");
        row("single 9", V::SingleColour, 9, 1, 1, "000000");
        row("571 0", V::Full571, 0, 3, 3, "000000");
        row("571 2", V::Full571, 2, 0, 1, "011e01");
        row("571 6", V::Full571, 6, 7, 0, "020702");
        row("571 7", V::Full571, 7, 2, 3, "0302a0");
        row("571 8", V::Full571, 8, 1, 4, "0401ff");
        row("571 11", V::Full571, 11, 0, 0, "050a02");
        row("571 13", V::Full571, 13, 0, 0, "060401");
        row("571 17", V::Full571, 17, 0, 0, "070402");
        row("571 19", V::Full571, 19, 0, 2, "085001");
        row("571 21", V::Full571, 21, 3, 4, "09ff31");
        row("571 22 wraps", V::Full571, 22, 16, 0, "090a02");
        row("571 23", V::Full571, 23, 9, 1, "0a1e09");
        row("571 26", V::Full571, 26, 0, 4, "0bff02");
        row("571 27", V::Full571, 27, 0, 4, "000000");
        row("571 option2 7", V::Full571, 1, 0, 7, "010000");
        row("full 0", V::Full, 0, 0, 1, "014000");
        row("full 0 option2 0", V::Full, 0, 0, 0, "010000");
        row("full 1", V::Full, 1, 0, 4, "03000a");
        row("full 2", V::Full, 2, 4, 0, "040001");
        row("full 3", V::Full, 3, 4, 4, "000000");
        row("full 4", V::Full, 4, 0, 4, "02ff00");
        row("full 5", V::Full, 5, 2, 2, "058005");
        row("full 6", V::Full, 6, 2, 2, "060000");
        row("full 7", V::Full, 7, 2, 3, "07c000");
        row("full 8", V::Full, 8, 2, 3, "08c00f");
        row("full 9", V::Full, 9, 1, 1, "09400d");
        row("full 10", V::Full, 10, 4, 4, "0aff14");
        row("full 10 option1 5", V::Full, 10, 5, 4, "0aff00");
        row("full 11", V::Full, 11, 1, 1, "000000");
    }
    void lightingTriple()
    {
        QFETCH(Lighting::Variant, variant);
        QFETCH(int, effect);
        QFETCH(int, option1);
        QFETCH(int, option2);
        QFETCH(QByteArray, triple);
        // Arguments are passed as bytes, like the page's values.
        const Lighting::Triple t = Lighting::triple(variant, uchar(effect), uchar(option1), uchar(option2));
        // The triple compared as its three bytes in the order mode, level, parameter.
        QCOMPARE(QByteArray::fromRawData(reinterpret_cast<const char *>(&t.mode), 1) + char(t.level) + char(t.parameter),
                 triple);
    }

    // ---- pointer settings ----
    void pointerValues()
    {
        // Speed is twice the setting, but at least 1: 0 gives 1 and 10 gives 20.
        QCOMPARE(PointerValues::cursorSpeed(0), 1u);
        QCOMPARE(PointerValues::cursorSpeed(1), 2u);
        QCOMPARE(PointerValues::cursorSpeed(10), 20u);
        // Double-click time falls from 900 at setting 0 to 200 at setting 10.
        QCOMPARE(PointerValues::doubleClickTime(0), 900u);
        QCOMPARE(PointerValues::doubleClickTime(10), 200u);
        // Scroll lines pass through unchanged.
        QCOMPARE(PointerValues::scrollLines(1000), 1000u);
    }

    void pointerRefusalIsLogged()
    {
        FakeDesktop desktop;
        // Each refused change writes one debug line naming the setting.
        QTest::ignoreMessage(QtDebugMsg, "setCursorSpeed Failed");
        QVERIFY(!PointerValues::setCursorSpeed(desktop, 10));
        QTest::ignoreMessage(QtDebugMsg, "setDoubleClickSpeed Failed");
        QVERIFY(!PointerValues::setDoubleClickSpeed(desktop, 10));
        QTest::ignoreMessage(QtDebugMsg, "setVerticalScrollLines Failed");
        QVERIFY(!PointerValues::setVerticalScrollLines(desktop, 1000));
        // The computed value is still passed to the desktop before it refuses.
        QCOMPARE(desktop.speeds, QList<unsigned>{20});
        QCOMPARE(desktop.times, QList<unsigned>{200});
        QCOMPARE(desktop.lines, QList<unsigned>{1000});

        desktop.accept = true;
        // Static because a message handler is a plain function pointer, so the lambda cannot
        // capture a local list.
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
        const bool accepted = PointerValues::setCursorSpeed(desktop, 0);
        // The previous handler comes back before any check, so QtTest reports failures as usual.
        qInstallMessageHandler(previous);
        QVERIFY(accepted);
        QCOMPARE(messages, QStringList());  // an accepted value is not reported as failed
        // Setting 0 reaches the desktop as 1.
        QCOMPARE(desktop.speeds.last(), 1u);
    }

    // The system backend here refuses all three changes.
    void linuxBackendRefuses()
    {
        // Until a desktop backend exists the change is refused, never pretended.
        QVERIFY(!PointerSettings::system()->setPointerSpeed(4));
        QVERIFY(!PointerSettings::system()->setDoubleClickTime(500));
        QVERIFY(!PointerSettings::system()->setWheelScrollLines(3));
    }

    // ---- operations: what reaches the link ----
    void keyMatrixWithoutGunSendsOneMatrix()
    {
        for (const char *ic : {"553", "560"}) {
            family(ic, true);
            Matrix stored = matrixOf({{3, {0, 0, 0xF4, 0}}, {4, {0, 0, 0xF3, 0}}});
            QVERIFY(ops.sendKeyMatrix(stored, Matrix{}, {}));
            // One key-matrix command per family, named with that family's code.
            QCOMPARE(link.names(), QStringList{QString::fromLatin1(ic) == QLatin1String("560") ? "560_0D" : "553_12"});
            // The matrix is sent as matrix 1.
            QCOMPARE(int(link.calls[0].bytes[0]), 1);
            // Keys 3 and 4 are exchanged and translated: device slot 3 holds stored key 4's f3
            // entry.
            QCOMPARE(entryBytes(payload(link.calls[0]), 3), QByteArray::fromHex("0100f300"));
            QCOMPARE(entryBytes(payload(link.calls[0]), 4), QByteArray::fromHex("0100f400"));
        }
    }

    void keyMatrixWithGun553()
    {
        family("553", true);
        const Matrix stored = matrixOf({{0, {0, 0, 0xF0, 0}}, {7, {8, 0, 2, 0}}});
        const Matrix base = matrixOf({{0, {1, 0, 0xF0, 0}}, {1, {1, 0, 0xF1, 0}}});
        // Gun entry at key 7 with option 2, and the periods 12, 34 and 56.
        QVERIFY(ops.sendKeyMatrix(stored, base, {12, 34, 56}));
        QCOMPARE(link.names(), (QStringList{"553_12", "553_12", "553_12", "553_12", "553_02"}));
        const QByteArray expectGun[4] = {QByteArray::fromHex("08000101"), QByteArray::fromHex("08000102"),
                                         QByteArray::fromHex("08000100"), QByteArray::fromHex("08000100")};
        const QByteArray expectLeft[4] = {QByteArray::fromHex("0100f000"), QByteArray::fromHex("0b000c00"),
                                          QByteArray::fromHex("0b012200"), QByteArray::fromHex("0b023800")};
        for (int n = 0; n < 4; ++n) {
            // Matrices 1 to 4 in order: the normal one, then the three fire modes.
            QCOMPARE(int(link.calls[n].bytes[0]), n + 1);
            QCOMPARE(entryBytes(payload(link.calls[n]), 7), expectGun[n]);
            // Left button of the fire modes: index n - 1 and the period in hex (0x0c, 0x22, 0x38).
            QCOMPARE(entryBytes(payload(link.calls[n]), 0), expectLeft[n]);
        }
        // Fire mode 2 keeps base key 1's entry unchanged.
        QCOMPARE(entryBytes(payload(link.calls[2]), 1), QByteArray::fromHex("0100f100"));
        // The last call selects matrix 1.
        QCOMPARE(link.calls[4].bytes, QByteArray(1, 1));
    }

    void keyMatrixWithGun560()
    {
        family("560", true);
        // Fills record 0 so untouched bytes can be recognised in the payload.
        ops.records[0].fill(0x55);
        const Matrix stored = matrixOf({{7, {8, 0, 3, 0}}});
        QVERIFY(ops.sendKeyMatrix(stored, Matrix{}, {1, 2, 3}));
        QCOMPARE(link.names(), (QStringList{"560_0C", "560_0D", "560_0D", "560_0D", "560_0D", "560_02"}));
        // The first call writes record 0 with the fire-mode value.
        QCOMPARE(int(link.calls[0].bytes[0]), 0);
        // Three guns give 31 in byte 2.
        QCOMPARE(int(uchar(payload(link.calls[0])[2])), 31);
        QCOMPARE(int(uchar(payload(link.calls[0])[3])), 0x55);  // other bytes as held
        // Fire mode 1 gets b2 = 3 from option 3, and b1 and b3 from the zero base.
        QCOMPARE(entryBytes(payload(link.calls[2]), 7), QByteArray::fromHex("08000300"));
        QCOMPARE(link.calls[5].bytes, QByteArray(1, 1));
    }

    void gunEntryNeedsThreePeriods()
    {
        family("553", true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("three gun periods")));
        // Two periods are refused with a warning and nothing is sent.
        QVERIFY(!ops.sendKeyMatrix(matrixOf({{2, {8, 0, 1, 0}}}), Matrix{}, {1, 2}));
        QVERIFY(link.calls.isEmpty());
        // Without a gun entry the periods are not needed.
        QVERIFY(ops.sendKeyMatrix(Matrix{}, Matrix{}, {}));
        // A matrix without a gun entry goes out as one command.
        QCOMPARE(link.calls.size(), 1);
    }

    void resetKeyMatrixSendsBaseAsModes()
    {
        for (const char *ic : {"553", "560"}) {
            family(ic, true);
            const Matrix base = matrixOf({{3, {1, 2, 3, 4}}});
            // The base matrix goes out as fire modes 1 to 3.
            ops.resetKeyMatrix(base);
            QCOMPARE(link.calls.size(), 3);
            for (int n = 0; n < 3; ++n) {
                // Matrices 2, 3 and 4, one after the other.
                QCOMPARE(int(link.calls[n].bytes[0]), n + 2);
                // The base entry arrives as given: neither translated nor exchanged.
                QCOMPARE(entryBytes(payload(link.calls[n]), 3), QByteArray::fromHex("01020304"));  // no exchange
            }
        }
    }

    void switchKeyMatrix()
    {
        family("553", false);
        ops.switchKeyMatrix(1);
        QCOMPARE(link.calls[0].name, QStringLiteral("553_02"));
        // 553 sends the index one lower, 560 as given.
        QCOMPARE(link.calls[0].bytes, QByteArray(1, 0));
        family("560", false);
        ops.switchKeyMatrix(3);
        QCOMPARE(link.calls[0].name, QStringLiteral("560_02"));
        QCOMPARE(link.calls[0].bytes, QByteArray(1, 3));
    }

    void macroData()
    {
        family("553", false);
        QVERIFY(ops.sendMacroData({1, 2, 3}, 5));
        QCOMPARE(link.names(), QStringList{"553_13"});
        // Byte 0 is macro id 6 for slot 5, followed by the image.
        QCOMPARE(link.calls[0].bytes.left(5), QByteArray::fromHex("0601020300"));
        // One id byte plus the 128-byte image.
        QCOMPARE(link.calls[0].bytes.size(), 129);

        family("560", false);
        // Slot 12 sends nothing but still counts as success.
        QVERIFY(ops.sendMacroData({1}, 12));  // no such slot: nothing sent, still true
        // 267 keeps its low byte, 11: slot 11 becomes id 12.
        QVERIFY(ops.sendMacroData({1}, 267));  // low 8 bits: slot 11
        QCOMPARE(link.names(), QStringList{"560_0F"});
        QCOMPARE(int(link.calls[0].bytes[0]), 12);

        QVariantList tooLong;
        for (int i = 0; i < 129; ++i)
            tooLong << 1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("do not fit")));
        QVERIFY(!ops.sendMacroData(tooLong, 0));
        // The oversized image adds no call.
        QCOMPARE(link.calls.size(), 1);
    }

    void gunData()
    {
        family("560", false);
        ops.sendGunData(2, {3, 10, 20});
        // Without recoil, gun data is dropped.
        QVERIFY(link.calls.isEmpty());  // no recoil feature

        family("560", true);
        // All bits set, to show that only bit 0x04 is cleared.
        ops.records[3][65] = 0xFF;
        ops.sendGunData(2, {3, 10, 20});
        QCOMPARE(link.names(), QStringList{"560_0C"});
        // Mode 2 writes record 3.
        QCOMPARE(int(link.calls[0].bytes[0]), 3);
        const QByteArray rec = payload(link.calls[0]);
        QCOMPARE(rec.mid(78, 4), QByteArray::fromHex("f0030a14"));
        // 0xFF with bit 0x04 cleared is 0xFB.
        QCOMPARE(int(uchar(rec[65])), 0xFB);
        // The held record is updated too, not just the payload.
        QCOMPARE(ops.records[3][79], uchar(3));

        family("553", true);
        ops.sendGunData(1, {3, 10, 20});
        link.keyboardOption[2] = 1;
        ops.sendGunData(3, {5, 0, 20});
        // Each 553 send is preceded by an 83 query for the keyboard options.
        QCOMPARE(link.names(), (QStringList{"83", "553_04", "83", "553_04"}));
        // The last byte follows the mode: 0 for mode 1, 2 for mode 3.
        QCOMPARE(link.calls[1].bytes, QByteArray::fromHex("030a1400"));
        QCOMPARE(link.calls[3].bytes, QByteArray::fromHex("0500ec02"));  // y negated: -20
    }

    void dpi553DisablesInactiveStages()
    {
        family("553", true);
        QVERIFY(ops.setDpi(3, QStringLiteral("3360"), {400, 800, 1600, 3200, 4800, 6400, 8000, 12000}));
        QCOMPARE(link.names(), QStringList{"553_11"});
        // Stage count, then the registers of 400, 800 and 1600, then 0x80 for the five disabled
        // stages.
        QCOMPARE(link.calls[0].bytes, QByteArray::fromHex("0303070f") + QByteArray(5, char(0x80)));
    }

    void dpi560WritesRecords()
    {
        family("560", false);
        // A marker in a high-bit byte, to show that 3360 leaves it alone.
        ops.records[1][82] = 0xAA;
        QVERIFY(ops.setDpi(5, QStringLiteral("3360"), {400, 800, 1600, 3200, 4800, 6400, 8000, 12000}));
        // Without recoil only record 1 is sent.
        QCOMPARE(link.names(), QStringList{"560_0C"});
        for (int r = 1; r <= 4; ++r) {
            // All four held records change, even when only record 1 is sent.
            QCOMPARE(int(ops.records[r][100]), 0x1F);
            // 400 is register 3 on the 3360.
            QCOMPARE(int(ops.records[r][84]), 3);
            // Byte 99 is the eighth stage of the second copy: 12000 gives 0x77.
            QCOMPARE(int(ops.records[r][99]), 0x77);
        }
        QCOMPARE(int(ops.records[1][82]), 0xAA);  // only "3389" writes the high-bit bytes

        family("560", true);
        QVERIFY(ops.setDpi(8, QStringLiteral("3389"), {100, 200, 300, 400, 500, 600, 700, 16000}));
        // With recoil, records 1 to 4 are each sent.
        QCOMPARE(link.names(), (QStringList{"560_0C", "560_0C", "560_0C", "560_0C"}));
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(int(link.calls[n].bytes[0]), n + 1);
            const QByteArray rec = payload(link.calls[n]);
            QCOMPARE(int(uchar(rec[82])), 0x80);
            QCOMPARE(int(uchar(rec[83])), 0x80);
            // The eighth stage, 16000, gives 0x40 plus the high bit.
            QCOMPARE(int(uchar(rec[91])), 0x40);
        }
    }

    void dpiNeedsEightValues()
    {
        family("553", true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("expected 8")));
        // Fewer or more than eight values are refused before anything is sent.
        QVERIFY(!ops.setDpi(3, QStringLiteral("3360"), {400, 800, 1600}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("expected 8")));
        QVERIFY(!ops.setDpi(3, QStringLiteral("3360"), {1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY(link.calls.isEmpty());
    }

    void currentDpi()
    {
        family("560", false);
        link.currentDpi = 3;
        QCOMPARE(ops.currentDpi(), 3);
        // The 560 DPI query sends 1 as its second byte.
        QCOMPARE(int(link.lastDpiQueryByte1), 1);
        family("553", false);
        link.currentDpi = 2;
        QCOMPARE(ops.currentDpi(), 2);
        ops.setCurrentDpi(2);
        // Setting the current DPI uses command 0B.
        QCOMPARE(link.calls.last().name, QStringLiteral("553_0B"));
    }

    void rgbEffect553SingleColourThirdByte()
    {
        family("553", false, false);
        ops.setRGBEffect(4, 1, 0);
        QCOMPARE(link.calls[0].bytes, QByteArray::fromHex("020202"));
        family("553", false, false, false, true);
        ops.setRGBEffect(4, 1, 0);
        // 55328 makes the third byte 3.
        QCOMPARE(link.calls[0].bytes, QByteArray::fromHex("020203"));
    }

    // On the 560 family the triple goes into bytes 71 to 73 of the records; the third byte of a
    // single-colour triple depends on recoil.
    void rgbEffect560()
    {
        // Single colour without recoil: record 1 alone, with 3 as its third byte.
        family("560", false, false);
        ops.setRGBEffect(1, 2, 0);
        QCOMPARE(link.names(), QStringList{"560_0C"});
        QCOMPARE(payload(link.calls[0]).mid(71, 3), QByteArray::fromHex("020303"));

        // Single colour with recoil: records 1..4 with 2 as third byte.
        family("560", true, false);
        ops.setRGBEffect(1, 2, 0);
        QCOMPARE(link.calls.size(), 4);
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(int(link.calls[n].bytes[0]), n + 1);
            QCOMPARE(payload(link.calls[n]).mid(71, 3), QByteArray::fromHex("020302"));
        }

        // Full colour: the triple in records 1..4; record 1 only without recoil.
        family("560", false, true);
        ops.setRGBEffect(8, 2, 3);
        QCOMPARE(link.names(), QStringList{"560_0C"});
        QCOMPARE(payload(link.calls[0]).mid(71, 3), QByteArray::fromHex("08c00f"));
        // Held record 4 takes the triple even though only record 1 was sent.
        QCOMPARE(int(ops.records[4][71]), 8);
        family("560", true, true, true);
        ops.setRGBEffect(21, 3, 4);
        QCOMPARE(link.calls.size(), 4);
        // 571 uses its own triple, as in the rules test's "571 21" row.
        QCOMPARE(payload(link.calls[3]).mid(71, 3), QByteArray::fromHex("09ff31"));
    }

    void rgbColour()
    {
        QVariantList colours;
        // 50 values 1 to 50, so each position can be identified.
        for (int i = 0; i < 50; ++i)
            colours << i + 1;

        family("560", false, true);
        ops.setRGBColor(0, colours);
        QCOMPARE(link.names(), QStringList{"560_0C"});
        // Page 0 of a full-colour 560 goes to record 0.
        QCOMPARE(int(link.calls[0].bytes[0]), 0);
        QCOMPARE(int(ops.records[0][24]), 1);
        // Record 0 bytes 24 to 47 take the first 24 values.
        QCOMPARE(int(ops.records[0][47]), 24);

        family("560", false, false);
        ops.setRGBColor(1, colours);
        QCOMPARE(int(link.calls[0].bytes[0]), 1);
        QCOMPARE(int(ops.records[1][104]), 1);
        // Single colour, page 1: record 1 bytes 104 to 127.
        QCOMPARE(int(ops.records[1][127]), 24);

        family("553", false, true, false, true);
        QVariantList blackEighth = colours.mid(0, 21);
        ops.setRGBColor(0, blackEighth);
        QCOMPARE(link.names(), QStringList{"553_0C"});
        // 21 values (the eighth colour black) send the first three as the fixed colour.
        QCOMPARE(link.calls[0].bytes, QByteArray::fromHex("010203"));
        ops.setRGBColor(0, colours);
        // A full list goes out as colour page 0 with command 10.
        QCOMPARE(link.calls[1].name, QStringLiteral("553_10"));
        QCOMPARE(int(link.calls[1].bytes[0]), 0);

        family("553", false, true, true);
        ops.setRGBColor(0, colours);
        QCOMPARE(link.names(), (QStringList{"553_10", "553_10"}));
        // 571 sends a second set numbered 3 whose first value is 25; the set spans values 25 to
        // 48.
        QCOMPARE(int(link.calls[1].bytes[0]), 3);
        QCOMPARE(int(link.calls[1].bytes[1]), 25);  // colour set B
        QCOMPARE(int(link.calls[1].bytes[24]), 48);

        family("553", false, false);
        ops.setRGBColor(1, {300});
        QCOMPARE(link.names(), (QStringList{"553_10", "553_10"}));
        // A single-colour 553 sends the same set twice.
        QCOMPARE(link.calls[0].bytes, link.calls[1].bytes);
        // Page 1, then 300's low byte 0x2c, with missing values as 0.
        QCOMPARE(link.calls[0].bytes.left(3), QByteArray::fromHex("012c00"));
    }

    void recordsAndOptions()
    {
        family("560", true);
        ops.readProfile(2);
        // The recording link answers record r with byte 5 = r + 5, so 7 here.
        QCOMPARE(int(ops.records[2][5]), 7);
        ops.setProfile(2);
        // All 128 bytes of the held record are sent.
        QCOMPARE(payload(link.calls.last()), QByteArray(reinterpret_cast<const char *>(ops.records[2].data()), 128));
        const int before = link.calls.size();
        ops.setProfile(5);  // no such record
        ops.readProfile(9);
        // Records 5 and 9 are out of range, so no call is made.
        QCOMPARE(link.calls.size(), before);

        link.currentProfile = 2;
        QCOMPARE(ops.currentProfile(), 2);
        link.keyboardOption[3] = 0x40;
        QCOMPARE(ops.keyboardOption(), (QVariantList{0, 0, 0, 0x40}));
        ops.setKeyboardOption(1, 2, 3, 4);
        // Keyboard options use the 553 command in a 560 family.
        QCOMPARE(link.calls.last().name, QStringLiteral("553_03"));
        ops.setReportRate(1);
        QCOMPARE(link.calls.last().name, QStringLiteral("560_03"));
        // 256 keeps its low byte, 0, and the missing third value becomes 0.
        ops.setFixColor({255, 256});  // the 553 command for both families
        QCOMPARE(link.calls.last().name, QStringLiteral("553_0C"));
        QCOMPARE(link.calls.last().bytes, QByteArray::fromHex("ff0000"));
    }

    // A record that was not read completely is never sent: it is read again first, and when
    // that fails too, the operation writes a debug line instead of the record.
    void unreadRecordsAreNotWrittenBack()
    {
        // True when some 0C call wrote this record number.
        const auto sent = [&](int record) {
            for (const RecordingLink::Call &c : link.calls)
                if (c.name == QLatin1String("560_0C") && int(c.bytes[0]) == record)
                    return true;
            return false;
        };
        family("560", true, false);
        // Every record counts as unread, so operations must read before writing.
        ops.recordRead.fill(false);
        // Queues one failing read for record 1.
        link.failRecordReads[1] = 1;
        QVERIFY(!ops.readProfile(1));
        // A failed read leaves the held record as it was.
        QCOMPARE(int(ops.records[1][0]), 0);  // the short read's bytes are not kept
        link.failRecordReads[1] = 1;          // the re-read fails as well
        link.failRecordReads[3] = 0;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("record 1 could not be read")));
        link.calls.clear();
        ops.setRGBEffect(1, 2, 0);
        // Four reads (8C), one per record 1 to 4, then three writes: record 1 failed again and is
        // skipped.
        QCOMPARE(link.names(), (QStringList{"560_8C", "560_8C", "560_8C", "560_8C", "560_0C", "560_0C", "560_0C"}));
        QVERIFY(!sent(1));
        QVERIFY(sent(2) && sent(3) && sent(4));
        const QByteArray rec2 = payload(link.calls[4]);
        // Record 2 carries the bytes read (byte 5 = 2 + 5) plus the change.
        QCOMPARE(int(uchar(rec2[5])), 2 + 5);               // as read from the mouse
        QCOMPARE(int(uchar(rec2[71])), 2);                  // with the change

        // Next time the read works: the record is read, changed and sent.
        link.calls.clear();
        ops.setRGBEffect(1, 2, 0);
        // Only record 1 is still unread, so a single 8C read comes first.
        QCOMPARE(link.names().first(), QStringLiteral("560_8C"));
        QVERIFY(sent(1));
        // Byte 5 = 1 + 5 shows that record 1 was freshly read.
        QCOMPARE(int(uchar(payload(link.calls[1])[5])), 1 + 5);

        // Every operation that writes records back, for one unreadable record each.
        struct Case { const char *name; int record; std::function<void()> run; };
        // Each operation is paired with the record it must not write back when that record stays
        // unreadable.
        const QList<Case> cases{
            {"mouseSetDpi", 2, [&] { ops.setDpi(3, QStringLiteral("3360"), {400, 800, 1600, 3200, 0, 0, 0, 0}); }},
            {"mouseSetRGBColor", 1, [&] { ops.setRGBColor(1, {1, 2, 3}); }},
            {"mouseSendGundata", 4, [&] { ops.sendGunData(3, {3, 10, 20}); }},
            {"mouseSetProfile", 0, [&] { ops.setProfile(0); }},
            {"mouseSetKeyMatrix", 0, [&] { ops.sendKeyMatrix(matrixOf({{7, {8, 0, 3, 0}}}), Matrix{}, {1, 2, 3}); }},
        };
        for (const Case &c : cases) {
            family("560", true, false);
            ops.recordRead[c.record] = false;
            // Queues two failed reads for the case's record.
            link.failRecordReads[c.record] = 2;
            // The debug line names the page operation and the record.
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("%1: profile record %2 could not be read")
                                                                    .arg(QLatin1String(c.name)).arg(c.record)));
            c.run();
            QVERIFY2(!sent(c.record), c.name);
        }
    }

    // 553 gun data takes the sign of y from the keyboard options: no options, nothing sent.
    void gunData553NeedsTheKeyboardOptions()
    {
        family("553", true);
        link.keyboardOptionFails = true;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("keyboard options could not be read")));
        ops.sendGunData(1, {3, 10, 20});
        // Only the option query is sent; without the options the gun data is not.
        QCOMPARE(link.names(), QStringList{"83"});
    }

    void gunDataModeOutOfRange_data()
    {
        QTest::addColumn<QString>("icType");
        QTest::addColumn<int>("mode");
        // Modes -1, 0, 4 and 255, for both families.
        for (const char *f : {"560", "553"})
            for (int mode : {-1, 0, 4, 255})
                QTest::addRow("%s mode %d", f, mode) << QString::fromLatin1(f) << mode;
    }
    void gunDataModeOutOfRange()
    {
        QFETCH(QString, icType);
        QFETCH(int, mode);
        family(qPrintable(icType), true);
        // Each out-of-range mode is refused with a warning that names it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("fire mode -?\\d+ is not 1, 2 or 3")));
        ops.sendGunData(mode, {3, 10, 20});
        QVERIFY(link.calls.isEmpty());
    }

    void withoutLinkNothingHappens()
    {
        MouseOperations bare;
        bare.family.icType = QStringLiteral("553");
        // Without a link, keyboard options read as four zeros.
        QCOMPARE(bare.keyboardOption(), (QVariantList{0, 0, 0, 0}));
        QCOMPARE(bare.currentDpi(), 0);
        // Macro data still reports success, though nothing can be sent.
        QVERIFY(bare.sendMacroData({1}, 0));
    }
};

// No GUI: only a core application runs.
QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settings_rules.moc"
