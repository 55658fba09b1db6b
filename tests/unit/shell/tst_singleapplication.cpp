// One instance per executable and user. The test binary is itself the program: started with
// --client it acts as a later instance and reports through its exit status.
#include "SingleApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
enum ClientStatus { Delivered = 10, NotDelivered = 11, NoOtherInstance = 12 };

int runClient(int argc, char **argv)
{
    SingleApplication app(argc, argv);
    if (!app.isRunning())
        return NoOtherInstance;
    return app.sendMessage(QString::fromUtf8(argv[2]), 5000) ? Delivered : NotDelivered;
}
}

class SingleApplicationTest : public QObject
{
    Q_OBJECT
    SingleApplication &app;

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
    void firstInstanceListensDespiteALeftOverSocketFile()
    {
        QVERIFY(!app.isRunning());
    }

    void laterInstanceHandsItsMessageOver()
    {
        QSignalSpy received(&app, &SingleApplication::messageReceived);
        const QString text = QStringLiteral("wake up, ünïcode");
        QCOMPARE(startClient(QCoreApplication::applicationFilePath(), text), int(Delivered));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), text);

        QCOMPARE(startClient(QCoreApplication::applicationFilePath(), QString()), int(Delivered));
        QTRY_COMPARE(received.count(), 2);
        QCOMPARE(received.at(1).at(0).toString(), QString());
    }

    void copyInAnotherFolderIsItsOwnInstance()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(startClient(copy, QStringLiteral("x")), int(NoOtherInstance));
    }

    void endpointIsTheUsersOnly()
    {
        const QString endpoint = SingleApplication::endpointFor(QCoreApplication::applicationFilePath());
        const QFileInfo socket(endpoint);
        QVERIFY(socket.exists());
        const QFileInfo folder(socket.path());
        const bool privateFolder = !(folder.permissions() & (QFile::ReadOther | QFile::WriteOther |
                                                             QFile::ReadGroup | QFile::WriteGroup));
        const bool privateSocket = !(socket.permissions() & (QFile::WriteOther | QFile::WriteGroup));
        QVERIFY(privateFolder || privateSocket);
        QVERIFY(endpoint != SingleApplication::endpointFor(QStringLiteral("/elsewhere/quillon")));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--client") == 0)
        return runClient(argc, argv);

    // A socket file left behind by an instance that died.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QFile stale(SingleApplication::endpointFor(self));
    stale.open(QIODevice::WriteOnly);
    stale.close();

    SingleApplication app(argc, argv);
    SingleApplicationTest test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleapplication.moc"
