/*
 * Turns a stored macro file into the byte image of a mouse macro slot and hands that image to the
 * controller for a given slot. image() reads the file's lines through the backend and keeps each
 * row whose first character is one of the five type digits. It turns delay rows into whole
 * milliseconds and other rows into key codes, using the names given by setKeyNames(). It takes the
 * repeat count from the last line and lets MacroStream::encode build the bytes. Until
 * setKeyNames() has been called, every key row encodes with code 0. send() is image() passed on to
 * mouseSendMacroData.
 */
#include "MacroLibrary.h"

#include "ButtonActions.h"
#include "MacroStream.h"
#include "SettingsBackend.h"

#include <QJSValue>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
// A number as a script reads text: decimal with fraction and exponent, 0x/0o/0b integers,
// Infinity; anything else is no number (NaN).
double scriptNumber(const QString &text)
{
    // Empty or blank text reads as 0 rather than NaN.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    // Accepts "5", "5.", ".5" and exponents; for example " 2.5e2 " gives 250.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (decimal.match(t).hasMatch())
        return t.toDouble();
    if (t == QLatin1String("Infinity") || t == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (t == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    // The pattern lets a–f through for every base, so each digit is checked against the base
    // below. For example, "0x1F" gives 1*16+15 = 31, while "0b102" is NaN because 2 >= 2.
    static const QRegularExpression radix(QStringLiteral("^0([xXoObB])([0-9a-fA-F]+)$"));
    const QRegularExpressionMatch m = radix.match(t);
    if (m.hasMatch()) {
        const QChar kind = m.captured(1).at(0).toLower();
        const int base = kind == QLatin1Char('x') ? 16 : kind == QLatin1Char('o') ? 8 : 2;
        double n = 0;
        for (const QChar c : m.captured(2)) {
            // Letters map a→10 … f→15, either case.
            const int digit = c.isDigit() ? c.digitValue() : c.toLower().unicode() - 'a' + 10;
            if (digit >= base)
                return std::nan("");
            n = n * base + digit;
        }
        return n;
    }
    return std::nan("");
}
}  // namespace

MacroLibrary::MacroLibrary(SettingsBackend *backend, QObject *parent) : QObject(parent), store(backend) {}

void MacroLibrary::setKeyNames(const QVariant &names)
{
    // A script array arrives wrapped in a QJSValue; unwrapping it lets the list check below see
    // the real type.
    const QVariant plain = names.metaType() == QMetaType::fromType<QJSValue>() ? names.value<QJSValue>().toVariant() : names;
    const int id = plain.metaType().id();
    keyNames.clear();
    // Anything but a list leaves keyNames empty, so every key name then resolves to 0.
    if (id != QMetaType::QVariantList && id != QMetaType::QStringList)
        return;
    for (const QVariant &n : plain.toList())
        keyNames << (n.isNull() ? QString() : n.toString());
}

int MacroLibrary::keyCode(const QString &name) const
{
    const std::vector<int> &codes = ButtonActions::keyCodes();
    // Only the shorter list's length is searched; with duplicate names, the first one wins.
    const int n = std::min(int(keyNames.size()), int(codes.size()));
    for (int i = 0; i < n; ++i)
        if (keyNames[i] == name)
            return codes[size_t(i)];
    return 0;
}

qint64 MacroLibrary::delayMs(const QString &info)
{
    const double n = scriptNumber(info);
    // NaN, ±Infinity and negative values give 0. For example, "12.9" gives 12, "1e12" is capped at
    // 1000000000, and "-5" gives 0.
    if (info.trimmed().isEmpty() || !std::isfinite(n) || n < 0)
        return 0;
    return qint64(std::min(std::floor(n), 1e9));
}

int MacroLibrary::storedRepeat(const QString &line)
{
    // Only the leading digits count: "3 times" gives 3, "-2" gives 0 and "x" gives 1. Digits too
    // long for toLongLong also yield maxRepeat.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const QRegularExpressionMatch m = leading.match(line);
    if (!m.hasMatch())
        return 1;
    if (m.captured(1) == QLatin1String("-"))
        return 0;
    bool ok = false;
    const qlonglong n = m.captured(2).toLongLong(&ok);
    return (!ok || n > MacroStream::maxRepeat) ? MacroStream::maxRepeat : int(n);
}

QVariantList MacroLibrary::image(const QString &name, int repeatCount) const
{
    const QStringList stored = store->loadMacroIni(name);
    QList<MacroStream::Row> rows;
    int repeat = 0;
    if (!stored.isEmpty()) {
        // A file is its rows ("<type>,<info>"), then its repeat count; rows of no known type drop.
        for (qsizetype i = 0; i + 1 < stored.size(); ++i) {
            const QString &s = stored[i];
            // For example, "2,Enter" is type 2 with info "Enter", since info starts at the third
            // character.
            const int type = s.isEmpty() ? -1 : int(QStringLiteral("01234").indexOf(s.at(0)));
            if (type < 0)
                continue;
            MacroStream::Row row;
            row.type = type;
            row.info = s.mid(2);
            if (type == MacroStream::Delay)
                row.info = QString::number(delayMs(row.info));
            else
                row.code = keyCode(row.info);
            rows.append(row);
        }
        // With an empty file there are no rows and the repeat stays 0 unless a count is passed in.
        repeat = storedRepeat(stored.last());
    }
    // A negative repeatCount keeps the stored count; larger counts are capped at maxRepeat.
    if (repeatCount >= 0)
        repeat = std::min(repeatCount, int(MacroStream::maxRepeat));
    const QByteArray bytes = MacroStream::encode(rows, repeat);
    QVariantList out;
    out.reserve(bytes.size());
    // Each byte goes out as an unsigned 0 … 255 int, so scripts never see negative values.
    for (const char b : bytes)
        out.append(int(uchar(b)));
    return out;
}

QVariant MacroLibrary::send(int slot, const QString &name, int repeat)
{
    return store->mouseSendMacroData(image(name, repeat), slot);
}
