// One instance per executable and user. The test binary is itself the program: started with
// --client it acts as a later instance and reports through its exit status.
#include "SingleApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Exit statuses of a --client child, kept apart from the 0 and 1 that runFallback returns so the
// parent can tell which case the child reached.
enum ClientStatus { Delivered = 10, NotDelivered = 11, NoOtherInstance = 12 };
// User and group the root-only case switches to through setpriv; the same number names the
// quillon-<uid> folder that is made to belong to root.
constexpr uid_t nobody = 65534;

// Only reached from main when argc is at least 3, so argv[2], the message, exists; a start that
// finds no listener reports NoOtherInstance without sending anything.
int runClient(int argc, char **argv)
{
    SingleApplication app(argc, argv);
    if (!app.isRunning())
        return NoOtherInstance;
    return app.sendMessage(QString::fromUtf8(argv[2]), 5000) ? Delivered : NotDelivered;
}

// As the unprivileged user, with the temporary folder's quillon-<uid> taken by another user:
// the instance listens in a private folder in the user's cache, and a later start finds it.
int runFallback(int argc, char **argv)
{
    SingleApplication app(argc, argv);
    // The endpoint is derived from the executable's path; the checks require its folder to lie
    // under HOME/.cache/quillon/, to belong to the real uid, and to have mode exactly 0700.
    const QString endpoint = SingleApplication::endpointFor(QCoreApplication::applicationFilePath());
    const QString expected = QDir::homePath() + QStringLiteral("/.cache/quillon/");
    struct stat st;
    const QByteArray folder = QFile::encodeName(QFileInfo(endpoint).path());
    if (!app.isListening() || !endpoint.startsWith(expected) || ::stat(folder.constData(), &st) != 0
        || st.st_uid != ::getuid() || (st.st_mode & 0777) != 0700) {
        std::fprintf(stderr, "FAIL: endpoint %s, listening %d, mode %o\n", qPrintable(endpoint),
                     app.isListening(), st.st_mode & 0777);
        return 1;
    }
    // This instance has no running event loop, so the wait polls in 10 ms steps and processes
    // events in between, letting it accept the client's connection and answer it.
    QProcess client;
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), QStringLiteral("x")});
    while (!client.waitForFinished(10))
        QCoreApplication::processEvents();
    // Delivered shows that a second start, under the same environment, resolved the same fallback
    // endpoint and reached this listener.
    if (client.exitCode() != Delivered) {
        std::fprintf(stderr, "FAIL: a second start did not find the first (%d)\n", client.exitCode());
        return 1;
    }
    std::puts("FALLBACK OK");
    return 0;
}
}

// Holds a reference to the SingleApplication built in main, which must outlive this object.
class SingleApplicationTest : public QObject
{
    Q_OBJECT
    SingleApplication &app;

    // Returns the child's exit status, one of ClientStatus when the child ran runClient.
    int startClient(const QString &program, const QString &message)
    {
        QProcess client;
        client.start(program, {QStringLiteral("--client"), message});
        // The reply needs this instance's event loop.
        while (!client.waitForFinished(10))
            QCoreApplication::processEvents();
        return client.exitCode();
    }

public:
    explicit SingleApplicationTest(SingleApplication &app) : app(app) {}

private slots:
    // main wrote an ordinary file at the endpoint before building app, so isRunning being false
    // shows that the leftover was not taken for a live instance.
    void firstInstanceListensDespiteALeftOverSocketFile()
    {
        QVERIFY(!app.isRunning());
    }

    void laterInstanceHandsItsMessageOver()
    {
        // messageReceived arrives asynchronously after the client exits, hence QTRY_COMPARE; the
        // second round shows that an empty message is delivered as an empty string.
        QSignalSpy received(&app, &SingleApplication::messageReceived);
        const QString text = QStringLiteral("wake up, ünïcode");
        QCOMPARE(startClient(QCoreApplication::applicationFilePath(), text), int(Delivered));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), text);

        QCOMPARE(startClient(QCoreApplication::applicationFilePath(), QString()), int(Delivered));
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(received.at(1).at(0).toString(), QString());
    }

    // The endpoint depends on the executable's path, so a copy in a temporary folder resolves its
    // own endpoint and finds no listener there.
    void copyInAnotherFolderIsItsOwnInstance()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(startClient(copy, QStringLiteral("x")), int(NoOtherInstance));
    }

    // Without XDG_RUNTIME_DIR, and with <temp>/quillon-<uid> made by another user first: the
    // endpoint goes to a private folder of the user's own; where none can be made, the program
    // refuses to start rather than run unreachable. Runs as an unprivileged user (setpriv).
    void anotherUsersTemporaryFolderIsNotTheEnd()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to make a folder of another user and to run as an unprivileged one");
        QTemporaryDir dir;
        // Opens the temporary folder to others so the unprivileged user can reach tmp, home and
        // the copied binary inside it.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        const QString taken = tmp + QStringLiteral("/quillon-%1").arg(nobody);
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString closedHome = dir.filePath(QStringLiteral("closed-home"));
        for (const QString &d : {tmp, taken, home, closedHome})
            QVERIFY(QDir().mkpath(d));
        // Mode 01777 makes tmp world-writable with the sticky bit, as a shared temporary folder
        // usually is.
        QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
        // Created by root and named for the unprivileged uid, so that user finds its expected
        // folder already owned by someone else.
        QVERIFY(::chmod(QFile::encodeName(taken).constData(), 0777) == 0);  // root's, open to all
        // Only home is handed to the unprivileged user; closedHome stays root's, so no cache
        // folder can be created under it.
        QVERIFY(::chown(QFile::encodeName(home).constData(), nobody, nobody) == 0);
        const QString copy = dir.filePath(QStringLiteral("tst_shell_singleapplication"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0755) == 0);

        // The XDG variables are removed so the endpoint cannot use a runtime folder, and TMPDIR
        // points at tmp; display variables are dropped, offscreen is forced, and leak detection is
        // turned off for the child. The process is parented to this test object.
        const auto asNobody = [&](const QString &homeFolder, const QString &program, const QStringList &arguments) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *v : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                  "LSAN_OPTIONS", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(v));
            env.insert(QStringLiteral("TMPDIR"), tmp);
            env.insert(QStringLiteral("HOME"), homeFolder);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("detect_leaks=0"));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(nobody),
                                                            QStringLiteral("--regid=%1").arg(nobody),
                                                            QStringLiteral("--clear-groups"), program} + arguments);
            return p;
        };

        // Channels are merged, so the child's FAIL lines appear in the failure message.
        QProcess *fallback = asNobody(home, copy, {QStringLiteral("--fallback")});
        QVERIFY(fallback->waitForFinished(30000));
        const QByteArray out = fallback->readAll();
        QVERIFY2(fallback->exitCode() == 0 && out.contains("FALLBACK OK"), out.constData());

#ifdef QUILLON_BINARY
        // No folder of the user's own either (a home folder the user cannot write): no start.
        QProcess *program = asNobody(closedHome, QStringLiteral(QUILLON_BINARY), {});
        // A child still running after 20 s is killed so it does not linger, and the failed wait is
        // then reported.
        const bool ended = program->waitForFinished(20000);
        if (!ended) {
            program->kill();
            program->waitForFinished();
        }
        const QByteArray said = program->readAll();
        QVERIFY2(ended, "the program started without an endpoint");
        QVERIFY2(program->exitCode() != 0 && said.contains("quillon: not started:"), said.constData());
#endif
    }

    void endpointIsTheUsersOnly()
    {
        // The socket must exist because main's instance is listening; it counts as the user's own
        // if either its folder grants no group or other read and write access, or the socket
        // grants no group or other write access.
        const QString endpoint = SingleApplication::endpointFor(QCoreApplication::applicationFilePath());
        const QFileInfo socket(endpoint);
        QVERIFY(socket.exists());
        const QFileInfo folder(socket.path());
        const bool privateFolder = !(folder.permissions() & (QFile::ReadOther | QFile::WriteOther |
                                                             QFile::ReadGroup | QFile::WriteGroup));
        const bool privateSocket = !(socket.permissions() & (QFile::WriteOther | QFile::WriteGroup));
        QVERIFY(privateFolder || privateSocket);
        // A different executable path must give a different endpoint.
        QVERIFY(endpoint != SingleApplication::endpointFor(QStringLiteral("/elsewhere/quillon")));
    }
};

int main(int argc, char **argv)
{
    // The same binary serves as client or as fallback child according to its first argument; any
    // other start runs the test cases.
    if (argc >= 3 && qstrcmp(argv[1], "--client") == 0)
        return runClient(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--fallback") == 0)
        return runFallback(argc, argv);

    // A socket file left behind by an instance that died.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // The path comes from /proc/self/exe because no application object exists yet; an empty file
    // is left at the endpoint to stand for a dead instance's socket.
    QFile stale(SingleApplication::endpointFor(self));
    stale.open(QIODevice::WriteOnly);
    stale.close();

    // Built after the leftover file is written, so the first test case sees how the constructor
    // deals with it.
    SingleApplication app(argc, argv);
    SingleApplicationTest test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleapplication.moc"
