#pragma once
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

// The changes scripts asked for over D-Bus that wait for their turn, with the rules that keep
// a flood of them from holding the mouse (and the window) for minutes: at most `maxWaiting`
// wait; a call that has waited longer than a caller waits for its answer is given up; the calls
// of a client that left the bus go; a newer DPI-stage or report-rate call takes the place of a
// waiting one of the same kind, which is refused as replaced, and while such calls keep
// replacing each other (a burst from a script) the newest waits for the burst to pause, so a
// burst costs the mouse a few commands, not one per turn of the event loop. Plain bookkeeping:
// the service sends the answers and runs the calls; times are milliseconds of a monotonic clock.
class DBusCallQueue
{
public:
    // More waiting calls are refused as busy at once.
    static constexpr int maxWaiting = 32;
    // A call that has waited this long is given up: the usual time-out of D-Bus clients (libdbus,
    // GDBus, Qt and sd-bus all wait 25 s), so its caller has mostly stopped listening.
    static constexpr qint64 expiryMs = 25000;
    // A stage or rate call runs once no newer one has replaced it for settleMs, and at the
    // latest maxSettleMs after the first call it replaced arrived.
    static constexpr qint64 settleMs = 30;
    static constexpr qint64 maxSettleMs = 250;

    enum class Kind { Profile, DpiStage, ReportRate };
    struct Call {
        Kind kind;
        int value;
        QDBusMessage message;
        qint64 arrived;
        qint64 firstArrived = 0;  // of the first call this one replaced (else its own arrival)
    };
    // A call that leaves the queue without running, and the error it is answered with.
    struct Refusal {
        QDBusMessage message;
        QString errorName;
        QString text;
    };

    // Queues a call; returns the calls refused by it (this one when the queue is full, or the
    // waiting call it replaces).
    QList<Refusal> push(Kind kind, int value, const QDBusMessage &message, qint64 now);
    // The calls that have waited longer than expiryMs, taken out.
    QList<Refusal> expire(qint64 now);
    // Takes out every call of this bus client (it has left the bus: nobody to answer); their number.
    int dropSender(const QString &sender);
    // Takes out every call, each refused with this error.
    QList<Refusal> clear(const QString &errorName, const QString &text);

    bool empty() const { return calls.empty(); }
    int size() const { return int(calls.size()); }
    const Call &front() const { return calls.front(); }
    Call takeFront();
    // How long the front call should wait before it runs (0: now).
    qint64 waitBeforeFront(qint64 now) const;
    // The clients with waiting calls.
    QStringList senders() const;
    bool hasSender(const QString &sender) const;

    static QString methodName(Kind kind);

private:
    std::deque<Call> calls;
    qint64 lastReplaced[3] = {-settleMs, -settleMs, -settleMs};  // by kind
};
