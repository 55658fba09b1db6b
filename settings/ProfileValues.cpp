#include "ProfileValues.h"
#include "StoreFiles.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace ProfileValues {
namespace {

// Pointer sliders are 352 px wide: knob positions 3 ... 337. Wheel lines 1 ... 100, or 1000 for
// one screen per notch.
constexpr int sliderMin = 3, sliderMax = 337;
constexpr int screenLines = 1000, maxLines = 100;
constexpr int maxLevel = 4;  // speed and brightness steps 0 ... 4

struct Range
{
    int lo;
    int hi;
};

struct Rule
{
    const char *key;
    int size;  // 0: a single number, otherwise a list of exactly this many numbers
};

constexpr Rule rules[] = {
    {"mouse/reportRate", 0}, {"mouse/dpiCount", 0},   {"mouse/currentDpiCount", 0},
    {"mouse/mouseRate", 0},  {"mouse/doubleRate", 0}, {"mouse/scrollRate", 0},
    {"mouse/dpiValueArray", 8}, {"mouse/lightValue", 3}, {"mouse/colorValue", 36}, {"mouse/fixColor", 3},
};

const Rule *ruleOf(const QString &key)
{
    for (const Rule &r : rules)
        if (key == QLatin1String(r.key))
            return &r;
    return nullptr;
}

// A whole number as the pages read one ("12", 12, " 12 ", "12.7" -> 12); nothing for a list,
// text that is no number, or an absent value.
std::optional<int> number(const QVariant &v)
{
    if (!v.isValid() || v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return int(std::clamp(std::trunc(d), double(INT_MIN), double(INT_MAX)));
}

// The range of element i of the key's value.
Range rangeOf(const QString &key, int i, const Limits &l)
{
    if (key == QLatin1String("mouse/reportRate"))
        return {0, 3};
    if (key == QLatin1String("mouse/dpiCount"))
        return {1, 8};
    if (key == QLatin1String("mouse/currentDpiCount"))
        return {1, std::clamp(l.dpiCount, 1, 8)};
    if (key == QLatin1String("mouse/mouseRate") || key == QLatin1String("mouse/doubleRate"))
        return {sliderMin, sliderMax};
    if (key == QLatin1String("mouse/scrollRate"))
        return {1, screenLines};
    if (key == QLatin1String("mouse/dpiValueArray"))
        return {l.minDpi, l.maxDpi};
    if (key == QLatin1String("mouse/lightValue"))
        return {0, i == 0 ? std::max(0, effectCount(l.family) - 1) : maxLevel};
    return {0, 255};  // colours
}

int bring(const QString &key, int n, Range r)
{
    // Wheel lines above 100 mean one screen per notch, as the page reads them.
    if (key == QLatin1String("mouse/scrollRate") && n > maxLines)
        return screenLines;
    return std::clamp(n, r.lo, r.hi);
}

// One number: the raw one brought into range, else the factory one, else nothing.
QVariant checkedNumber(const QString &key, const QVariant &raw, const QVariant &factory, Range r, bool *replaced)
{
    if (const std::optional<int> n = number(raw)) {
        const int v = bring(key, *n, r);
        if (v == *n && raw.toString().trimmed() == QString::number(*n))
            return raw;
        *replaced = true;
        return v;
    }
    *replaced = true;
    if (const std::optional<int> f = number(factory))
        return bring(key, *f, r);
    return {};
}

} // namespace

int effectCount(const DeviceFamily &family)
{
    // The lighting list: 27 effects on the 571 models, otherwise 4, 7 more for full colour and
    // one more on the 55328.
    if (family.is571)
        return 27;
    return 4 + (family.isColorful ? 7 : 0) + (family.is55328 ? 1 : 0);
}

bool isChecked(const QString &key)
{
    return ruleOf(key) != nullptr;
}

Checked check(const QString &key, const QVariant &raw, const QVariant &factory, const Limits &limits)
{
    const Rule *rule = ruleOf(key);
    if (!rule || !raw.isValid())
        return {raw, false};
    bool replaced = false;
    if (rule->size == 0) {
        const QVariant v = checkedNumber(key, raw, factory, rangeOf(key, 0, limits), &replaced);
        return {v, replaced};
    }
    // Not a list at all reads as an empty one: every item is then replaced.
    const QVariantList list = StoreFiles::toList(raw);
    const QVariantList factoryList = StoreFiles::toList(factory);
    replaced = list.size() != rule->size;
    QVariantList out;
    for (int i = 0; i < rule->size; ++i)
        out.append(checkedNumber(key, list.value(i), factoryList.value(i), rangeOf(key, i, limits), &replaced));
    return {replaced ? QVariant(out) : raw, replaced};
}

} // namespace ProfileValues
