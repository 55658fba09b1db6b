/*
 * Unit tests of InputHook that use no real capture backend. Events are fed straight into
 * keyboardProc and mouseProc, or through the sink that InputHook hands to a FakeCapture, and a
 * Recorder gathers what the callbacks receive. The key tests check how scan code, extended bit and
 * flags map through the key tables to usages, and how held-key tracking hides auto-repeat and
 * releases that had no press. FakeCapture and FakeChannel implement the capture and copy-data
 * interfaces and count installs, removes and channel creation, so the tests can check when
 * InputHook calls them. The copy-data tests cover both the filter path and the static UTF-8 text
 * decoder.
 */
#include "InputHook.h"
#include "KeyTables.h"

#include <QtTest>

#include <utility>
#include <vector>

namespace {

struct Key
{
    int usage;
    bool pressed;
    bool operator==(const Key &o) const { return usage == o.usage && pressed == o.pressed; }
};

struct Button
{
    int code;
    bool pressed;
    int x;
    int y;
    bool operator==(const Button &o) const
    {
        return code == o.code && pressed == o.pressed && x == o.x && y == o.y;
    }
};

// Stores each callback's arguments in order. copy() copies cbData bytes from lpData into a
// QByteArray, so the recording does not depend on the record's buffer staying alive.
struct Recorder
{
    std::vector<Key> keys;
    std::vector<Button> buttons;
    std::vector<std::pair<quint64, QByteArray>> copies;

    static void key(int usage, bool pressed, void *context)
    {
        static_cast<Recorder *>(context)->keys.push_back({usage, pressed});
    }
    static void button(int code, bool pressed, int x, int y, void *context)
    {
        static_cast<Recorder *>(context)->buttons.push_back({code, pressed, x, y});
    }
    static void copy(const CopyDataRecord &record, void *context)
    {
        static_cast<Recorder *>(context)->copies.emplace_back(
            record.dwData, QByteArray(static_cast<const char *>(record.lpData), record.cbData));
    }
};

// A key event as the capture backend hands it on.
struct Event
{
    quint32 scan;
    bool extended;
    // In the test rows, flags carries 1 alongside extended keys, 0x80 on releases and AltDownFlag
    // while Alt is held.
    quint32 flags;
    bool pressed;
};

// install() counts every call and keeps the sink only when works is true, so a failed install
// leaves sink null. remove() counts every call and clears sink. The counters belong to the test,
// so they outlive the capture object.
class FakeCapture : public InputCapture
{
public:
    FakeCapture(bool works, int *installs, int *removes)
        : works(works), installs(installs), removes(removes) {}
    bool install(Sink *s) override
    {
        ++*installs;
        sink = works ? s : nullptr;
        return works;
    }
    void remove() override { ++*removes; sink = nullptr; }
    bool works;
    int *installs;
    int *removes;
    Sink *sink = nullptr;
};

// open() moves the handler into the test's own variable, so the test can call it as if a message
// had arrived. It always reports success. resume() is only counted.
class FakeChannel : public CopyDataChannel
{
public:
    explicit FakeChannel(Handler *out) : out(out) {}
    bool open(Handler h) override { *out = std::move(h); return true; }
    void setGate(Gate g) override { gate = std::move(g); }
    void resume() override { ++resumes; }
    Handler *out;
    Gate gate;
    int resumes = 0;
};

constexpr quint32 alt = InputCapture::AltDownFlag;

} // namespace

// Needed so the vectors can serve as QTest data columns and be read with QFETCH.
Q_DECLARE_METATYPE(std::vector<Event>)
Q_DECLARE_METATYPE(std::vector<Key>)

class TestInputHook : public QObject
{
    Q_OBJECT
private slots:
    void tablesAgree();
    void keySequences_data();
    void keySequences();
    void isoBackslash();
    void buttons();
    void nothingWithoutCallbacks();
    void hooksThroughBackend();
    void copyDataFilter();
    void copyDataText_data();
    void copyDataText();
};

// row.key packs the scan code above bit 8 and the extended flag in bit 0. For example, 0x5C01
// gives scan 0x5C, extended. Each row must map to its virtual key, and that virtual key must map
// to a nonzero usage.
void TestInputHook::tablesAgree()
{
    // Every scan row must lead to a usage, or a key on the keyboard would be silently dead.
    InputHook hook(false);
    for (const keytables::ScanRow &row : keytables::scanRows) {
        const quint8 vk = hook.virtualKey(row.key >> 8, row.key & 1);
        QCOMPARE(vk, row.virtualKey);
        QVERIFY2(hook.usage(vk) != 0, qPrintable(QString::number(row.key, 16)));
    }
    QCOMPARE(hook.virtualKey(0x5C, true), quint8(0)); // right Windows
    QCOMPARE(hook.virtualKey(0x36, false), quint8(0)); // right Shift only comes extended
    QCOMPARE(hook.virtualKey(0x11E, false), quint8(0)); // above 255
    // Virtual key 0x5C does have usage 0xE7, yet the extended scan 0x5C above yields virtual key
    // 0, so right Windows never reaches it.
    QCOMPARE(hook.usage(0x5C), quint8(0xE7)); // the row exists, no scan code reaches it
}

// Each Event is {scan, extended, flags, pressed}. For example, scan 0x46 is Scroll Lock (0x47)
// when plain but Pause (0x48) when extended. Scan 0x54 counts only with AltDownFlag set, and then
// reports Print Screen (0x46).
void TestInputHook::keySequences_data()
{
    QTest::addColumn<std::vector<Event>>("events");
    QTest::addColumn<std::vector<Key>>("expected");

    QTest::newRow("auto-repeat: one press, one release")
        << std::vector<Event>{{0x1E, false, 0, true}, {0x1E, false, 0, true}, {0x1E, false, 0, true},
                              {0x1E, false, 0x80, false}}
        << std::vector<Key>{{0x04, true}, {0x04, false}};
    QTest::newRow("release without press is not reported")
        << std::vector<Event>{{0x1E, false, 0x80, false}} << std::vector<Key>{};
    QTest::newRow("left and right Ctrl, left and right Alt")
        << std::vector<Event>{{0x1D, false, 0, true}, {0x1D, true, 1, true}, {0x38, false, alt, true},
                              {0x38, true, alt | 1, true}}
        << std::vector<Key>{{0xE0, true}, {0xE4, true}, {0xE2, true}, {0xE6, true}};
    QTest::newRow("Ctrl+Break reports Pause")
        << std::vector<Event>{{0x46, true, 1, true}, {0x46, true, 0x81, false}}
        << std::vector<Key>{{0x48, true}, {0x48, false}};
    QTest::newRow("Scroll Lock stays Scroll Lock")
        << std::vector<Event>{{0x46, false, 0, true}} << std::vector<Key>{{0x47, true}};
    QTest::newRow("Alt+Print Screen reports Print Screen")
        << std::vector<Event>{{0x54, false, alt, true}, {0x54, false, alt | 0x80, false}}
        << std::vector<Key>{{0x46, true}, {0x46, false}};
    QTest::newRow("scan 54 without Alt is nothing")
        << std::vector<Event>{{0x54, false, 0, true}} << std::vector<Key>{};
    QTest::newRow("Print Screen, extended")
        << std::vector<Event>{{0x37, true, 1, true}} << std::vector<Key>{{0x46, true}};
    QTest::newRow("keypad Enter and main Enter")
        << std::vector<Event>{{0x1C, true, 1, true}, {0x1C, false, 0, true}}
        << std::vector<Key>{{0x58, true}, {0x28, true}};
    QTest::newRow("right Windows is nothing, left Windows is E3")
        << std::vector<Event>{{0x5C, true, 1, true}, {0x5B, true, 1, true}}
        << std::vector<Key>{{0xE3, true}};
    QTest::newRow("Pause and Num Lock share scan 45")
        << std::vector<Event>{{0x45, false, 0, true}, {0x45, true, 1, true}}
        << std::vector<Key>{{0x48, true}, {0x53, true}};
    // All three scan codes produce no report: 0 and 0x11E are out of range, and 0x7F yields
    // nothing.
    QTest::newRow("scan code 0 and above 255 are ignored")
        << std::vector<Event>{{0, false, 0, true}, {0x11E, false, 0, true}, {0x7F, false, 0, true}}
        << std::vector<Key>{};
    QTest::newRow("ANSI backslash")
        << std::vector<Event>{{0x2B, false, 0, true}} << std::vector<Key>{{0x31, true}};
}

// Uses a fresh hook for each row, so held-key state from one sequence cannot hide presses in the
// next.
void TestInputHook::keySequences()
{
    QFETCH(std::vector<Event>, events);
    QFETCH(std::vector<Key>, expected);
    InputHook hook(false);
    Recorder r;
    hook.setKeyboardCallback(&Recorder::key, &r);
    for (const Event &e : events)
        hook.keyboardProc(e.scan, e.extended, e.flags, e.pressed);
    QVERIFY(r.keys == expected);
}

// With true passed to the constructor, scan 0x2B reports usage 0x32 instead of the 0x31 seen in
// the ANSI backslash row. The A key (0x1E) is unaffected and still reports 0x04.
void TestInputHook::isoBackslash()
{
    InputHook hook(true);
    Recorder r;
    hook.setKeyboardCallback(&Recorder::key, &r);
    hook.keyboardProc(0x2B, false, 0, true);
    hook.keyboardProc(0x1E, false, 0, true);
    QVERIFY((r.keys == std::vector<Key>{{0x32, true}, {0x04, true}}));
}

// The message numbers are Win32 mouse messages. Down, up, double-click, up gives press, release,
// release: the double-click message itself reports nothing, and each left release is reported,
// unlike key releases. Right down twice gives two presses. Right double-click (0x0206), move,
// wheel and X buttons report nothing.
void TestInputHook::buttons()
{
    InputHook hook(false);
    Recorder r;
    hook.setMouseCallback(&Recorder::button, &r);
    // A double click: down, up, double-click message, up.
    for (quint32 m : {0x0201u, 0x0202u, 0x0203u, 0x0202u})
        hook.mouseProc(m, 10, 20);
    // Right and middle; repeated presses are each reported; wheel and extra buttons are not.
    for (quint32 m : {0x0204u, 0x0204u, 0x0205u, 0x0206u, 0x0207u, 0x0208u, 0x0200u, 0x020Au,
                      0x020Bu, 0x020Cu})
        hook.mouseProc(m, -5, 7);
    const std::vector<Button> expected{
        {0xF0, true, 10, 20}, {0xF0, false, 10, 20}, {0xF0, false, 10, 20},
        {0xF1, true, -5, 7},  {0xF1, true, -5, 7},   {0xF1, false, -5, 7},
        {0xF2, true, -5, 7},  {0xF2, false, -5, 7}};
    QVERIFY(r.buttons == expected);
}

void TestInputHook::nothingWithoutCallbacks()
{
    // Keys pressed before a callback exists still count as held: their repeat is not reported
    // later, their release is.
    InputHook hook(false);
    // This press marks A as held even though no callback exists yet. The repeat below is therefore
    // swallowed, and only the release is reported.
    hook.keyboardProc(0x1E, false, 0, true);
    Recorder r;
    hook.setKeyboardCallback(&Recorder::key, &r);
    hook.keyboardProc(0x1E, false, 0, true);
    hook.keyboardProc(0x1E, false, 0x80, false);
    QVERIFY((r.keys == std::vector<Key>{{0x04, false}}));
}

// The capture factory remembers the last FakeCapture it made in made, so the test can push events
// through the sink InputHook gave that capture.
void TestInputHook::hooksThroughBackend()
{
    int installs = 0, removes = 0;
    FakeCapture *made = nullptr;
    bool works = true;
    InputHook::Backends backends;
    backends.capture = [&]() -> std::unique_ptr<InputCapture> {
        auto c = std::make_unique<FakeCapture>(works, &installs, &removes);
        made = c.get();
        return c;
    };
    {
        InputHook hook(false, backends);
        QVERIFY(hook.hooksInstalled());
        QCOMPARE(installs, 1);
        Recorder r;
        hook.setKeyboardCallback(&Recorder::key, &r);
        hook.setMouseCallback(&Recorder::button, &r);
        made->sink->keyEvent(0x1E, false, 0, true);
        made->sink->mouseEvent(0x0204, 3, 4);
        QVERIFY((r.keys == std::vector<Key>{{0x04, true}}));
        QVERIFY((r.buttons == std::vector<Button>{{0xF1, true, 3, 4}}));

        // Installing again starts over with the same backend.
        QVERIFY(hook.installHooks());
        // Reinstalling first removes the current capture and then installs again, which gives one
        // remove and two installs.
        QCOMPARE(removes, 1);
        QCOMPARE(installs, 2);
        made->works = false;
        // With installs now failing, installHooks returns false and the hook reports itself as not
        // installed.
        QVERIFY(!hook.installHooks());
        QVERIFY(!hook.hooksInstalled());
        hook.removeHooks();
    }
    // Only a lower bound is checked: the reinstall, the explicit removeHooks and the destructor
    // each lead to at least one remove.
    QVERIFY(removes >= 3); // the destructor removes as well

    // A hook built without a capture factory can neither report nor perform an install.
    InputHook none(false);
    QVERIFY(!none.hooksInstalled());
    QVERIFY(!none.installHooks());
}

// The copy-data factory counts the channels it makes, and each FakeChannel writes its handler into
// handler. This lets the test check that registering twice opens one channel, and then drive that
// channel directly.
void TestInputHook::copyDataFilter()
{
    CopyDataChannel::Handler handler;
    int channels = 0;
    InputHook::Backends backends;
    backends.copyData = [&](QCoreApplication *) -> std::unique_ptr<CopyDataChannel> {
        ++channels;
        return std::make_unique<FakeChannel>(&handler);
    };
    InputHook hook(false, backends);
    const QByteArray bytes("hi");
    const CopyDataRecord record{0x250F, 2, bytes.constData()};
    QVERIFY(!hook.copyDataFilter(record)); // nobody registered: not consumed

    QCoreApplication *app = QCoreApplication::instance();
    Recorder r;
    hook.setCopyDataCallback(&Recorder::copy, app, &r);
    hook.setCopyDataCallback(&Recorder::copy, app, &r);
    // Two registrations with the same application open only one channel.
    QCOMPARE(channels, 1);
    QVERIFY(handler);
    // Every message is consumed, whatever its tag; the callback decides what to do with it.
    QVERIFY(handler(record));
    const CopyDataRecord other{7, 2, bytes.constData()};
    QVERIFY(handler(other));
    QCOMPARE(r.copies.size(), size_t(2));
    QCOMPARE(r.copies[0].first, quint64(0x250F));
    QCOMPARE(r.copies[0].second, bytes);
    QCOMPARE(r.copies[1].first, quint64(7));
}

// Only tag 0x250F, compared as the full 64-bit value, yields text. The bytes must be valid UTF-8
// with no zero byte and no leading byte-order mark. An explicitly encoded U+FFFD is accepted, so
// invalid bytes cause rejection, not the mere appearance of a replacement character. Empty data
// gives an empty string.
void TestInputHook::copyDataText_data()
{
    QTest::addColumn<quint64>("tag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");

    const QByteArray utf8 = QStringLiteral("Grüße, 世界").toUtf8();
    QTest::newRow("UTF-8 text without terminator") << quint64(0x250F) << utf8 << true
                                                   << QStringLiteral("Grüße, 世界");
    QTest::newRow("terminator counted") << quint64(0x250F) << utf8 + '\0' << false << QString();
    QTest::newRow("embedded zero") << quint64(0x250F) << QByteArray("ab\0cd", 5) << false << QString();
    QTest::newRow("other tag") << quint64(0x2510) << QByteArray("hi") << false << QString();
    QTest::newRow("tag in the high half") << quint64(0x1000000000250FULL) << QByteArray("hi") << false
                                          << QString();
    QTest::newRow("lone invalid byte") << quint64(0x250F) << QByteArray("a\xff") << false << QString();
    QTest::newRow("cut four-byte sequence")
        << quint64(0x250F) << QByteArray("\xf0\x9f\x98") << false << QString();
    QTest::newRow("leading byte-order mark") << quint64(0x250F) << QByteArray("\xef\xbb\xbfhi") << false
                                             << QString();
    QTest::newRow("replacement character sent as such")
        << quint64(0x250F) << QByteArray("\xef\xbf\xbd") << true << QString(QChar(0xFFFD));
    QTest::newRow("empty") << quint64(0x250F) << QByteArray() << true << QString();
}

void TestInputHook::copyDataText()
{
    QFETCH(quint64, tag);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    // cbData is taken from the QByteArray's size, so in the terminator row the trailing zero is
    // counted, and the data is rejected.
    const CopyDataRecord record{tag, quint32(bytes.size()), bytes.constData()};
    const std::optional<QString> result = InputHook::copyDataText(record);
    QCOMPARE(result.has_value(), shown);
    if (shown)
        QCOMPARE(*result, text);
}

QTEST_GUILESS_MAIN(TestInputHook)
#include "tst_inputhook.moc"
