// Where the wire trace may write: only a regular file of this user's, never through a symbolic
// link. The trace holds the macros sent to the mouse (recorded keystrokes).
#include "WireTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Used as both the real user id and the real group id of the child run, so the child is not root
// and does not own the file that root planted.
constexpr uid_t nobody = 65534;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Returns a non-empty marker on a failed open, so an unreadable file can never pass a check
    // that expects empty contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
}

class TestWireTrace : public QObject
{
    Q_OBJECT

private slots:
    void onlyARegularFileOfTheUsersOwn_data()
    {
        QTest::addColumn<QString>("kind");
        // The refusal column is a substring the error text must contain. The FIFO row leaves it
        // empty because both outcomes are accepted there.
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::newRow("new file") << "new" << "";
        QTest::newRow("own file") << "own" << "";
        QTest::newRow("link to own file") << "link" << "symbolic link";
        QTest::newRow("dangling link") << "dangling" << "symbolic link";
        QTest::newRow("FIFO") << "fifo" << "";  // open fails at once (no reader) or is refused
        QTest::newRow("directory") << "directory" << "cannot be opened";
    }
    void onlyARegularFileOfTheUsersOwn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trace.jsonl"));
        const QString target = dir.filePath(QStringLiteral("target"));
        // An empty target exists, so the link rows can prove that nothing was written through the
        // link.
        QFile(target).open(QIODevice::WriteOnly);
        if (kind == "own")
            QFile(path).open(QIODevice::WriteOnly);
        else if (kind == "link")
            QVERIFY(QFile::link(target, path));
        else if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("planted")), path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "directory")
            QVERIFY(QDir().mkdir(path));

        QString error;
        const int fd = WireTrace::openFile(QFile::encodeName(path), &error);
        // A FIFO only has to yield -1, whether the open failed or was refused.
        if (kind == "fifo") {
            QCOMPARE(fd, -1);
            return;
        }
        if (!refusal.isEmpty()) {
            QCOMPARE(fd, -1);
            QVERIFY2(error.contains(refusal), qPrintable(error));
            // A refused path must not have written to the link target or created the dangling
            // target.
            QCOMPARE(readAll(target), QByteArray());
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("planted"))));
            return;
        }
        QVERIFY2(fd >= 0, qPrintable(error));
        QCOMPARE(::write(fd, "x\n", 2), ssize_t(2));
        ::close(fd);
        QCOMPARE(readAll(path), QByteArray("x\n"));
        // Both accepted rows require the file to be unreadable by group and others, because the
        // trace holds recorded keystrokes.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
    }

    // A file planted by another user (root's, writable by all) is refused. Runs as an
    // unprivileged user: as root, the test runs itself again under setpriv.
    void anotherUsersFileIsRefused()
    {
        const QByteArray planted = qgetenv("TRACE_PLANTED");
        // Without root, the test only does something as the child run, which finds the planted
        // path in TRACE_PLANTED.
        if (::geteuid() != 0) {
            if (planted.isEmpty())
                QSKIP("needs root to plant a file of another user");
            QString error;
            const int fd = WireTrace::openFile(planted, &error);
            QCOMPARE(fd, -1);
            QVERIFY2(error.contains("another user"), qPrintable(error));
            return;
        }
        QTemporaryDir dir;
        // The sticky, world-writable folder lets the unprivileged child reach the file, while the
        // file stays root's.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
        const QString file = dir.filePath(QStringLiteral("trace.jsonl"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Mode 0666 makes the file writable by the child, so its refusal must come from ownership
        // and not from permissions.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
        const QString copy = dir.filePath(QStringLiteral("tst_wire_trace"));
        // The child runs a 0755 copy of this binary that sits in the folder it can reach.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0755) == 0);

        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TRACE_PLANTED"), file);
        // The child checks one refusal; its leak check would need suppressions out of its reach.
        env.remove(QStringLiteral("LSAN_OPTIONS"));
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // Adds detect_leaks=0 after any existing options, with ':' as the separator.
        env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        // The child drops to the nobody user and group with no extra groups, and runs only this
        // test function by passing its name.
        child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                                                "--clear-groups", copy, "anotherUsersFileIsRefused"});
        QVERIFY2(child.waitForFinished(30000), "setpriv did not run");
        const QByteArray out = child.readAll();
        // Exit code 0 alone is not enough, because a QSKIP in the child would also exit 0 without
        // printing the PASS line.
        QVERIFY2(child.exitCode() == 0 && out.contains("PASS   : TestWireTrace::anotherUsersFileIsRefused()"),
                 out.constData());
        // The child's refusal must leave the planted file empty.
        QCOMPARE(readAll(file), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestWireTrace)
#include "tst_wire_trace.moc"
