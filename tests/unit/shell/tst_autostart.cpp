// The user's autostart entry: what it says, whether it is in force, writing and removing it.
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The Exec line's arguments as a desktop would take them apart: the value's own escapes first,
// then the quoting of the command line.
QStringList execArguments(const QByteArray &entry)
{
    // Only the last Exec= line counts, and exec stays empty when there is none, which yields an
    // empty list.
    QString exec;
    for (const QByteArray &line : entry.split('\n'))
        if (line.startsWith("Exec="))
            exec = QString::fromUtf8(line.mid(5));
    // First pass: a backslash is dropped and the character after it is kept as it is, so a doubled
    // backslash in the file gives one backslash. A lone backslash at the very end is kept.
    QString value;
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size())
            value += exec[++i];
        else
            value += exec[i];
    }
    // Second pass: unquoted spaces split arguments, and inside quotes a backslash keeps the next
    // character. For example, "a b" --tray gives the two arguments a b and --tray.
    QStringList args;
    QString current;
    // any records that a quote was seen, so "" still yields an empty argument instead of being
    // dropped like a run of spaces.
    bool quoted = false, any = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted && c == QLatin1Char('\\') && i + 1 < value.size()) {
            current += value[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c == QLatin1Char(' ')) {
            if (any || !current.isEmpty())
                args << current;
            current.clear();
            any = false;
        } else if (c == QLatin1Char('%') && i + 1 < value.size() && value[i + 1] == QLatin1Char('%')) {
            current += c;
            ++i;
        } else {
            current += c;
        }
    }
    // The last argument has no space after it and is added here.
    if (any || !current.isEmpty())
        args << current;
    return args;
}

void write(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made first. If the open fails, QVERIFY returns from this helper
    // and marks the test as failed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

// dir is one temporary folder shared by every slot, and each test works in its own subfolder of
// it.
class AutostartTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void entryPathFollowsXdgConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath("cfg").toUtf8());
        QCOMPARE(Autostart::entryPath(), dir.filePath("cfg/autostart/quillon.desktop"));
        qputenv("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored, as the XDG base directory rules require
        QCOMPARE(Autostart::entryPath(), QDir::homePath() + "/.config/autostart/quillon.desktop");
        // With the variable unset, the path falls back to ~/.config, the same as for a relative
        // value.
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(Autostart::entryPath(), QDir::homePath() + "/.config/autostart/quillon.desktop");
    }

    void entryStartsTheProgramIntoTheTray_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("started");  // what the entry starts
        QTest::newRow("on the PATH") << "quillon" << "quillon";
        QTest::newRow("plain path") << "/opt/quillon/quillon" << "/opt/quillon/quillon";
        QTest::newRow("space") << "/home/a b/quillon" << "/home/a b/quillon";
        QTest::newRow("quotes, dollar, backquote") << "/tmp/x\"y$HOME`id`/quillon" << "/tmp/x\"y$HOME`id`/quillon";
        QTest::newRow("backslash, percent") << "/tmp/back\\slash/100%/quillon" << "/tmp/back\\slash/100%/quillon";
        QTest::newRow("non-ASCII") << "/home/用户/quillon" << "/home/用户/quillon";
        // No quoting carries these: the program on the PATH is started instead.
        QTest::newRow("newline") << "/tmp/new\nline/quillon" << "quillon";
        QTest::newRow("carriage return, tab") << "/tmp/a\rb\tc/quillon" << "quillon";
    }
    void entryStartsTheProgramIntoTheTray()
    {
        QFETCH(QString, program);
        QFETCH(QString, started);
        const QByteArray entry = Autostart::entryText(program);
        // The entry must start the expected program with exactly one extra argument, --tray.
        QCOMPARE(execArguments(entry), (QStringList{started, "--tray"}));
        QVERIFY(entry.contains("\nTryExec=" + started.toUtf8() + "\n") || started != "quillon");
        QVERIFY(entry.contains("\nTryExec="));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));

        // The external validator is optional. Without it the row is skipped, but the checks above
        // have already run.
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        const QString path = dir.filePath("validate/quillon.desktop");
        write(path, entry);
        QProcess p;
        p.start(validator, {path});
        QVERIFY(p.waitForFinished(30000));
        const QByteArray out = p.readAll();
        // Besides a zero exit code, the validator must print nothing, so warnings also fail the
        // row.
        QVERIFY2(p.exitCode() == 0 && out.trimmed().isEmpty(), out.constData());
    }

    void enabledReadsWhatTheDesktopWouldDo_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        // The entry this code writes must itself read as enabled.
        QTest::newRow("written entry") << Autostart::entryText("quillon") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nExec=quillon --tray\nHidden=true\n") << false;
        // Spaces around the equals sign and a capitalised True still count as hidden.
        QTest::newRow("hidden, spaced") << QByteArray("[Desktop Entry]\nHidden = True\n") << false;
        QTest::newRow("disabled for GNOME") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("hidden=false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        // Only keys in the [Desktop Entry] group count; a Hidden key under an action group is
        // ignored.
        QTest::newRow("hidden in another group") << QByteArray("[Desktop Entry]\nExec=quillon\n[Desktop Action x]\nHidden=true\n") << true;
    }
    void enabledReadsWhatTheDesktopWouldDo()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        const QString path = dir.filePath("enabled/quillon.desktop");
        write(path, content);
        QCOMPARE(Autostart::enabled(path), enabled);
        QFile::remove(path);
        // A missing file reads as disabled.
        QVERIFY(!Autostart::enabled(path));
    }

    void writtenAndRemoved()
    {
        const QString path = dir.filePath("fresh/cfg/autostart/quillon.desktop");  // no folder yet
        QString error;
        // The path is passed explicitly, and its missing folders must be created. On failure, the
        // error text becomes the failure message.
        QVERIFY2(Autostart::setEnabled(true, "quillon", &error, path), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must hold exactly the bytes that entryText produces, with nothing added.
        QCOMPARE(f.readAll(), Autostart::entryText("quillon"));
        f.close();
        QVERIFY(Autostart::enabled(path));
        // A hidden entry (turned off in the desktop's settings) is replaced by a working one.
        write(path, "[Desktop Entry]\nHidden=true\n");
        QVERIFY(Autostart::setEnabled(true, "quillon", &error, path));
        QVERIFY(Autostart::enabled(path));
        // Turning autostart off deletes the file rather than hiding it.
        QVERIFY(Autostart::setEnabled(false, "quillon", &error, path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(Autostart::setEnabled(false, "quillon", &error, path));  // already gone: done
    }

    void failuresSayWhyAndChangeNothing()
    {
        // The autostart "folder" is a file: nothing can be written under it.
        const QString blocked = dir.filePath("blocked/autostart");
        write(blocked, "not a folder");
        QString error;
        // Writing under a plain file must fail, fill in error, and leave that file's bytes as they
        // were.
        QVERIFY(!Autostart::setEnabled(true, "quillon", &error, blocked + "/quillon.desktop"));
        QVERIFY(!error.isEmpty());
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("not a folder"));

        // The entry's name is taken by a folder with content: neither replaced nor removed.
        const QString taken = dir.filePath("taken/quillon.desktop");
        // A folder with content sits where the entry file belongs. Both enabling and disabling
        // must fail, and the folder's content must survive.
        write(taken + "/keep", "x");
        error.clear();
        QVERIFY(!Autostart::setEnabled(true, "quillon", &error, taken));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!Autostart::setEnabled(false, "quillon", &error, taken));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFile::exists(taken + "/keep"));
    }
};

// The test runs under a core application with no GUI, so it needs no display.
QTEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
