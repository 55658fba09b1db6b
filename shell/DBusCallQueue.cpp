/*
 * Holds the waiting D-Bus calls that set the profile, the DPI stage or the report rate, and
 * decides which of them run, wait or get refused. push merges stage and rate calls so that only
 * the newest of each kind waits, and caps the line at maxWaiting. expire, clear and dropSender
 * take calls out; push, expire and clear return every call they refuse as a Refusal for the caller
 * to answer. takeFront hands over the oldest call, and waitBeforeFront says how long a stage or
 * rate call at the front should still settle, based on lastReplaced and firstArrived.
 */
#include "DBusCallQueue.h"

#include "DBusService.h"

#include <algorithm>

QString DBusCallQueue::methodName(Kind kind)
{
    switch (kind) {
    case Kind::Profile:
        return QStringLiteral("SetActiveProfile");
    case Kind::DpiStage:
        return QStringLiteral("SetDpiStage");
    case Kind::ReportRate:
        return QStringLiteral("SetReportRate");
    }
    // Reached only for a value outside the enum.
    return {};
}

QList<DBusCallQueue::Refusal> DBusCallQueue::push(Kind kind, int value, const QDBusMessage &message, qint64 now)
{
    QList<Refusal> refused;
    qint64 first = now;
    // A stage or a rate is a setting: only the newest asked for counts. The newer call goes to
    // the end of the line, so it still comes after the calls that arrived before it.
    if (kind == Kind::DpiStage || kind == Kind::ReportRate) {
        // Since push removes the earlier call of the same kind each time, at most one stage call
        // and one rate call are ever waiting.
        const auto old = std::find_if(calls.begin(), calls.end(), [&](const Call &c) { return c.kind == kind; });
        if (old != calls.end()) {
            refused.append({old->message, QLatin1String(DBusService::errorBusy),
                            QStringLiteral("replaced by a newer %1 call before it ran").arg(methodName(kind))});
            // The replacement inherits the oldest arrival time, so a stream of replacements cannot
            // push back the maxSettleMs limit.
            first = old->firstArrived;
            // lastReplaced is indexed by the integer value of the kind.
            lastReplaced[int(kind)] = now;
            calls.erase(old);
        }
    }
    // The limit is checked after the replaced call is removed, so a replacement frees its own
    // slot.
    if (calls.size() >= size_t(maxWaiting)) {
        refused.append({message, QLatin1String(DBusService::errorBusy),
                        QStringLiteral("%1 changes are waiting already; try again later").arg(maxWaiting)});
        return refused;
    }
    calls.push_back({kind, value, message, now, first});
    return refused;
}

QList<DBusCallQueue::Refusal> DBusCallQueue::expire(qint64 now)
{
    QList<Refusal> refused;
    for (auto it = calls.begin(); it != calls.end();) {
        // Expiry counts from the call's own arrival, not from firstArrived, so a replacement
        // starts a fresh expiryMs.
        if (now - it->arrived >= expiryMs) {
            refused.append({it->message, QLatin1String(DBusService::errorBusy),
                            QStringLiteral("not run: it waited %1 s for its turn").arg(expiryMs / 1000)});
            it = calls.erase(it);
        } else {
            ++it;
        }
    }
    return refused;
}

int DBusCallQueue::dropSender(const QString &sender)
{
    const auto before = calls.size();
    // Calls from a sender that has left are dropped without a Refusal; only the number dropped is
    // returned.
    std::erase_if(calls, [&](const Call &c) { return c.message.service() == sender; });
    return int(before - calls.size());
}

QList<DBusCallQueue::Refusal> DBusCallQueue::clear(const QString &errorName, const QString &text)
{
    QList<Refusal> refused;
    for (const Call &call : calls)
        refused.append({call.message, errorName, text});
    calls.clear();
    return refused;
}

DBusCallQueue::Call DBusCallQueue::takeFront()
{
    // calls must not be empty: front() on an empty container is undefined.
    Call call = std::move(calls.front());
    calls.pop_front();
    return call;
}

qint64 DBusCallQueue::waitBeforeFront(qint64 now) const
{
    // Profile calls never wait. A stage or rate call waits until settleMs after the last
    // replacement of its kind, but no later than maxSettleMs after the first of its replaced calls
    // arrived.
    if (calls.empty() || calls.front().kind == Kind::Profile)
        return 0;
    const Call &call = calls.front();
    const qint64 ready = std::min(lastReplaced[int(call.kind)] + settleMs, call.firstArrived + maxSettleMs);
    // A wait that has already passed clamps to 0, meaning the front may run now.
    return std::max<qint64>(0, ready - now);
}

QStringList DBusCallQueue::senders() const
{
    QStringList names;
    for (const Call &call : calls) {
        // Duplicates are skipped, so each sender appears once, in the order of its first waiting
        // call.
        if (!names.contains(call.message.service()))
            names.append(call.message.service());
    }
    return names;
}

bool DBusCallQueue::hasSender(const QString &sender) const
{
    return std::any_of(calls.begin(), calls.end(), [&](const Call &c) { return c.message.service() == sender; });
}
