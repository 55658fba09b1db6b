// The waiting D-Bus changes: the bound, a newer stage or rate replacing a waiting one, calls
// given up after the callers' time-out, calls of a client that left, and the queue emptied.
#include "DBusCallQueue.h"
#include "DBusService.h"

#include <QTest>

using Kind = DBusCallQueue::Kind;

namespace {
// A call as it arrives: for a received message service() is its sender. A message made here
// names its destination there, which stands in for the sender. The number tells calls apart.
QDBusMessage call(const QString &sender, int number)
{
    QDBusMessage m = QDBusMessage::createMethodCall(sender, QStringLiteral("/io/github/quillon"),
                                                    QStringLiteral("io.github.quillon.Mouse1"),
                                                    QStringLiteral("SetSomething"));
    m << number;
    return m;
}

int numberOf(const QDBusMessage &m)
{
    return m.arguments().value(0).toInt();
}

QList<int> numbers(const QList<DBusCallQueue::Refusal> &refused)
{
    QList<int> out;
    for (const auto &r : refused)
        out.append(numberOf(r.message));
    return out;
}

// The numbers of the waiting calls, front first (the queue is emptied on the way).
QList<int> drain(DBusCallQueue &queue)
{
    QList<int> out;
    while (!queue.empty())
        out.append(numberOf(queue.takeFront().message));
    return out;
}
} // namespace

class TstDBusCallQueue : public QObject
{
    Q_OBJECT
private slots:
    // Profile changes are not merged: the bound refuses the first call beyond it, as busy.
    void boundRefusesBeyondIt()
    {
        DBusCallQueue queue;
        for (int n = 0; n < DBusCallQueue::maxWaiting; ++n)
            QVERIFY(queue.push(Kind::Profile, n % 6, call(QStringLiteral(":1.1"), n), 0).isEmpty());
        const auto refused = queue.push(Kind::Profile, 1, call(QStringLiteral(":1.1"), 99), 0);
        QCOMPARE(numbers(refused), QList<int>{99});
        QCOMPARE(refused[0].errorName, QLatin1String(DBusService::errorBusy));
        QCOMPARE(queue.size(), DBusCallQueue::maxWaiting);
        QCOMPARE(drain(queue).first(), 0);  // the first to come is the first to run
    }

    // A newer stage (rate) takes the waiting one's place at the end of the line; the waiting
    // one is refused as replaced. Other kinds and the other setting are left alone.
    void newerSettingReplacesWaitingOne_data()
    {
        QTest::addColumn<QList<int>>("kinds");     // of calls 0, 1, 2 ... in order
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QList<int>>("waiting");
        const int profile = int(Kind::Profile), dpi = int(Kind::DpiStage), rate = int(Kind::ReportRate);
        QTest::newRow("stage after stage") << QList<int>{dpi, dpi} << QList<int>{0} << QList<int>{1};
        QTest::newRow("rate after rate") << QList<int>{rate, rate} << QList<int>{0} << QList<int>{1};
        QTest::newRow("stage moves behind a profile change")
            << QList<int>{dpi, profile, dpi} << QList<int>{0} << QList<int>{1, 2};
        QTest::newRow("stage and rate kept apart")
            << QList<int>{dpi, rate, dpi, rate} << QList<int>{0, 1} << QList<int>{2, 3};
        QTest::newRow("profile changes all kept") << QList<int>{profile, profile} << QList<int>{} << QList<int>{0, 1};
    }
    void newerSettingReplacesWaitingOne()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(QList<int>, refused);
        QFETCH(QList<int>, waiting);
        DBusCallQueue queue;
        QList<int> seen;
        for (int n = 0; n < kinds.size(); ++n) {
            const auto r = queue.push(Kind(kinds[n]), 1, call(QStringLiteral(":1.%1").arg(n), n), 0);
            for (const auto &one : r) {
                QCOMPARE(one.errorName, QLatin1String(DBusService::errorBusy));
                QVERIFY(one.text.contains(QLatin1String("replaced")));
            }
            seen += numbers(r);
        }
        QCOMPARE(seen, refused);
        QCOMPARE(drain(queue), waiting);
    }

    // A full queue still takes a newer stage: it replaces the waiting one.
    void fullQueueTakesAReplacement()
    {
        DBusCallQueue queue;
        queue.push(Kind::DpiStage, 2, call(QStringLiteral(":1.1"), 0), 0);
        for (int n = 1; n < DBusCallQueue::maxWaiting; ++n)
            queue.push(Kind::Profile, 1, call(QStringLiteral(":1.1"), n), 0);
        QCOMPARE(numbers(queue.push(Kind::DpiStage, 3, call(QStringLiteral(":1.1"), 50), 0)), QList<int>{0});
        QCOMPARE(queue.size(), DBusCallQueue::maxWaiting);
        QCOMPARE(drain(queue).last(), 50);
    }

    // A stage call waits while newer ones keep replacing it (a burst), but not beyond the
    // cap; a lone one, and a profile change, run at once.
    void burstOfSettingsWaitsForAPause()
    {
        DBusCallQueue queue;
        queue.push(Kind::DpiStage, 1, call(QStringLiteral(":1.1"), 0), 1000);
        QCOMPARE(queue.waitBeforeFront(1000), 0);
        queue.push(Kind::DpiStage, 2, call(QStringLiteral(":1.1"), 1), 1010);
        QCOMPARE(queue.waitBeforeFront(1010), DBusCallQueue::settleMs);
        QCOMPARE(queue.waitBeforeFront(1010 + DBusCallQueue::settleMs), 0);
        // Replaced every 10 ms: runs maxSettleMs after the burst's first call.
        for (qint64 t = 1020; t < 1000 + DBusCallQueue::maxSettleMs; t += 10) {
            queue.push(Kind::DpiStage, 1, call(QStringLiteral(":1.1"), int(t)), t);
            QVERIFY(queue.waitBeforeFront(t) > 0);
        }
        QCOMPARE(queue.waitBeforeFront(1000 + DBusCallQueue::maxSettleMs), 0);
        queue.takeFront();
        queue.push(Kind::Profile, 1, call(QStringLiteral(":1.1"), 7), 1300);
        QCOMPARE(queue.waitBeforeFront(1300), 0);
    }

    // A call that waited the callers' time-out is given up (busy); younger ones wait on.
    void oldCallsExpire()
    {
        DBusCallQueue queue;
        queue.push(Kind::Profile, 1, call(QStringLiteral(":1.1"), 0), 1000);
        queue.push(Kind::Profile, 2, call(QStringLiteral(":1.1"), 1), 11000);
        QVERIFY(queue.expire(1000 + DBusCallQueue::expiryMs - 1).isEmpty());
        const auto first = queue.expire(1000 + DBusCallQueue::expiryMs);
        QCOMPARE(numbers(first), QList<int>{0});
        QCOMPARE(first[0].errorName, QLatin1String(DBusService::errorBusy));
        QCOMPARE(queue.size(), 1);
        QCOMPARE(numbers(queue.expire(11000 + DBusCallQueue::expiryMs)), QList<int>{1});
        QVERIFY(queue.empty());
    }

    // A client that left takes its calls along, and only its own; the senders list follows.
    void leavingClientTakesItsCalls()
    {
        DBusCallQueue queue;
        queue.push(Kind::Profile, 1, call(QStringLiteral(":1.7"), 0), 0);
        queue.push(Kind::Profile, 2, call(QStringLiteral(":1.8"), 1), 0);
        queue.push(Kind::DpiStage, 3, call(QStringLiteral(":1.7"), 2), 0);
        QCOMPARE(queue.senders(), (QStringList{QStringLiteral(":1.7"), QStringLiteral(":1.8")}));
        QCOMPARE(queue.dropSender(QStringLiteral(":1.7")), 2);
        QVERIFY(!queue.hasSender(QStringLiteral(":1.7")));
        QCOMPARE(queue.dropSender(QStringLiteral(":1.9")), 0);
        QCOMPARE(drain(queue), QList<int>{1});
    }

    // On quit every waiting call gets the error it is given.
    void clearAnswersEveryCall()
    {
        DBusCallQueue queue;
        queue.push(Kind::Profile, 1, call(QStringLiteral(":1.1"), 0), 0);
        queue.push(Kind::ReportRate, 500, call(QStringLiteral(":1.2"), 1), 0);
        const auto refused = queue.clear(QStringLiteral("x.Error"), QStringLiteral("quitting"));
        QCOMPARE(numbers(refused), (QList<int>{0, 1}));
        QCOMPARE(refused[1].errorName, QStringLiteral("x.Error"));
        QVERIFY(queue.empty());
    }
};

QTEST_GUILESS_MAIN(TstDBusCallQueue)
#include "tst_dbus_call_queue.moc"
