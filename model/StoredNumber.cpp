/*
 * Converts setting values to numbers with script-like rules: of() dispatches on the variant's
 * type, sending text through fromText() and numeric types straight to double, while every other
 * type yields nothing; toInt() builds on of(), and clamp() bounds a result into an int range.
 */
#include "StoredNumber.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace StoredNumber {

namespace {
std::optional<double> fromText(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return 0.0;  // blank text counts as 0, as in the scripts
    // The pattern admits hex letters after every prefix, so the digit check below rejects them for
    // octal and binary: "0x0c" gives 0 then 12, so 12, while "0b12" fails at the 2.
    static const QRegularExpression prefixed(QStringLiteral("^0([xXoObB])([0-9a-fA-F]+)$"));
    if (const auto m = prefixed.match(text); m.hasMatch()) {
        const QChar kind = m.captured(1).at(0).toLower();
        const int base = kind == u'x' ? 16 : kind == u'o' ? 8 : 2;
        double n = 0;
        for (const QChar c : m.capturedView(2)) {
            const int digit = c.isDigit() ? c.digitValue() : c.toLower().unicode() - 'a' + 10;
            if (digit >= base)
                return std::nullopt;
            n = n * base + digit;
        }
        return n;
    }
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(Infinity|([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?)$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // The pattern has already limited this case to an optional sign and "Infinity", so the sign
    // alone picks the result.
    if (text.endsWith(QLatin1String("Infinity")))
        return text.startsWith(u'-') ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    bool ok = false;
    const double n = text.toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}
}  // namespace

std::optional<double> of(const QVariant &value)
{
    // Bool is not in the list, so a flag, like a list or a map, counts as no number.
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return fromText(value.toString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<double> toInt(const QVariant &value, std::optional<double> fallback)
{
    // Checked before of(), which reads "" as 0, so an empty string gives fallback; " " is not
    // empty here and gives 0.
    if (value.metaType().id() == QMetaType::QString && value.toString().isEmpty())
        return fallback;
    const std::optional<double> n = of(value);
    if (!n || !std::isfinite(*n))
        return fallback;
    // Truncates toward zero: "12.7" gives 12 and "-12.7" gives -12; infinities and NaN took the
    // fallback above.
    return std::trunc(*n);
}

int clamp(double n, int lo, int hi)
{
    // NaN lands on lo; a finite value is bounded, e.g. clamp(1e20, 0, 100) gives 100.
    if (std::isnan(n))
        return lo;
    return int(std::max(double(lo), std::min(double(hi), n)));
}

}  // namespace StoredNumber
