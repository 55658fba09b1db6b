/*
 * Reads the profile's pointer speed, double-click speed and wheel lines, and writes every change
 * back to the profile and to the desktop at once. Each value falls back on its own to the factory
 * profile and then to a built-in value. read() fills the fields and signals; save() stores all
 * three keys and applies only the one that changed, turning slider positions into speeds 0 … 10
 * through the thresholds. A stored line count above 100 means one screen per notch and is written
 * as 1000, while the field keeps its own count.
 */
#include "ProfilePointer.h"

#include "SettingsBackend.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcPointer, "quillon.ui", QtInfoMsg)

namespace {
const QString speedKey = QStringLiteral("mouse/mouseRate");
const QString doubleKey = QStringLiteral("mouse/doubleRate");
const QString linesKey = QStringLiteral("mouse/scrollRate");
// Used when neither the profile nor the factory profile holds a usable value.
constexpr int builtInPosition = 170;
constexpr int builtInLines = 3;
// Speed i is the first whose threshold the position is below.
constexpr std::array<int, 11> thresholds{4, 37, 70, 104, 138, 172, 205, 239, 272, 305, 338};

// A stored number: plain decimal text (or a number), rounded half up; nothing for anything else
// (lists, flags, hex, exponents are what a hand-edited file may hold, and none was ever taken).
std::optional<double> number(const QVariant &value)
{
    // Numeric variants round half up: 2.5 gives 3 and -2.5 gives -2. Values that are not finite,
    // or whose magnitude reaches 1e21, are refused.
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int
        || type == QMetaType::UInt || type == QMetaType::LongLong || type == QMetaType::ULongLong) {
        const double n = value.toDouble();
        if (!std::isfinite(n) || std::abs(n) >= 1e21)
            return std::nullopt;
        return std::floor(n + 0.5);
    }
    if (type != QMetaType::QString && type != QMetaType::QByteArray)
        return std::nullopt;
    // Only plain digits with an optional fraction pass: "12.5" gives 13, while "1e2", "0x10" and
    // blank text give nothing.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    const QString text = value.toString().trimmed();
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    return std::floor(text.toDouble() + 0.5);
}

std::optional<double> position(const QVariant &value)
{
    const auto n = number(value);
    if (!n)
        return std::nullopt;
    // For example, "500" gives 337 and "-4" gives 3.
    return std::clamp(*n, double(ProfilePointer::minPosition), double(ProfilePointer::maxPosition));
}

std::optional<double> scrollRate(const QVariant &value)
{
    const auto n = number(value);
    if (!n)
        return std::nullopt;
    // For example, "0" gives 1, "100" stays 100 and "250" gives 1000 (one screen).
    return *n > 100 ? double(ProfilePointer::screenLines) : std::max(1.0, *n);
}

template <typename Parse>
int readValue(SettingsBackend *store, const QString &key, bool isRecovery, Parse parse, int builtIn)
{
    // The current profile is tried first, then the factory one. When isRecovery is already true,
    // the factory value is read only once.
    auto v = parse(store->getData(key, isRecovery));
    if (!v && !isRecovery)
        v = parse(store->getData(key, true));
    return v ? int(*v) : builtIn;
}
}  // namespace

ProfilePointer::ProfilePointer(SettingsBackend *backend, QObject *parent) : QObject(parent), store(backend) {}

int ProfilePointer::speedIndex(int position)
{
    // For example, position 170 is first below 172, so it is speed 5; 3 is speed 0, and 338 or
    // more falls through to 0.
    for (size_t i = 0; i < thresholds.size(); ++i) {
        if (position < thresholds[i])
            return int(i);
    }
    return 0;
}

QString ProfilePointer::linesText(const QString &text)
{
    // For example, "0" or "abc" gives "1", "150" gives "100", and "7.6" gives "8".
    const auto n = number(text);
    if (!n || *n < 1)
        return QStringLiteral("1");
    return QString::number(int(std::min(100.0, *n)));
}

void ProfilePointer::read(bool isRecovery)
{
    speed = readValue(store, speedKey, isRecovery, position, builtInPosition);
    doubleClick = readValue(store, doubleKey, isRecovery, position, builtInPosition);
    const int stored = readValue(store, linesKey, isRecovery, scrollRate, builtInLines);
    // In screen mode fieldLines keeps its previous value, so switching screen mode off brings the
    // old count back.
    oneScreen = stored > 100;
    if (!oneScreen)
        fieldLines = stored;
    emit valuesChanged();
}

void ProfilePointer::load(bool send)
{
    read(false);
    // Without send, load only reads and signals; nothing is stored or applied.
    if (send)
        save(Apply::All);
}

void ProfilePointer::defaults()
{
    // The factory values are read and then written into the current profile and applied.
    read(true);
    save(Apply::All);
}

// All three are stored whichever changed; only the changed one is applied.
void ProfilePointer::save(Apply what)
{
    // Screen mode stores and applies 1000 instead of the field's count.
    const int lines = oneScreen ? screenLines : fieldLines;
    store->setData(speedKey, speed);
    store->setData(doubleKey, doubleClick);
    store->setData(linesKey, lines);
    if (what == Apply::All || what == Apply::Speed) {
        qCDebug(lcPointer) << "mouseSetCursorSpeed" << speedIndex(speed);
        store->mouseSetCursorSpeed(uint(speedIndex(speed)));
    }
    if (what == Apply::All || what == Apply::DoubleClick) {
        qCDebug(lcPointer) << "mouseSetDoubleClickSpeed" << speedIndex(doubleClick);
        store->mouseSetDoubleClickSpeed(uint(speedIndex(doubleClick)));
    }
    if (what == Apply::All || what == Apply::Lines) {
        qCDebug(lcPointer) << "mouseSetVerticalScrollLines" << lines;
        store->mouseSetVerticalScrollLines(uint(lines));
    }
}

void ProfilePointer::setSpeedPosition(int position)
{
    // The position is taken as given, with no clamping to 3 … 337.
    speed = position;
    emit valuesChanged();
    save(Apply::Speed);
}

void ProfilePointer::setDoublePosition(int position)
{
    doubleClick = position;
    emit valuesChanged();
    save(Apply::DoubleClick);
}

void ProfilePointer::chooseLines(bool screen)
{
    oneScreen = screen;
    emit valuesChanged();
    save(Apply::Lines);
}

void ProfilePointer::setLinesText(const QString &text)
{
    // The text is normalised first, so the field always holds 1 … 100.
    fieldLines = linesText(text).toInt();
    emit valuesChanged();
    save(Apply::Lines);
}
