/*
 * Holds the mouse's lighting as edited values, derives which controls and colours the chosen
 * effect offers, and keeps them in step with the profile. read() pulls effect, speed, brightness,
 * the twelve block colours and the fixed colour from the store's lists, repairing damaged entries
 * with factory values, then applyState() sets the slider, colour-area and block flags from the
 * effect tables. Every setter emits only on a real change. editDone() compares the stored form
 * with the profile to set needsSave, and save() writes the three lists and optionally sends them
 * to the mouse. colorAt() and placeOf() convert between hue-bar places and colours.
 */
#include "LightSettings.h"

#include "SettingsBackend.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Factory colours of blocks 1 ... 12: the constructor's starting values and the fallback for any
// block whose stored R, G, B cannot be read.
const std::array<const char *, LightSettings::blockCount> factoryColors{
    "#ff0000", "#00ff00", "#0000ff", "#ff00ff", "#00ffff", "#ff7f00",
    "#6000ff", "#ffffff", "#ff0000", "#00ff00", "#0000ff", "#ff00ff"};
constexpr const char *factoryFixColor = "#ff0000";
constexpr int factoryEffect = 1;
constexpr int factorySpeed = 0;
constexpr int factoryBrightness = 4;
// These models take the eighth colour only with this entry.
constexpr int eighthColourEntry = 4;

const QString lightValueKey = QStringLiteral("mouse/lightValue");
const QString colorValueKey = QStringLiteral("mouse/colorValue");
const QString fixColorKey = QStringLiteral("mouse/fixColor");

// A number as a script's Number() reads a stored value; nothing for what is neither text nor a
// number, or is empty text. Profiles are INI text and may be hand-edited or imported.
std::optional<double> storedNumber(const QVariant &value)
{
    // Numeric types convert directly, text and byte arrays are parsed below, and any other type (a
    // list, a bool, invalid) gives nothing.
    switch (value.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toDouble();
    case QMetaType::QString: case QMetaType::QByteArray:
        break;
    default:
        return std::nullopt;
    }
    const QString raw = value.toString();
    // Empty text gives nothing, but text of only spaces gives 0: "" is nothing, " " is 0.0.
    if (raw.isEmpty())
        return std::nullopt;
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return 0.0;
    // Prefixed whole numbers: "0x1F" gives 31. The digit class admits hex digits for every prefix,
    // so "0b12" matches but fails the base-2 conversion and gives NaN; overflow also gives NaN.
    static const QRegularExpression radix(QStringLiteral("^0([xXoObB])([0-9a-fA-F]+)$"));
    if (const auto m = radix.match(text); m.hasMatch()) {
        const QChar kind = m.captured(1).at(0).toLower();
        bool ok = false;
        const qulonglong n = m.captured(2).toULongLong(&ok, kind == u'x' ? 16 : kind == u'o' ? 8 : 2);
        return ok ? std::optional<double>(double(n)) : std::optional<double>(NAN);
    }
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // Accepts forms such as "12", "12.", ".5", "-3e2"; any other text that is not an infinity
    // spelling is NaN.
    if (decimal.match(text).hasMatch())
        return text.toDouble();
    if (text == u"Infinity" || text == u"+Infinity")
        return INFINITY;
    if (text == u"-Infinity")
        return -INFINITY;
    return NAN;
}

// A whole number from a stored value ("12", 12, "12.7" -> 12), or nothing.
std::optional<double> storedInt(const QVariant &value)
{
    const auto n = storedNumber(value);
    // NaN and infinities count as unreadable, so callers fall back; truncation goes toward zero,
    // "-1.7" giving -1.
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    return std::trunc(*n);
}

int clampedInt(const QVariant &value, int fallback, int low, int high)
{
    // An unreadable value takes the fallback before clamping: "300" in 0 ... 255 gives 255, "abc"
    // with fallback 4 gives 4.
    return int(std::clamp(storedInt(value).value_or(fallback), double(low), double(high)));
}

// Whether a stored list holds exactly these numbers, item for item: storing them would leave
// the file as it is.
bool sameNumbers(const QVariantList &stored, const QVariantList &values)
{
    // Each stored item goes through storedNumber, so a stored "12" equals 12; a length difference
    // alone counts as a change.
    if (stored.size() != values.size())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto n = storedNumber(stored.at(i));
        if (!n || *n != values.at(i).toDouble())
            return false;
    }
    return true;
}

QString rgbHex(int r, int g, int b)
{
    // Each channel is clamped and written as two lowercase hex digits: (255, 16, 0) gives
    // "#ff1000".
    return QStringLiteral("#%1%2%3")
        .arg(std::clamp(r, 0, 255), 2, 16, QLatin1Char('0'))
        .arg(std::clamp(g, 0, 255), 2, 16, QLatin1Char('0'))
        .arg(std::clamp(b, 0, 255), 2, 16, QLatin1Char('0'));
}

std::array<int, 3> rgbOf(const QString &color)
{
    // Expects "#rrggbb"; a pair that is not hex reads as 0.
    return {color.mid(1, 2).toInt(nullptr, 16), color.mid(3, 2).toInt(nullptr, 16),
            color.mid(5, 2).toInt(nullptr, 16)};
}

// Colour i of a stored R, G, B list; fallback when one of its three numbers is missing or not a
// number. Out of range clamps.
QString colorFromList(const QVariantList &list, int i, const QString &fallback)
{
    std::array<int, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
        // Colour i takes items 3i, 3i+1, 3i+2 (block 3 reads items 6, 7, 8); a missing item is an
        // invalid variant and sends the whole colour to the fallback.
        const QVariant raw = list.value(3 * i + c);
        if (!storedInt(raw))
            return fallback;
        rgb[c] = clampedInt(raw, 0, 0, 255);
    }
    return rgbHex(rgb[0], rgb[1], rgb[2]);
}

// "true"/"false" and numbers as text, as the program's settings hold them; missing is false.
bool settingFlag(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    // Any other text counts as true, so "yes" and "2" are true while "False" and "0" are false.
    const QString text = value.toString().toLower();
    return !(text.isEmpty() || text == u"0" || text == u"false");
}

// What an effect offers. Leave: as it is; Pick55328: per the 55328 flag (see applyState).
constexpr int Leave = -1;
constexpr int Pick55328 = -2;
// Per entry: whether the speed and brightness sliders show (1/0), the speed and brightness set
// when the entry is chosen, and whether the colours count after a choice and after a read.
struct EffectState
{
    int speedRow, brightnessRow, setSpeed, setBrightness, colorsOnSelection, colorsOnLoad;
};
// Entries of the models without 571; an entry past the table (the 55328 extra) changes nothing.
constexpr EffectState effectStates[] = {
    {0, 1, Leave, 4, 1, 1},
    {1, 0, 0, Leave, 1, 1},
    {1, 0, 0, Leave, 0, 0},
    {0, 0, Leave, 0, 0, 0},
    {Pick55328, Pick55328, Pick55328, Pick55328, 0, 0},
    {1, 1, 0, 4, Leave, 1},
    {0, 0, 0, 4, Leave, 1},
    {0, 1, Leave, 4, Leave, 1},
    {1, 1, 0, 4, Leave, 1},
    {1, 1, 0, 4, 0, 1},
    {1, 1, 0, 4, 0, 1},
};
// Entries from this count up take the out-of-table branch of applyState.
constexpr int effectStateCount = int(std::size(effectStates));
// Entries past this one keep the rows they find when read from a profile.
constexpr int firstKeepingRows = 8;

// The 571 models' entries: one colour (the fixed one), the sliders shown, the colours ignored.
constexpr int singleColor571[] = {1, 4, 9, 12, 15, 18, 20, 24};
// An entry on this list shows the brightness slider on 571 models; speed571 does the same for
// speed.
constexpr int brightness571[] = {1, 2, 3, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23, 24, 25, 26};
constexpr int speed571[] = {4, 5, 6, 7, 8, 20, 21, 22, 23};
// Entries listed here hide the colour area on 571 models.
constexpr int masked571[] = {0, 7, 8, 23};

template <std::size_t N>
bool listed(const int (&entries)[N], int entry)
{
    return std::find(std::begin(entries), std::end(entries), entry) != std::end(entries);
}

// Texts of the effect lists: base entries, colourful extras, the 55328 extra, the 571 list.
constexpr int baseFirst = 1, baseLast = 4;
constexpr int colorfulFirst = 8, colorfulLast = 14;
constexpr int extra55328 = 15;
constexpr int first571 = 16, last571 = 42;

} // namespace

LightSettings::LightSettings(SettingsBackend *backend, QObject *parent) : QObject(parent), store(backend)
{
    // Starts from factory colours and, with no texts yet, four empty effect names (model flags all
    // false).
    for (int k = 0; k < blockCount; ++k)
        colorValues[k] = QLatin1String(factoryColors[k]);
    colorValues[blockCount] = QLatin1String(factoryFixColor);
    names = effectNamesOf(langTexts, isColorful, model55328, model571);
    shown = shownColors();
}

QStringList LightSettings::colors() const
{
    return QStringList(colorValues.begin(), colorValues.end());
}

QVariantList LightSettings::shownColors() const
{
    QVariantList out;
    // On 571 models every block follows the blocks flag. Otherwise blocks 9 ... 12 never show,
    // 55328 models also hide block 8, and hide blocks 2 ... 7 except with entry 4; the rest show
    // while within the DPI stage count or on colourful models. Example: three stages, not
    // colourful, not 55328 gives blocks 1 ... 3 shown.
    for (int k = 1; k <= blockCount; ++k) {
        bool visible;
        if (model571)
            visible = colorBlocks;
        else if (k > 8 || (model55328 && (k == 8 || (k >= 2 && k <= 7 && effectIndex != eighthColourEntry))))
            visible = false;
        else
            visible = stages >= k || isColorful;
        out << visible;
    }
    // The thirteenth entry, the fixed colour, shows only on 571 models with the blocks hidden.
    out << (model571 && !colorBlocks);
    return out;
}

void LightSettings::setTexts(const QStringList &texts)
{
    if (texts == langTexts)
        return;
    langTexts = texts;
    emit textsChanged();
    updateNames();
}

void LightSettings::setDpiCount(int count)
{
    if (count == stages)
        return;
    stages = count;
    emit dpiCountChanged();
    updateShown();
}

// A 571 model gets texts 16 ... 42 alone; otherwise texts 1 ... 4, then 8 ... 14 if colourful,
// then 15 on 55328. Colourful 55328 gives 4 + 7 + 1 = 12 names.
QStringList LightSettings::effectNamesOf(const QStringList &texts, bool colorful, bool is55328, bool is571)
{
    QStringList out;
    const auto add = [&](int first, int last) {
        for (int i = first; i <= last; ++i)
            out << texts.value(i);
    };
    if (is571) {
        add(first571, last571);
        return out;
    }
    add(baseFirst, baseLast);
    if (colorful)
        add(colorfulFirst, colorfulLast);
    if (is55328)
        add(extra55328, extra55328);
    return out;
}

void LightSettings::updateNames()
{
    const QStringList next = effectNamesOf(langTexts, isColorful, model55328, model571);
    if (next == names)
        return;
    names = next;
    emit effectNamesChanged();
}

void LightSettings::updateShown()
{
    const QVariantList next = shownColors();
    if (next == shown)
        return;
    shown = next;
    emit shownColorsChanged();
}

void LightSettings::readModel()
{
    // Emits modelChanged only when one of the three flags differs from what is held, then
    // refreshes the names and shown colours.
    const bool colorful = settingFlag(store->getGlobalData(QStringLiteral("mouse/isColorful")));
    const bool is55328 = settingFlag(store->getGlobalData(QStringLiteral("mouse/is55328")));
    const bool is571 = settingFlag(store->getGlobalData(QStringLiteral("mouse/is571")));
    if (colorful == isColorful && is55328 == model55328 && is571 == model571)
        return;
    isColorful = colorful;
    model55328 = is55328;
    model571 = is571;
    emit modelChanged();
    updateNames();
    updateShown();
}

void LightSettings::setEffectValue(int value)
{
    if (value == effectIndex)
        return;
    effectIndex = value;
    emit effectChanged();
    updateShown();
}

void LightSettings::setSpeedValue(int value)
{
    if (value == speedValue)
        return;
    speedValue = value;
    emit speedChanged();
}

void LightSettings::setBrightnessValue(int value)
{
    if (value == brightnessValue)
        return;
    brightnessValue = value;
    emit brightnessChanged();
}

void LightSettings::setColor(int index, const QString &color)
{
    if (colorValues[index] == color)
        return;
    colorValues[index] = color;
    emit colorsChanged();
}

void LightSettings::setSelected(int index)
{
    if (index == selectedIndex)
        return;
    selectedIndex = index;
    emit selectedChanged();
}

void LightSettings::setUnsaved(bool value)
{
    if (value == unsaved)
        return;
    unsaved = value;
    emit needsSaveChanged();
}

void LightSettings::applyState(int entry, bool onSelection)
{
    // Works on copies so the four control flags change together with a single controlsChanged.
    bool speedRowNext = speedRow, brightnessRowNext = brightnessRow;
    bool colorAreaNext = colorArea, colorBlocksNext = colorBlocks;
    int selectNext = -1;
    // On 571 models a choice sets speed and brightness to 4, and selection moves to the fixed
    // colour for single-colour entries, else to block 1.
    if (model571) {
        const bool single = listed(singleColor571, entry);
        speedRowNext = listed(speed571, entry);
        brightnessRowNext = listed(brightness571, entry);
        if (onSelection) {
            setSpeedValue(4);
            setBrightnessValue(4);
        }
        colorAreaNext = !listed(masked571, entry);
        colorBlocksNext = !single;
        selectNext = single ? fixedIndex() : 0;
    } else if (entry < 0 || entry >= effectStateCount) {
        if (!onSelection)
            colorAreaNext = true;
    } else {
        EffectState s = effectStates[entry];
        // Resolved by model: on 55328 the speed row shows and speed becomes 0; otherwise the
        // brightness row shows and brightness becomes 4.
        if (s.speedRow == Pick55328)
            s = {model55328, !model55328, model55328 ? 0 : Leave, model55328 ? Leave : 4,
                 s.colorsOnSelection, s.colorsOnLoad};
        if (onSelection) {
            if (s.setSpeed != Leave)
                setSpeedValue(s.setSpeed);
            if (s.setBrightness != Leave)
                setBrightnessValue(s.setBrightness);
            selectNext = 0;
        }
        // A read keeps the rows as found for entries 8 and up; a choice always takes the table's
        // rows.
        if (onSelection || entry < firstKeepingRows) {
            speedRowNext = s.speedRow;
            brightnessRowNext = s.brightnessRow;
        }
        // Leave keeps the current colour-area flag.
        const int colours = onSelection ? s.colorsOnSelection : s.colorsOnLoad;
        if (colours != Leave)
            colorAreaNext = colours;
    }
    if (speedRowNext != speedRow || brightnessRowNext != brightnessRow || colorAreaNext != colorArea
        || colorBlocksNext != colorBlocks) {
        speedRow = speedRowNext;
        brightnessRow = brightnessRowNext;
        colorArea = colorAreaNext;
        colorBlocks = colorBlocksNext;
        emit controlsChanged();
        updateShown();
    }
    // Selecting comes after the controls are committed, so views see the new controls first.
    if (selectNext >= 0)
        select(selectNext);
}

void LightSettings::read(bool isRecovery)
{
    const QVariantList lv = store->getDataList(lightValueKey, isRecovery);
    // The stored effect is clamped to the current names, which is why readModel runs before read:
    // with four names a stored "9" becomes 3.
    const int last = std::max(0, int(names.size()) - 1);
    setEffectValue(clampedInt(lv.value(0), factoryEffect, 0, last));
    setSpeedValue(clampedInt(lv.value(1), factorySpeed, 0, 4));
    setBrightnessValue(clampedInt(lv.value(2), factoryBrightness, 0, 4));
    // Called after the effect is set so applyState sees the new entry.
    applyState(effectIndex, false);

    const QVariantList cv = store->getDataList(colorValueKey, isRecovery);
    for (int k = 0; k < blockCount; ++k)
        setColor(k, colorFromList(cv, k, QLatin1String(factoryColors[k])));
    const QVariantList fc = store->getDataList(fixColorKey, isRecovery);
    setColor(fixedIndex(), colorFromList(fc, 0, QLatin1String(factoryFixColor)));
    // The fixed colour is selected only when a 571 model's effect uses one colour.
    select(model571 && listed(singleColor571, effectIndex) ? fixedIndex() : 0);
}

void LightSettings::load(bool send)
{
    // Model flags first: the effect clamp and the control tables depend on them.
    readModel();
    read(false);
    setUnsaved(false);
    if (send)
        save(true);
}

void LightSettings::revert()
{
    load(false);
}

void LightSettings::defaults()
{
    readModel();
    read(true);
    // Reads the factory values but leaves the profile alone, so needsSave tells whether saving
    // would change it.
    setUnsaved(differsFromProfile());
}

LightSettings::Stored LightSettings::storedForm() const
{
    Stored f;
    f.values = {effectIndex, speedValue, brightnessValue};
    for (int k = 0; k < blockCount; ++k)
        for (int c : rgbOf(colorValues[k]))
            f.list << c;
    // On 55328 models block 8 (list items 21, 22, 23) is stored as black except with entry 4.
    if (model55328 && effectIndex != eighthColourEntry)
        f.list[21] = f.list[22] = f.list[23] = 0;
    for (int c : rgbOf(colorValues[fixedIndex()]))
        f.fix << c;
    return f;
}

bool LightSettings::differsFromProfile() const
{
    const Stored f = storedForm();
    // Compared as numbers against the current profile, so text versus numeric storage makes no
    // difference.
    return !sameNumbers(store->getDataList(lightValueKey, false), f.values)
        || !sameNumbers(store->getDataList(colorValueKey, false), f.list)
        || !sameNumbers(store->getDataList(fixColorKey, false), f.fix);
}

void LightSettings::save(bool send)
{
    // Cleared first, as the profile is about to equal what is held.
    setUnsaved(false);
    const Stored f = storedForm();
    store->setDataList(lightValueKey, f.values);
    store->setDataList(colorValueKey, f.list);
    store->setDataList(fixColorKey, f.fix);
    if (!send)
        return;
    store->mouseSetRGBEffect(uchar(effectIndex), uchar(speedValue), uchar(brightnessValue));
    // The first argument is 0 on colourful models, 1 otherwise.
    store->mouseSetRGBColor(isColorful ? 0 : 1, f.list);
    if (model571)
        store->mouseSetFixColor(f.fix);
}

void LightSettings::chooseEffect(int index)
{
    // Indices outside the effect list are ignored.
    if (index < 0 || index >= names.size())
        return;
    setEffectValue(index);
    applyState(index, true);
    editDone();
}

void LightSettings::setSpeed(int value)
{
    setSpeedValue(std::clamp(value, 0, 4));
    editDone();
}

void LightSettings::setBrightness(int value)
{
    setBrightnessValue(std::clamp(value, 0, 4));
    editDone();
}

void LightSettings::select(int index)
{
    // Indices outside 0 ... 12 are ignored, leaving the selection as it is.
    if (index < 0 || index >= colorCount)
        return;
    setSelected(index);
    emit colorShown(index);
}

void LightSettings::setRgb(const QVariant &red, const QVariant &green, const QVariant &blue)
{
    setColor(selectedIndex, rgbHex(clampedInt(red, 0, 0, 255), clampedInt(green, 0, 0, 255),
                                   clampedInt(blue, 0, 0, 255)));
    emit colorShown(selectedIndex);
    // The fields confirm their numbers on every loss of focus, changed or not.
    editDone();
}

void LightSettings::pickHue(int place, int barWidth)
{
    // Neither re-emits colorShown nor checks needsSave: the handle is already in place, and
    // editDone() ends the drag.
    setColor(selectedIndex, colorAt(place, barWidth));
}

void LightSettings::editDone()
{
    setUnsaved(differsFromProfile());
}

QVariantList LightSettings::rgb(int index) const
{
    if (index < 0 || index >= colorCount)
        return {};
    const auto c = rgbOf(colorValues[index]);
    return {c[0], c[1], c[2]};
}

int LightSettings::huePlace(int index, int barWidth) const
{
    return index < 0 || index >= colorCount ? 0 : placeOf(colorValues[index], barWidth);
}

QString LightSettings::colorAt(int place, int barWidth)
{
    // The bar's width minus 2 is split into six segments, each at least 1 wide. Example: width 302
    // gives segments of 50; place 75 is segment 1 with s = 25 * 255 / 50 = 127, giving "#80ff00".
    const int sixth = std::max(1, (barWidth - 2) / 6);
    const int p = std::max(0, place);
    const int k = p / sixth;
    // Past the six segments: the last two places are white, anything before them red. Width 302,
    // place 300 gives white.
    if (k > 5)
        return p > barWidth - 3 ? QStringLiteral("#ffffff") : QStringLiteral("#ff0000");
    const int s = (p - k * sixth) * 255 / sixth;
    switch (k) {
    case 0: return rgbHex(255, s, 0);
    case 1: return rgbHex(255 - s, 255, 0);
    case 2: return rgbHex(0, 255, s);
    case 3: return rgbHex(0, 255 - s, 255);
    case 4: return rgbHex(s, 0, 255);
    default: return rgbHex(255, 0, 255 - s);
    }
}

int LightSettings::placeOf(const QString &color, int barWidth)
{
    // Inverse of colorAt with fractional segments: d = 50 and v = 50 / 256 for width 302.
    // "#80ff00" falls in the green-full, blue-zero case: 50 + v * 127 is 74.8.
    const double d = (barWidth - 2) / 6.0;
    const double v = d / 256;
    const auto [r, g, b] = rgbOf(color);
    double off = 0;
    if (r == 255 && b == 0)
        off = v * g;
    else if (r == 0 && b == 255)
        off = 3 * d + v * (255 - g);
    else if (g == 255 && b == 0)
        off = d + v * (255 - r);
    else if (g == 0 && b == 255)
        off = 4 * d + v * r;
    else if (r == 0 && g == 255)
        off = 2 * d + v * b;
    else if (r == 255 && g == 0)
        off = 5 * d + v * (255 - b);
    else if (r == 255 && g == 255 && b == 255)
        off = barWidth - 2;
    // Floored, so "#80ff00" gives 74 against colorAt's 75; colours on none of the cases stay at 0.
    return int(std::floor(off));
}
