/*
 * Tests the X11 input capture backend against a private Xvfb server that is started once for the
 * whole run. The server's display number is read from a pipe, and each test that needs the server
 * points DISPLAY at it before building an InputHook whose capture backend is createInputCapture.
 * Synthetic input comes from the xdotool program, run with that same display, and a Seen object
 * collects what the hook's callbacks deliver. The scanCodeForEvdev table lookup is checked
 * directly, with no server involved. noDisplayNoCapture unsets DISPLAY, so every later test that
 * needs the server sets DISPLAY again, and cleanupTestCase restores whatever value was present at
 * start.
 */
#include "linux/InputCaptureX11.h"
#include "InputHook.h"

#include <QProcess>
#include <QtTest>

#include <unistd.h>

#include <vector>

namespace {
// Records callback events in arrival order. The static functions match the hook's callback
// signatures and recover the Seen object from the context pointer that was passed at registration.
struct Seen
{
    std::vector<std::pair<int, bool>> keys;
    std::vector<std::tuple<int, bool, int, int>> buttons;
    static void key(int usage, bool pressed, void *c)
    {
        static_cast<Seen *>(c)->keys.emplace_back(usage, pressed);
    }
    static void button(int code, bool pressed, int x, int y, void *c)
    {
        static_cast<Seen *>(c)->buttons.emplace_back(code, pressed, x, y);
    }
};
} // namespace

class TestInputCaptureX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void evdevTable_data();
    void evdevTable();
    void noDisplayNoCapture();
    void keys_data();
    void keys();
    void buttons();

private:
    bool xdotool(const QStringList &args);

    QProcess xvfb;
    QByteArray display;
    QByteArray previousDisplay;
};

// Xvfb chooses a free display itself because of -displayfd, and writes that number followed by a
// newline to the pipe's write end. For example, "99\n" makes display ":99".
void TestInputCaptureX11::initTestCase()
{
    // Saved before any test changes DISPLAY. isNull() lets cleanup tell an unset variable apart
    // from one that was set to an empty value.
    previousDisplay = qgetenv("DISPLAY");
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    xvfb.setProgram(QStringLiteral("Xvfb"));
    xvfb.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-noreset"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("800x600x24")});
    // The child closes the read end it inherited, so only the parent holds it.
    xvfb.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb.start();
    ::close(fds[1]);
    QVERIFY2(xvfb.waitForStarted(5000), "Xvfb not installed? scripts/setup-deps installs it");
    QByteArray number;
    char c;
    // Reading byte by byte stops at the newline, so only the display number is taken. The parent
    // closed its own write end above, so read returns end-of-file instead of blocking if Xvfb
    // exits without writing.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    QVERIFY2(!number.isEmpty(), "Xvfb reported no display");
    display = ':' + number;
}

// Restores DISPLAY first and then stops the server. The environment therefore matches the start of
// the run whichever tests changed it.
void TestInputCaptureX11::cleanupTestCase()
{
    if (previousDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", previousDisplay);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

// Runs xdotool against the test server without changing this process's own environment. Success
// needs the run to finish within 10 seconds, exit normally and return exit code 0.
bool TestInputCaptureX11::xdotool(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Each row pairs an evdev key code with the expected scan code and extended bit. Num Lock (69) and
// Pause (119) share scan 0x45 and differ only in the extended bit. Keypad . and Delete do the same
// with 0x53.
void TestInputCaptureX11::evdevTable_data()
{
    QTest::addColumn<uint>("evdev");
    QTest::addColumn<uint>("scan");
    QTest::addColumn<bool>("extended");
    QTest::newRow("Esc") << 1u << 0x01u << false;
    QTest::newRow("A") << 30u << 0x1Eu << false;
    QTest::newRow("keypad .") << 83u << 0x53u << false;
    QTest::newRow("ISO key") << 86u << 0x56u << false;
    QTest::newRow("F12") << 88u << 0x58u << false;
    QTest::newRow("right Shift") << 54u << 0x36u << true;
    QTest::newRow("Num Lock") << 69u << 0x45u << true;
    QTest::newRow("Pause") << 119u << 0x45u << false;
    QTest::newRow("keypad Enter") << 96u << 0x1Cu << true;
    QTest::newRow("right Ctrl") << 97u << 0x1Du << true;
    QTest::newRow("right Alt") << 100u << 0x38u << true;
    QTest::newRow("Print Screen") << 99u << 0x37u << true;
    QTest::newRow("Delete") << 111u << 0x53u << true;
    QTest::newRow("left Windows") << 125u << 0x5Bu << true;
    QTest::newRow("right Windows") << 126u << 0x5Cu << true;
    QTest::newRow("Menu") << 127u << 0x5Du << true;
    QTest::newRow("F23") << 193u << 0x6Eu << false;
}

void TestInputCaptureX11::evdevTable()
{
    QFETCH(uint, evdev);
    QFETCH(uint, scan);
    QFETCH(bool, extended);
    const std::optional<ScanCode> code = scanCodeForEvdev(evdev);
    QVERIFY(code);
    QCOMPARE(code->code, quint32(scan));
    QCOMPARE(code->extended, extended);
    // Every data row also checks that code 0 and 113 have no entry.
    QVERIFY(!scanCodeForEvdev(0));
    QVERIFY(!scanCodeForEvdev(113)); // Mute: no scan row of the table
}

// With DISPLAY unset, a hook built over createInputCapture must report that no hooks are
// installed.
void TestInputCaptureX11::noDisplayNoCapture()
{
    qunsetenv("DISPLAY");
    InputHook hook(false, {createInputCapture, {}});
    QVERIFY(!hook.hooksInstalled());
}

// The usage column holds HID keyboard usage IDs. For example, KP_Enter must come out as 0x58,
// distinct from Return's 0x28.
void TestInputCaptureX11::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("usage");
    QTest::newRow("a") << QStringLiteral("a") << 0x04;
    QTest::newRow("Return") << QStringLiteral("Return") << 0x28;
    QTest::newRow("KP_Enter") << QStringLiteral("KP_Enter") << 0x58;
    QTest::newRow("Control_R") << QStringLiteral("Control_R") << 0xE4;
    QTest::newRow("Home") << QStringLiteral("Home") << 0x4A;
}

void TestInputCaptureX11::keys()
{
    QFETCH(QString, key);
    QFETCH(int, usage);
    qputenv("DISPLAY", display);
    InputHook hook(false, {createInputCapture, {}});
    QVERIFY(hook.hooksInstalled());
    Seen seen;
    hook.setKeyboardCallback(&Seen::key, &seen);
    QVERIFY(xdotool({QStringLiteral("key"), key}));
    const std::pair<int, bool> press{usage, true}, release{usage, false};
    // xdotool wraps some keys in presses of other modifiers (a left Ctrl around Control_R):
    // only the key's own press followed by its release matters.
    QTRY_VERIFY_WITH_TIMEOUT(std::find(seen.keys.begin(), seen.keys.end(), release) != seen.keys.end(),
                             5000);
    // If no press arrived, find returns end(), which lies after any found release, so p < r also
    // fails in that case.
    const auto p = std::find(seen.keys.begin(), seen.keys.end(), press);
    const auto r = std::find(seen.keys.begin(), seen.keys.end(), release);
    QVERIFY(p < r);
    // The press must appear exactly once, so a duplicate report of the key would fail the test.
    QCOMPARE(std::count(seen.keys.begin(), seen.keys.end(), press), 1);
}

// Clicks with buttons 1 and 3 at (120, 230) must arrive as codes 0xF0 and 0xF1, each as a press
// then a release. Click 4 is a wheel step and must produce nothing.
void TestInputCaptureX11::buttons()
{
    qputenv("DISPLAY", display);
    InputHook hook(false, {createInputCapture, {}});
    QVERIFY(hook.hooksInstalled());
    Seen seen;
    hook.setMouseCallback(&Seen::button, &seen);
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("120"), QStringLiteral("230"),
                     QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("click"),
                     QStringLiteral("3"), QStringLiteral("click"), QStringLiteral("4")}));
    // Waiting for exactly four events and then pausing lets any late wheel event arrive before the
    // exact comparison below.
    QTRY_COMPARE_WITH_TIMEOUT(seen.buttons.size(), size_t(4), 5000);
    QTest::qWait(100); // the wheel step must not follow
    using B = std::tuple<int, bool, int, int>;
    const std::vector<B> expected{B{0xF0, true, 120, 230}, B{0xF0, false, 120, 230},
                                  B{0xF1, true, 120, 230}, B{0xF1, false, 120, 230}};
    QVERIFY(seen.buttons == expected);

    // After removal nothing arrives.
    hook.removeHooks();
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("2")}));
    // Gives a stray event time to arrive, so an unchanged count shows that removeHooks stopped
    // delivery.
    QTest::qWait(200);
    QCOMPARE(seen.buttons.size(), size_t(4));
}

QTEST_GUILESS_MAIN(TestInputCaptureX11)
#include "tst_inputcapture_x11.moc"
