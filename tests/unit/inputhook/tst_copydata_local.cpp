#include "linux/CopyDataLocal.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
QByteArray frame(quint64 tag, const QByteArray &bytes)
{
    QByteArray out(12, '\0');
    qToLittleEndian<quint64>(tag, out.data());
    qToLittleEndian<quint32>(quint32(bytes.size()), out.data() + 8);
    return out + bytes;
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

QTEST_GUILESS_MAIN(TestCopyDataLocal)
#include "tst_copydata_local.moc"
