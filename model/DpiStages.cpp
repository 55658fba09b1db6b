/*
 * Holds the DPI stages of the current profile and the rules that turn knob positions into DPI
 * values and back. load() reads counts, range and sensor (readCounts), then the eight values
 * (loadValues), clears the unsaved flag and, when asked and no more than eight stages are offered,
 * sends through save(). Edits made through setStageCount, setStagePosition and defaults mark
 * unsaved only when differsFromProfile() finds the model unlike what is stored, so an edit back to
 * the stored values clears the flag. Loaded values keep their own DPI rounded to the step; a knob
 * the user places takes its position's DPI.
 */
#include "DpiStages.h"

#include "DeviceSession.h"
#include "SettingsBackend.h"
#include "StoredNumber.h"

#include <cmath>
#include <limits>

namespace {
const QString keyValues = QStringLiteral("mouse/dpiValueArray");
const QString keyActive = QStringLiteral("mouse/currentDpiCount");
const QString keyOffered = QStringLiteral("mouse/dpiCount");
// 158 knob steps between positions 3 and 161, mapped linearly onto minDPI ... maxDPI.
constexpr int steps = DpiStages::maxPosition - DpiStages::minPosition;
constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// Whether a list read from the profile holds exactly these numbers, item for item: what storing
// them would leave as it is.
bool sameNumbers(const QVariantList &stored, const QVariantList &values)
{
    if (stored.size() != values.size())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double want = values[i].toDouble();
        const auto whole = StoredNumber::toInt(stored[i]);
        const auto exact = StoredNumber::of(stored[i]);
        // Both readings of each item must succeed and equal the wanted number; a size mismatch or
        // any failed reading counts as different.
        if (!whole || !exact || *whole != want || *exact != want)
            return false;
    }
    return true;
}
}  // namespace

DpiStages::Range DpiStages::rangeOf(const QVariant &minDPI, const QVariant &maxDPI, const QVariant &dpiBase)
{
    double lo = *StoredNumber::toInt(minDPI, factoryRange.minDPI);
    double hi = *StoredNumber::toInt(maxDPI, factoryRange.maxDPI);
    // An empty or reversed range would divide by zero; one beyond an int is no sensor's.
    if (lo < 0 || hi <= lo || hi > intMax) {
        lo = factoryRange.minDPI;
        hi = factoryRange.maxDPI;
    }
    double base = *StoredNumber::toInt(dpiBase, factoryRange.dpiBase);
    // Example: a stored step of 0 becomes 50.
    if (base <= 0 || base > intMax)
        base = factoryRange.dpiBase;  // a step that is not positive never moves
    return {int(lo), int(hi), int(base)};
}

int DpiStages::posToDpi(int pos, const Range &r)
{
    // Example with the factory range: pos 82 gives 79 × 5800 / 158 + 200 = 3100, already on a 50
    // step; pos 4 gives about 236.7, rounded down to 200.
    const double v = double(pos - minPosition) * (double(r.maxDPI) - r.minDPI) / steps + r.minDPI;
    return StoredNumber::clamp(std::floor(v / r.dpiBase) * r.dpiBase, intMin, intMax);
}

int DpiStages::dpiToPos(double value, const Range &r)
{
    // Example with the factory range: 500 gives floor(158 × 300 / 5800) = 8, plus 3 + 1 = 12, and
    // posToDpi(12) is about 530.4, rounded down to 500 again; 6000 gives 162, clamped to 161.
    const double pos = std::floor(steps * (value - r.minDPI) / (double(r.maxDPI) - r.minDPI)) + minPosition + 1;
    return StoredNumber::clamp(pos, minPosition, maxPosition);
}

int DpiStages::loadedDpi(double value, const Range &r)
{
    // Unlike posToDpi the result is also clamped to the range: 1234 becomes 1200, 100 becomes 200.
    return StoredNumber::clamp(std::floor(value / r.dpiBase) * r.dpiBase, r.minDPI, r.maxDPI);
}

std::array<double, DpiStages::stages> DpiStages::stageValues(const QVariantList &stored)
{
    std::array<double, stages> out{};
    for (int i = 0; i < stages; ++i) {
        // A shorter list leaves the remaining stages at their factory values; extra items are
        // ignored.
        const QVariant raw = i < stored.size() ? stored[i] : QVariant();
        out[size_t(i)] = std::max(0.0, *StoredNumber::toInt(raw, factoryValues[size_t(i)]));
    }
    return out;
}

DpiStages::DpiStages(SettingsBackend *backend, DeviceSession *session, QObject *parent)
    : QObject(parent), store(backend), session(session)
{
    // Knobs start at minPosition while dpi holds the factory values; the two agree only after a
    // load.
    knob.fill(minPosition);
}

QVariantList DpiStages::values() const
{
    QVariantList out;
    for (int v : dpi)
        out << v;
    return out;
}

QVariantList DpiStages::positions() const
{
    QVariantList out;
    for (int p : knob)
        out << p;
    return out;
}

void DpiStages::readCounts()
{
    // offered is at least 1 and may exceed eight; active stays within 1 ... min(offered, 8).
    // Example: 12 offered with 10 stored active gives 8 active.
    const int newOffered = StoredNumber::clamp(
        std::max(1.0, *StoredNumber::toInt(store->getData(keyOffered, false), factoryCount)), 1, intMax);
    const int newActive = StoredNumber::clamp(*StoredNumber::toInt(store->getData(keyActive, false), factoryCount),
                                              1, std::min(newOffered, stages));
    const Range newRange = rangeOf(store->getGlobalData(QStringLiteral("mouse/minDPI")),
                                   store->getGlobalData(QStringLiteral("mouse/maxDPI")),
                                   store->getGlobalData(QStringLiteral("mouse/dpiBase")));
    const QVariant sensorValue = store->getGlobalData(QStringLiteral("mouse/sensorType"));
    const QString newSensor = sensorValue.toString().isEmpty() ? factorySensor : sensorValue.toString();

    // The sensor shares rangeChanged with the range properties, so a new sensor alone emits it
    // too.
    const bool rangeMoved = newRange.minDPI != range.minDPI || newRange.maxDPI != range.maxDPI
                            || newRange.dpiBase != range.dpiBase || newSensor != sensor;
    // Assigned before the signals, so listeners and the following loadValues() see the new range.
    range = newRange;
    sensor = newSensor;
    if (rangeMoved)
        emit rangeChanged();
    if (newOffered != offered) {
        offered = newOffered;
        emit dpiCountChanged();
    }
    if (newActive != active) {
        active = newActive;
        emit currentDpiCountChanged();
    }
}

void DpiStages::loadValues(const QVariantList &stored)
{
    const auto raw = stageValues(stored);
    // A profile offering more stages than there are knobs leaves them as they are.
    if (offered > stages)
        return;
    // Snapshots, so positionsChanged and valuesChanged fire only when something differs.
    const QVariantList oldValues = values();
    const QVariantList oldPositions = positions();
    for (size_t i = 0; i < raw.size(); ++i) {
        // Both from the raw value: the knob from dpiToPos, the value from loadedDpi, so an
        // untouched stage keeps its stored DPI.
        knob[i] = dpiToPos(raw[i], range);
        dpi[i] = loadedDpi(raw[i], range);
    }
    if (positions() != oldPositions)
        emit positionsChanged();
    if (values() != oldValues)
        emit valuesChanged();
}

void DpiStages::load(bool send)
{
    readCounts();
    loadValues(store->getDataList(keyValues, false));
    setNeedsSave(false);
    // Nothing is sent when more than eight are offered, since loadValues() then left the stages as
    // they were.
    if (send && offered <= stages)
        save(true);
}

void DpiStages::save(bool send)
{
    const QVariantList list = values();
    store->setDataList(keyValues, list);
    store->setData(keyActive, active);
    if (send) {
        // Sent after the values are stored; keepStageActive() follows so the mouse is not left on
        // a stage beyond the new count.
        store->mouseSetDpi(active, sensor, list);
        keepStageActive();
    }
    setNeedsSave(false);
}

void DpiStages::revert()
{
    load(false);
}

void DpiStages::defaults()
{
    // Passes true where load() passes false; the counts are not reread.
    loadValues(store->getDataList(keyValues, true));
    setNeedsSave(differsFromProfile());
}

void DpiStages::setStageCount(int count)
{
    // Example: with 3 offered, a count of 5 gives 3 and a count of 0 gives 1.
    const int n = std::clamp(count, 1, std::min(offered, stages));
    if (n != active) {
        active = n;
        emit currentDpiCountChanged();
    }
    setNeedsSave(differsFromProfile());
}

void DpiStages::place(int stage, int pos)
{
    const size_t i = size_t(stage);
    const int p = std::clamp(pos, minPosition, maxPosition);
    // A placed knob takes its position's DPI, not loadedDpi's.
    const int v = posToDpi(p, range);
    if (knob[i] != p) {
        knob[i] = p;
        emit positionsChanged();
    }
    if (dpi[i] != v) {
        dpi[i] = v;
        emit valuesChanged();
    }
}

void DpiStages::dragStage(int stage, int pos)
{
    // Leaves needsSave alone while dragging; setStagePosition() judges it on release.
    if (stage >= 0 && stage < stages)
        place(stage, pos);
}

void DpiStages::setStagePosition(int stage, int pos)
{
    if (stage < 0 || stage >= stages)
        return;
    place(stage, pos);
    setNeedsSave(differsFromProfile());
}

void DpiStages::keepStageActive()
{
    // The session's stage is 1-based. Example: the mouse on stage 6 with 4 active gives 5 ≥ 4, so
    // mouse and session go to stage 4; stage 4 gives 3 < 4 and sends nothing, and an unknown stage
    // 0 never sends.
    if (!session || std::max(0, session->dpiStage() - 1) < active)
        return;
    store->mouseSetCurrentDPI(uchar(active));
    session->setDpiStage(active);
}

// Unsaved means different from the current profile: an edit back to the stored values, or one
// that changes nothing, leaves nothing to save.
bool DpiStages::differsFromProfile() const
{
    if (!sameNumbers(store->getDataList(keyValues, false), values()))
        return true;
    const auto stored = StoredNumber::toInt(store->getData(keyActive, false));
    // A stored count that is missing or not a whole number counts as different.
    return !stored || *stored != active;
}

void DpiStages::setNeedsSave(bool value)
{
    if (value == unsaved)
        return;
    unsaved = value;
    emit needsSaveChanged();
}
