#include "linux/CopyDataLocal.h"
#include "linux/LocalEndpoint.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
QByteArray frame(quint64 tag, const QByteArray &bytes)
{
    QByteArray out(12, '\0');
    qToLittleEndian<quint64>(tag, out.data());
    qToLittleEndian<quint32>(quint32(bytes.size()), out.data() + 8);
    return out + bytes;
}

// A plain client socket (no Qt event loop behind it); -1 when the connection failed.
int rawClient(const QString &path, bool nonBlocking = false)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", QFile::encodeName(path).constData());
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

QByteArray readReply(QLocalSocket &socket, qsizetype bytes)
{
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    // The server lives in this thread: keep its event loop turning while waiting.
    while (reply.size() < bytes && timer.elapsed() < 5000) {
        QTest::qWait(10);
        reply += socket.readAll();
    }
    return reply;
}
} // namespace

class TestCopyDataLocal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void framesArriveInOrder();
    void splitFrameAndNotConsumed();
    void oversizedFrameEndsConnection();
    void endpointPerProgramAndUser();
    void oneMessageAtATime();
    void senderLeavesWhileBoxIsOpen();
    void heldWhileNotReady();
    void pendingBytesPerConnectionAreBounded();
    void listenerOutlivesDescriptorExhaustion();
    void connectionsAreCapped();
    void endpointsNeedAPrivateFolder();

private:
    QTemporaryDir dir;
    QString endpoint;
    int count = 0;
};

void TestCopyDataLocal::init()
{
    endpoint = dir.filePath(QStringLiteral("copydata-%1").arg(++count));
}

void TestCopyDataLocal::framesArriveInOrder()
{
    CopyDataLocal channel;
    QList<QPair<quint64, QByteArray>> seen;
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &r) {
        seen.append({r.dwData, QByteArray(static_cast<const char *>(r.lpData), r.cbData)});
        return true;
    }));
    // Only the user may connect.
    QCOMPARE(QFileInfo(endpoint).permissions() & (QFile::ReadOther | QFile::WriteOther
                                                  | QFile::ReadGroup | QFile::WriteGroup),
             QFile::Permissions());

    QLocalSocket socket;
    socket.connectToServer(endpoint);
    QVERIFY(socket.waitForConnected(2000));
    // Two frames in one write, the second with an empty body, a zero byte inside the first.
    socket.write(frame(0x250F, QByteArray("a\0b", 3)) + frame(42, QByteArray()));
    socket.flush();
    QCOMPARE(readReply(socket, 2), QByteArray("11"));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].first, quint64(0x250F));
    QCOMPARE(seen[0].second, QByteArray("a\0b", 3));
    QCOMPARE(seen[1].first, quint64(42));
    QCOMPARE(seen[1].second, QByteArray());
}

void TestCopyDataLocal::splitFrameAndNotConsumed()
{
    CopyDataLocal channel;
    QByteArray got;
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &r) {
        got = QByteArray(static_cast<const char *>(r.lpData), r.cbData);
        return false;
    }));
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    QVERIFY(socket.waitForConnected(2000));
    const QByteArray whole = frame(0x250F, "hello");
    socket.write(whole.left(5));
    socket.flush();
    QTest::qWait(50);
    QCOMPARE(got, QByteArray());
    socket.write(whole.mid(5));
    socket.flush();
    QCOMPARE(readReply(socket, 1), QByteArray("0"));
    QCOMPARE(got, QByteArray("hello"));
}

void TestCopyDataLocal::oversizedFrameEndsConnection()
{
    CopyDataLocal channel;
    int calls = 0;
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &) { ++calls; return true; }));
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    QVERIFY(socket.waitForConnected(2000));
    QByteArray header(12, '\0');
    qToLittleEndian<quint64>(0x250F, header.data());
    qToLittleEndian<quint32>(CopyDataLocal::maxFrameBytes + 1, header.data() + 8);
    socket.write(header);
    socket.flush();
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(calls, 0);
}

void TestCopyDataLocal::endpointPerProgramAndUser()
{
    const QString a = CopyDataLocal::endpointFor(QStringLiteral("/opt/a/quillon"));
    QCOMPARE(CopyDataLocal::endpointFor(QStringLiteral("/opt/a/../a/quillon")), a);
    QVERIFY(CopyDataLocal::endpointFor(QStringLiteral("/opt/b/quillon")) != a);
    QVERIFY(a.endsWith(QStringLiteral("-copydata")));
}

// Each valid message may open a modal box (a nested event loop). Messages on other connections
// wait until it is answered instead of opening a box inside the box.
void TestCopyDataLocal::oneMessageAtATime()
{
    CopyDataLocal channel;
    int depth = 0, deepest = 0, handled = 0;
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &) {
        deepest = std::max(deepest, ++depth);
        QEventLoop box;
        QTimer::singleShot(5, &box, &QEventLoop::quit);
        box.exec();
        --depth;
        ++handled;
        return true;
    }));
    std::vector<int> clients;
    const QByteArray message = frame(0x250F, "hot");
    for (int i = 0; i < CopyDataLocal::maxConnections; ++i) {
        clients.push_back(rawClient(endpoint));
        QVERIFY(clients.back() >= 0);
        QCOMPARE(::write(clients.back(), message.constData(), size_t(message.size())), message.size());
    }
    QTRY_COMPARE_WITH_TIMEOUT(handled, CopyDataLocal::maxConnections, 10000);
    QCOMPARE(deepest, 1);
    for (int fd : clients) {  // every sender got its answer
        char answer = 0;
        QCOMPARE(::read(fd, &answer, 1), 1);
        QCOMPARE(answer, '1');
        ::close(fd);
    }
}

// Reads QObject::sender() of another object: the emitter of the signal being delivered to it.
struct SenderOf : QObject
{
    using QObject::sender;
};

// The sender disconnects while its message's box is open (a nested event loop); its socket is
// deleted in that loop. The message is handled from the event loop, never inside a signal of the
// socket it came on: returning from the box into the deleted socket's readyRead uses freed memory
// in Qt's own code (the program crashed there; AddressSanitizer does not see Qt's accesses, so
// the test looks for the signal instead).
void TestCopyDataLocal::senderLeavesWhileBoxIsOpen()
{
    CopyDataLocal channel;
    int client = -1;
    int handled = 0;
    QList<QObject *> emitters;
    QList<bool> socketsLeft;
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &) {
        emitters.append((channel.*&SenderOf::sender)());
        if (++handled > 1)
            return true;
        QList<QPointer<QLocalSocket>> sockets;
        for (QLocalSocket *s : channel.findChildren<QLocalSocket *>())
            sockets.append(s);
        ::close(client);
        client = -1;
        // The box stays open until the sender's socket is gone (5 s at most).
        const auto left = [&] { return std::any_of(sockets.begin(), sockets.end(), [](const auto &s) { return !s.isNull(); }); };
        QEventLoop box;
        QElapsedTimer open;
        open.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (!left() || open.elapsed() > 5000)
                box.quit();
        });
        poll.start(10);
        box.exec();
        socketsLeft.append(left());
        return true;
    }));
    client = rawClient(endpoint);
    QVERIFY(client >= 0);
    const QByteArray message = frame(0x250F, "hello");
    QCOMPARE(::write(client, message.constData(), size_t(message.size())), message.size());
    QTRY_COMPARE_WITH_TIMEOUT(socketsLeft.size(), 1, 10000);
    QCOMPARE(socketsLeft, QList<bool>{false});  // the sender's socket went while the box was open
    QTest::qWait(100);  // the box closed; the program goes on serving
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(frame(0x250F, "next"));
    socket.flush();
    QCOMPARE(readReply(socket, 1), QByteArray("1"));
    QCOMPARE(handled, 2);
    QCOMPARE(emitters, (QList<QObject *>{nullptr, nullptr}));
}

// While the program may not show a box (a transfer to the mouse runs), messages wait, unanswered,
// and are handled once the program says it may go on: the first one taken even if its sender
// has left meanwhile.
void TestCopyDataLocal::heldWhileNotReady()
{
    CopyDataLocal channel;
    bool ready = false;
    QList<QByteArray> seen;
    channel.setGate([&] { return ready; });
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &r) {
        seen.append(QByteArray(static_cast<const char *>(r.lpData), r.cbData));
        return true;
    }));
    const int gone = rawClient(endpoint);
    QVERIFY(gone >= 0);
    const QByteArray first = frame(0x250F, "sender left");
    QCOMPARE(::write(gone, first.constData(), size_t(first.size())), first.size());
    QTest::qWait(100);
    ::close(gone);
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(frame(0x250F, "later"));
    socket.flush();
    QTest::qWait(200);
    channel.resume();  // still not ready: nothing
    QTest::qWait(50);
    QCOMPARE(seen.size(), 0);
    QCOMPARE(socket.bytesAvailable(), qint64(0));
    ready = true;
    channel.resume();
    QCOMPARE(readReply(socket, 1), QByteArray("1"));
    QCOMPARE(seen, QList<QByteArray>({"sender left", "later"}));
}

// While a box is open, a connection can not make the program hold more than one frame for it:
// the sender is held back instead.
void TestCopyDataLocal::pendingBytesPerConnectionAreBounded()
{
    CopyDataLocal channel;
    qint64 accepted = 0;
    int handled = 0;
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &) {
        if (handled++ > 0)
            return true;
        // The first message's box is open: another connection streams frames meanwhile, for as
        // long as the program takes them.
        const int flood = rawClient(endpoint, true);
        const QByteArray big = frame(0x250F, QByteArray(CopyDataLocal::maxFrameBytes, 'x'));
        int idleRounds = 0;
        while (idleRounds < 50 && accepted < 64 * 1024 * 1024) {
            const qint64 at = accepted % big.size();
            const ssize_t n = ::write(flood, big.constData() + at, size_t(big.size() - at));
            if (n > 0) {
                accepted += n;
                idleRounds = 0;
            } else {
                ++idleRounds;
                QTest::qWait(2);
            }
        }
        ::close(flood);
        return true;
    }));
    const int first = rawClient(endpoint);
    const QByteArray message = frame(0x250F, "box");
    QCOMPARE(::write(first, message.constData(), size_t(message.size())), message.size());
    char answer = 0;
    QTRY_VERIFY_WITH_TIMEOUT(handled > 0, 5000);
    ::fcntl(first, F_SETFL, O_NONBLOCK);
    QByteArray answers;
    const auto readAnswer = [&] {
        if (::read(first, &answer, 1) == 1)
            answers += answer;
        return answers;
    };
    QTRY_COMPARE_WITH_TIMEOUT(readAnswer(), QByteArray("1"), 10000);
    // One frame in the program plus what the kernel buffers; far from the 64 MiB offered.
    QVERIFY2(accepted < 4 * 1024 * 1024, qPrintable(QString::number(accepted)));
    ::close(first);
}

// accept() failing for want of descriptors must not close the listener: once descriptors are
// free again, messages arrive as before.
void TestCopyDataLocal::listenerOutlivesDescriptorExhaustion()
{
    CopyDataLocal channel;
    int handled = 0;
    QVERIFY(channel.openAt(endpoint, [&](const CopyDataRecord &) { return ++handled, true; }));
    rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> clients;
    {
        // Leave a handful of descriptors, then use them up with clients the listener must accept.
        int probe = ::open("/dev/null", O_RDONLY);
        ::close(probe);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(probe + 6);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        for (int i = 0; i < 12; ++i) {
            const int fd = rawClient(endpoint, true);
            if (fd >= 0)
                clients.push_back(fd);
            QTest::qWait(5);
        }
        QTest::qWait(300);  // the listener met EMFILE and rested
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    }
    for (int fd : clients)
        ::close(fd);
    QVERIFY(QFileInfo::exists(endpoint));
    QLocalSocket socket;
    socket.connectToServer(endpoint);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(frame(0x250F, "still here"));
    socket.flush();
    QCOMPARE(readReply(socket, 1), QByteArray("1"));
    QCOMPARE(handled, 1);
}

void TestCopyDataLocal::connectionsAreCapped()
{
    CopyDataLocal channel;
    QVERIFY(channel.openAt(endpoint, [](const CopyDataRecord &) { return true; }));
    std::vector<int> clients;
    for (int i = 0; i < CopyDataLocal::maxConnections + 4; ++i)
        clients.push_back(rawClient(endpoint));
    QTest::qWait(100);
    // The ones beyond the cap were closed at once: they read end of file.
    int closed = 0;
    for (int fd : clients) {
        char c;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        if (::read(fd, &c, 1) == 0)
            ++closed;
        ::close(fd);
    }
    QCOMPARE(closed, 4);
}

// Without XDG_RUNTIME_DIR the endpoints go to a folder of the user's own in the temporary folder,
// never to the shared folder itself, and not into a folder another user made there.
void TestCopyDataLocal::endpointsNeedAPrivateFolder()
{
    const QByteArray savedXdg = qgetenv("XDG_RUNTIME_DIR"), savedTmp = qgetenv("TMPDIR");
    QTemporaryDir shared;
    QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777));
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString own = shared.filePath(QStringLiteral("quillon-%1").arg(::getuid()));

    for (const QByteArray &xdg : {QByteArray(), QFile::encodeName(shared.path())}) {
        // Unset, or a folder others may write to: not used.
        if (xdg.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", xdg);
        const QString at = CopyDataLocal::endpointFor(QStringLiteral("/opt/a/quillon"));
        QCOMPARE(QFileInfo(at).path(), own);
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }
    // Ours but opened up meanwhile: closed again.
    ::chmod(QFile::encodeName(own).constData(), 0755);
    QVERIFY(!CopyDataLocal::endpointFor(QStringLiteral("/opt/a/quillon")).isEmpty());
    QCOMPARE(QFileInfo(own).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());

    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME"), savedData = qgetenv("XDG_DATA_HOME");
    if (::getuid() == 0) {
        // Another user made it first: a private folder in the user's own cache folder instead.
        QVERIFY(::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
        const QString cache = shared.filePath(QStringLiteral("cache"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        QCOMPARE(QFileInfo(CopyDataLocal::endpointFor(QStringLiteral("/opt/a/quillon"))).path(), cache + "/quillon");
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(cache + "/quillon").constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Neither that nor a data folder can be made: no endpoint at all.
        const QString notAFolder = shared.filePath(QStringLiteral("file"));
        QFile(notAFolder).open(QIODevice::WriteOnly);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(notAFolder));
        qputenv("XDG_DATA_HOME", QFile::encodeName(notAFolder));
        QVERIFY(CopyDataLocal::endpointFor(QStringLiteral("/opt/a/quillon")).isEmpty());
        CopyDataLocal channel;
        QVERIFY(!channel.open([](const CopyDataRecord &) { return true; }));
        ::rmdir(QFile::encodeName(own).constData());
        // A symbolic link there is no folder of ours either.
        QVERIFY(QFile::link(shared.path(), own));
        QVERIFY(CopyDataLocal::endpointFor(QStringLiteral("/opt/a/quillon")).isEmpty());
    }
    for (const auto &[name, saved] : {std::pair{"XDG_CACHE_HOME", savedCache}, std::pair{"XDG_DATA_HOME", savedData}}) {
        if (saved.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
    qputenv("XDG_RUNTIME_DIR", savedXdg);
    qputenv("TMPDIR", savedTmp);
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    if (savedXdg.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
}

QTEST_GUILESS_MAIN(TestCopyDataLocal)
#include "tst_copydata_local.moc"
