/*
 * Keeps the report rate as an index into four rates, read from the current profile or else the
 * factory one. The mouse is sent the interval in milliseconds for that index. hertz[i] and
 * intervals[i] pair up; index 3 is 1000 Hz, sent as 1.
 */
#include "ReportRate.h"

#include "SettingsBackend.h"
#include "StoredNumber.h"

#include <array>
#include <cmath>

namespace {
const QString key = QStringLiteral("mouse/reportRate");
constexpr std::array<int, ReportRate::count> hertz{125, 250, 500, 1000};
constexpr std::array<int, ReportRate::count> intervals{8, 4, 2, 1};
}  // namespace

ReportRate::ReportRate(SettingsBackend *backend, QObject *parent) : QObject(parent), store(backend) {}

QStringList ReportRate::rates() const
{
    QStringList out;
    for (int hz : hertz)
        out << QStringLiteral("%1Hz").arg(hz);
    return out;
}

QVariantList ReportRate::milliseconds() const
{
    QVariantList out;
    for (int ms : intervals)
        out << ms;
    return out;
}

int ReportRate::rateIndex(const QVariant &value, int fallback)
{
    // Blank text gives fallback before any parsing.
    if (value.toString().trimmed().isEmpty())
        return fallback;
    const auto n = StoredNumber::of(value);
    // For example, "2" gives 2, while "2.5", "4" and "-1" give fallback.
    if (!n || *n != std::trunc(*n) || *n < 0 || *n >= count)
        return fallback;
    return int(*n);
}

void ReportRate::show(int value)
{
    // The signal is emitted only when the index actually changes.
    if (value == index)
        return;
    index = value;
    emit currentIndexChanged();
}

void ReportRate::load(bool send)
{
    // -1 marks an unusable current value, so the factory value is tried next.
    int stored = rateIndex(store->getData(key, false), -1);
    if (stored < 0)
        stored = rateIndex(store->getData(key, true), defaultIndex);
    show(stored);
    if (send)
        store->mouseSetReportRate(uchar(intervals[size_t(index)]));
}

void ReportRate::choose(int value)
{
    if (value < 0 || value >= count)
        return;
    show(value);
    store->setData(key, value);
    store->mouseSetReportRate(uchar(intervals[size_t(value)]));
}
