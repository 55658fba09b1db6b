#include "MacroStream.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace MacroStream {
namespace {

// Below this many 10 ms units a delay fits the record's first byte (bit 7 marks a release, and
// 0x00 / 0x80 announce the long form, so the short form carries 1 ... 126).
constexpr qint64 shortLimit = 127;
constexpr qint64 maxRowMs = 1000000000;

bool isAction(const Row &row)
{
    return row.type != Delay;
}

bool isRelease(int type)
{
    return type == KeyUp || type == MouseUp;
}

// An action and the delay units to the next one; none for the last action.
struct Step
{
    qsizetype index;
    std::optional<qint64> units;
};

QList<Step> actionWalk(const QList<Row> &rows)
{
    const auto first = std::find_if(rows.begin(), rows.end(), isAction);
    if (first == rows.end() || first == rows.end() - 1)
        return {};
    QList<Step> walk;
    qsizetype current = first - rows.begin();
    qint64 ms = 0;
    for (qsizetype j = current + 1; j < rows.size(); ++j) {
        if (isAction(rows[j])) {
            // Whole 10 ms units, halves up: the delay editor allows any millisecond count.
            walk.append({current, (ms + 5) / 10});
            current = j;
            ms = 0;
        } else {
            ms += delayMs(rows[j].info);
        }
    }
    walk.append({current, std::nullopt});
    return walk;
}

// Unit code and value of a long delay: 20 ms steps below 100000 units, 50 ms below 300000,
// 100 ms above; the longest the 100 ms form carries (0xFFFF) is the ceiling.
std::pair<int, int> longForm(qint64 units)
{
    if (units < 100000)
        return {1, int(units / 2)};
    if (units < 300000)
        return {2, int(units / 5)};
    return {3, int(std::min<qint64>(units / 10, 0xFFFF))};
}

void appendStep(QByteArray &out, const Row &row, std::optional<qint64> units)
{
    const int release = isRelease(row.type) ? 0x80 : 0;
    const char code = char(row.code & 0xFF);
    if (!units || *units < shortLimit) {
        // The last action, and one less than 10 ms before the next, still wait one unit.
        const qint64 shortUnits = units.value_or(0);
        out.append(char(release | int(shortUnits ? shortUnits : 1)));
        out.append(code);
        return;
    }
    const auto [unit, value] = longForm(*units);
    const char record[] = {char(release), code, 0x00, char(unit), char((value >> 8) & 0xFF),
                           char(value & 0xFF)};
    out.append(record, sizeof record);
}

} // namespace

int repeatCount(const QVariant &value)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = leading.match(value.toString());
    if (!m.hasMatch() || m.captured(1).startsWith(u'-'))
        return 0;
    bool ok = false;
    const qlonglong n = m.captured(1).toLongLong(&ok);
    return ok ? int(std::min<qlonglong>(n, maxRepeat)) : maxRepeat;  // not ok: too many digits
}

qint64 delayMs(const QString &info)
{
    bool ok = false;
    const double n = info.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n) || n < 0)
        return 0;
    return qint64(std::floor(std::min(n, double(maxRowMs))));
}

int codeByte(double code)
{
    if (!std::isfinite(code))
        return 0;
    // The low eight bits of the whole part, two's complement for negative codes; fmod is exact
    // for any double, so huge values need no cast that could overflow.
    const double low = std::fmod(std::trunc(code), 256.0);
    return (int(low) + 256) % 256;
}

QByteArray encode(const QList<Row> &rows, int repeat)
{
    const int r = std::clamp(repeat, 0, maxRepeat);
    QByteArray out;
    out.append(char((r >> 8) & 0xFF));
    out.append(char(r & 0xFF));
    const QList<Step> walk = actionWalk(rows);
    if (walk.isEmpty())
        return out;
    for (const Step &step : walk)
        appendStep(out, rows[step.index], step.units);
    out.append(2, char(0x00));
    return out;
}

int length(const QList<Row> &rows)
{
    return int(encode(rows, 0).size());
}

} // namespace MacroStream
