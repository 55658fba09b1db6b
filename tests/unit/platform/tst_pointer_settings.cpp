// The pointer-speed mapping, the choice of backend per session, the KDE file editor and the
// X11 backend against a private Xvfb.
#include "FileSystem.h"
#include "PointerMapping.h"
#include "PointerSettings.h"
#include "linux/KConfigText.h"
#include "linux/PointerSettingsGnome.h"
#include "linux/PointerSettingsLinux.h"
#include "linux/PointerSettingsPlasma.h"
#include "linux/PointerSettingsX11.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// Shared state for the X11 cases: x11PointerControl starts the Xvfb held in xvfb and fills
// display, and the server keeps running after that case until cleanupTestCase stops it.
class TestPointerSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();
    void libinputSpeed_data();
    void libinputSpeed();
    void xAcceleration();
    void backendPerSession_data();
    void backendPerSession();
    void kconfigEditKeepsTheRest();
    void kconfigWriteReplacesWholeFile();
    void kconfigFailedWriteKeepsTheOldFile();
    void x11PointerControl();
    void x11WithoutDisplayRefuses();

private:
    QString xsetAcceleration();
    QProcess xvfb;
    QByteArray display;
};

void TestPointerSettings::cleanupTestCase()
{
    // Stops the private Xvfb only if x11PointerControl started it and it is still alive, waiting
    // up to five seconds for it to exit.
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
}

void TestPointerSettings::libinputSpeed_data()
{
    QTest::addColumn<uint>("speed");
    QTest::addColumn<double>("expected");
    // The rows pin both halves of the scale. Below the default 10 a step is 1/9, so 2 gives
    // (2-10)/9 = -8/9. Above it a step is 1/10, so 14 gives (14-10)/10 = 0.4. Inputs outside 1..20
    // clamp to -1 or 1.
    QTest::newRow("slowest") << 1u << -1.0;
    QTest::newRow("below the scale") << 0u << -1.0;
    QTest::newRow("page's 2") << 2u << -8.0 / 9.0;
    QTest::newRow("default") << 10u << 0.0;
    QTest::newRow("page's 14") << 14u << 0.4;
    QTest::newRow("fastest") << 20u << 1.0;
    // A value near the top of uint must still clamp to 1.
    QTest::newRow("above the scale") << 4000000000u << 1.0;
}

void TestPointerSettings::libinputSpeed()
{
    QFETCH(uint, speed);
    QFETCH(double, expected);
    // QCOMPARE on doubles compares fuzzily, so -8/9 need not match bit for bit.
    QCOMPARE(PointerMapping::libinputSpeed(speed), expected);
}

void TestPointerSettings::xAcceleration()
{
    // The server applies the ratio numerator/denominator to pointer motion. x11PointerControl sees
    // the same mapping in the server as 20/5 and 1/5.
    const auto a = PointerMapping::xAcceleration(10);
    QCOMPARE(double(a.numerator) / a.denominator, 2.0);  // the server's own default
    QCOMPARE(a.threshold, 4);
    const auto fast = PointerMapping::xAcceleration(20);
    QCOMPARE(double(fast.numerator) / fast.denominator, 4.0);
    // Speeds above 20 clamp to the numerator that 20 gives, and speed 0 must still give a positive
    // numerator rather than zero.
    const auto beyond = PointerMapping::xAcceleration(1000);
    QCOMPARE(beyond.numerator, fast.numerator);
    QVERIFY(PointerMapping::xAcceleration(0).numerator > 0);
}

void TestPointerSettings::backendPerSession_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("x11Display");
    QTest::addColumn<QString>("backend");
    // Each row gives the desktop list, the session type and whether an X display is reachable. A
    // colon list such as "ubuntu:GNOME" still picks GNOME, and KDE picks Plasma on either session
    // type. An X display with no known desktop falls back to X11, while a Wayland session of
    // another desktop gets none even with an X display at hand.
    QTest::newRow("GNOME on Wayland") << "GNOME" << "wayland" << false << "gnome";
    QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << "x11" << true << "gnome";
    QTest::newRow("Budgie") << "Budgie:GNOME" << "x11" << true << "gnome";
    QTest::newRow("Plasma on Wayland") << "KDE" << "wayland" << true << "plasma";
    QTest::newRow("Plasma on X11") << "KDE" << "x11" << true << "plasma";
    QTest::newRow("Xfce") << "XFCE" << "x11" << true << "x11";
    QTest::newRow("bare X server") << "" << "" << true << "x11";
    QTest::newRow("sway") << "sway" << "wayland" << true << "none";
    QTest::newRow("no display") << "" << "tty" << false << "none";
}

void TestPointerSettings::backendPerSession()
{
    QFETCH(QString, desktop);
    QFETCH(QString, session);
    QFETCH(bool, x11Display);
    QFETCH(QString, backend);
    // forSession must return an object in every row, even when no backend applies.
    const auto chosen = PointerSettings::forSession(desktop, session, x11Display);
    QVERIFY(chosen);
    // Names the concrete backend by dynamic_cast; any other type gives "?" and fails the
    // comparison.
    const QString name = dynamic_cast<PointerSettingsGnome *>(chosen.get())    ? "gnome"
                         : dynamic_cast<PointerSettingsPlasma *>(chosen.get()) ? "plasma"
                         : dynamic_cast<PointerSettingsX11 *>(chosen.get())    ? "x11"
                         : dynamic_cast<PointerSettingsNone *>(chosen.get())   ? "none"
                                                                               : "?";
    QCOMPARE(name, backend);
    // The none backend must refuse every setter, so a caller sees failure rather than a call that
    // did nothing.
    if (backend == "none") {
        QVERIFY(!chosen->setPointerSpeed(10));
        QVERIFY(!chosen->setDoubleClickTime(500));
        QVERIFY(!chosen->setWheelScrollLines(3));
    }
}

void TestPointerSettings::kconfigEditKeepsTheRest()
{
    // Covers a comment line, a blank line ending a group, a subgroup header that begins like
    // [KDE], and a header with several bracket parts over a key with a [$i] suffix.
    const QString before = QStringLiteral(
        "# kept\n"
        "[KDE]\n"
        "DoubleClickInterval=400\n"
        "SingleClick=false\n"
        "\n"
        "[KDE][Sub]\n"
        "WheelScrollLines=9\n"
        "[Libinput][1133][49291][Some Mouse]\n"
        "PointerAcceleration[$i]=0.2\n");
    KConfigText c(before);
    // Changes an existing key in place, adds a new key to an existing group and adds a group that
    // is not there yet.
    c.set("[KDE]", "DoubleClickInterval", "760");
    c.set("[KDE]", "WheelScrollLines", "1000");
    c.set("[Mouse]", "XLbInptPointerAcceleration", "-0.5");
    QVERIFY(c.hasKey("[KDE][Sub]", "WheelScrollLines"));
    QVERIFY(!c.hasKey("[KDE]", "Missing"));
    // Headers come back in file order, with the added group last.
    QCOMPARE(c.groupHeaders(), QStringList({"[KDE]", "[KDE][Sub]", "[Libinput][1133][49291][Some Mouse]", "[Mouse]"}));
    // A new key lands after the group's last key and before its trailing blank line. The
    // subgroup's WheelScrollLines is left alone, and a new group is appended after a blank line.
    QCOMPARE(c.text(), QStringLiteral(
        "# kept\n"
        "[KDE]\n"
        "DoubleClickInterval=760\n"
        "SingleClick=false\n"
        "WheelScrollLines=1000\n"
        "\n"
        "[KDE][Sub]\n"
        "WheelScrollLines=9\n"
        "[Libinput][1133][49291][Some Mouse]\n"
        "PointerAcceleration[$i]=0.2\n"
        "\n"
        "[Mouse]\n"
        "XLbInptPointerAcceleration=-0.5\n"));
    // With no text at all, the new group starts on the first line with no blank line before it.
    KConfigText empty;
    empty.set("[KDE]", "WheelScrollLines", "3");
    QCOMPARE(empty.text(), QStringLiteral("[KDE]\nWheelScrollLines=3\n"));
}

void TestPointerSettings::kconfigWriteReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/kdeglobals");
    KConfigText c;
    QVERIFY(KConfigText::read(path, &c));  // missing: empty
    c.set("[KDE]", "WheelScrollLines", "3");
    // The sub folder does not exist yet, so this write must also make it.
    QVERIFY(c.write(path));
    KConfigText back;
    QVERIFY(KConfigText::read(path, &back));
    QCOMPARE(back.text(), c.text());
    // Hidden files are listed too, so a temporary file left beside kdeglobals would fail this.
    QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"kdeglobals"});

    // Through a link the target is replaced and the link stays.
    QVERIFY(QFile::link(path, dir.filePath("link")));
    back.set("[KDE]", "WheelScrollLines", "5");
    QVERIFY(back.write(dir.filePath("link")));
    // The link must still be a link after the write, and the new content must show up through the
    // real path.
    QVERIFY(QFileInfo(dir.filePath("link")).isSymLink());
    KConfigText target;
    QVERIFY(KConfigText::read(path, &target));
    QVERIFY(target.text().contains("WheelScrollLines=5"));

    // A folder that cannot be written leaves the old file as it was.
    if (::geteuid() != 0) {
        // Owner read and execute only, so no new entry can be made in sub and the write must fail.
        // The check is skipped as root, whom these permissions do not stop.
        QFile::setPermissions(dir.filePath("sub"), QFile::ReadOwner | QFile::ExeOwner);
        back.set("[KDE]", "WheelScrollLines", "7");
        QVERIFY(!back.write(path));
        // Write permission is given back before the read so that the temporary folder can be
        // removed at the end.
        QFile::setPermissions(dir.filePath("sub"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(KConfigText::read(path, &target));
        QVERIFY(target.text().contains("WheelScrollLines=5"));
    }
    // A file that cannot be read is reported, not taken as empty.
    QVERIFY(QDir().mkpath(dir.filePath("folder")));
    // A folder at the path cannot be read as a file, so read must return false rather than an
    // empty config.
    QVERIFY(!KConfigText::read(dir.filePath("folder"), &target));
}

// The desktop's file is replaced through the file-system seam: a write that fails part-way (no
// room) leaves the old file as it was and no temporary file beside it.
void TestPointerSettings::kconfigFailedWriteKeepsTheOldFile()
{
    // A FileSystem seam whose every write fails with ENOSPC, while the other calls keep the base
    // behaviour. The constructor installs it and the destructor removes it, so it is in force only
    // inside the block below.
    class NoRoom : public FileSystem
    {
    public:
        int writes = 0;
        NoRoom() { FileSystem::install(this); }
        ~NoRoom() override { FileSystem::install(nullptr); }
        ssize_t write(int, const char *, size_t) override
        {
            ++writes;
            errno = ENOSPC;
            return -1;
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("kcminputrc");
    KConfigText c;
    c.set("[Mouse]", "XLbInptPointerAcceleration", "0.5");
    // This first write runs on the real file system and puts the content to be kept in place.
    QVERIFY(c.write(path));
    const QString before = c.text();
    c.set("[Mouse]", "XLbInptPointerAcceleration", "-0.5");
    {
        NoRoom noRoom;
        QVERIFY(!c.write(path));
        // writes > 0 shows that the write reached the seam and failed there.
        QVERIFY(noRoom.writes > 0);
    }
    // The file is read back after noRoom is destroyed, so the real file system is in use again.
    KConfigText back;
    QVERIFY(KConfigText::read(path, &back));
    QCOMPARE(back.text(), before);
    // Only kcminputrc may remain in the folder; no temporary file from the failed write is left
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kcminputrc"});
}

// Runs xset q against the private display and returns "numerator/denominator threshold", e.g.
// "20/5 4". Without a match it returns the whole output so the failing comparison shows it. It
// returns an empty string if xset does not finish within ten seconds.
QString TestPointerSettings::xsetAcceleration()
{
    QProcess xset;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromLatin1(display));
    xset.setProcessEnvironment(env);
    xset.start("xset", {"q"});
    if (!xset.waitForFinished(10000))
        return QString();
    const QString out = QString::fromLocal8Bit(xset.readAllStandardOutput());
    const auto m = QRegularExpression(R"(acceleration:\s+(\d+)/(\d+)\s+threshold:\s+(\d+))").match(out);
    return m.hasMatch() ? m.captured(1) + "/" + m.captured(2) + " " + m.captured(3) : out;
}

void TestPointerSettings::x11PointerControl()
{
    // With -displayfd, Xvfb picks a free display and writes its number, ending in a newline, to
    // the pipe's write end. -noreset keeps the server from resetting when its last client leaves,
    // so settings persist between xset runs.
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    xvfb.setProgram("Xvfb");
    xvfb.setArguments({"-displayfd", QString::number(fds[1]), "-noreset", "-nolisten", "tcp"});
    // The read end is closed in the child only. The parent closes its write end right after start,
    // so the read loop ends at end of file if Xvfb exits without writing.
    xvfb.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
    xvfb.start();
    ::close(fds[1]);
    QVERIFY2(xvfb.waitForStarted(5000), "Xvfb not installed? scripts/setup-deps installs it");
    char c;
    // Reads one byte at a time up to the newline; "99\n" would give "99" and then ":99".
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    QVERIFY(!display.isEmpty());
    display.prepend(':');
    // DISPLAY is pointed at the private server for PointerSettingsX11 and xset, and is put back at
    // the end.
    const QByteArray previous = qgetenv("DISPLAY");
    qputenv("DISPLAY", display);

    PointerSettingsX11 x11;
    QVERIFY(x11.setPointerSpeed(20));
    // Speed 20 sets 20/5 and speed 1 sets 1/5, with the threshold staying 4 in both.
    QCOMPARE(xsetAcceleration(), QStringLiteral("20/5 4"));
    QVERIFY(x11.setPointerSpeed(1));
    QCOMPARE(xsetAcceleration(), QStringLiteral("1/5 4"));
    // X11 has no shared setting for these two.
    QVERIFY(!x11.setDoubleClickTime(500));
    QVERIFY(!x11.setWheelScrollLines(3));
    // The refused calls must leave the acceleration as the previous call set it.
    QCOMPARE(xsetAcceleration(), QStringLiteral("1/5 4"));
    qputenv("DISPLAY", previous);
}

void TestPointerSettings::x11WithoutDisplayRefuses()
{
    const QByteArray previous = qgetenv("DISPLAY");
    // No server is expected on :4999, so both the instance setter and the static setLibinputSpeed
    // must report failure.
    qputenv("DISPLAY", ":4999");
    PointerSettingsX11 x11;
    QVERIFY(!x11.setPointerSpeed(10));
    QVERIFY(!PointerSettingsX11::setLibinputSpeed(0));
    qputenv("DISPLAY", previous);
}

// Runs the cases with a core application object only, no GUI.
QTEST_GUILESS_MAIN(TestPointerSettings)
#include "tst_pointer_settings.moc"
