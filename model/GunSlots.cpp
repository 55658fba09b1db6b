/*
 * A flat list model of gun presets (name, image, key, period, X, Y, times) and of which preset
 * fills each gun slot. Rows start at factory values and are read lazily: the first call to get,
 * slotRow, chooseGun, edit, periods or reset runs load(), which cleans each stored record field by
 * field and reads the slot selection from global data. Edits and slot choices are written back at
 * once through storeGun and selectKey and mark the model unsaved; sendChanges() clears that flag
 * and sends each slot's preset and the stored buttons. data() does not load; load() emits
 * dataChanged over all rows so views refresh.
 */
#include "GunSlots.h"

#include "ButtonActions.h"
#include "SettingsBackend.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
const QString selectKey = QStringLiteral("mouse/selectGun");
const QString gunFolder = QStringLiteral("qrc:/gun/modules/img/skin1/gun/");
// The names also build the image paths; load() never changes an image, so a renamed row keeps its
// factory picture.
constexpr std::array<const char *, GunSlots::gunCount> factoryNames{"M416", "AKM", "M16A4", "SCAR-L", "UNP9", "Thomson"};
// Values of a row before its record is read.
const QString factoryKey = QStringLiteral("L-Click");
// Rows hold these numbers as text, as the stored records do.
constexpr int factoryPeriod = 10, factoryX = 0, factoryY = 10, factoryTimes = 0;
// What the factory reset gives the slots and the first three rows.
constexpr std::array<int, GunSlots::slotCount> factorySlots{0, 1, 2};
constexpr std::array<int, GunSlots::slotCount> resetY{5, 7, 8};
constexpr int resetPeriod = 9;
// X and Y share the 0 ... 64 bound.
constexpr int yMax = 64, timesMax = 255;

bool isList(const QVariant &v)
{
    const int type = v.metaType().id();
    // A list value is no number to cleanNumber and is joined by cleanText.
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

// A whole number text within [min, max], or fallback when value is no whole number.
QString cleanNumber(const QVariant &value, int min, int max, int fallback)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString text = isList(value) ? QString() : value.toString().trimmed();
    // Example: " 120 " for the period (1 ... 99) gives "99"; "7.5" and "12abc" fail the pattern
    // and give the fallback; "-3" for X gives "0".
    if (!whole.match(text).hasMatch())
        return QString::number(fallback);
    // Read as a double before clamping, so a digit string beyond the int range still clamps
    // instead of overflowing.
    const double n = text.toDouble();
    return QString::number(int(std::clamp(n, double(min), double(max))));
}

QString cleanText(const QVariant &value, const QString &fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    // Example: a list of "a" and "b" becomes "a,b"; blank text takes the fallback.
    const QString text = (isList(value) ? value.toStringList().join(u',') : value.toString()).trimmed();
    return text.isEmpty() ? fallback : text;
}

// The leading whole number of a text (as a script's parseInt), or fallback.
int toInt(const QString &text, int fallback)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = leading.match(text);
    // Example: " 12abc" gives 12, "abc" gives the fallback, and a number beyond the int range is
    // clamped to it.
    return m.hasMatch() ? int(std::clamp(m.captured(1).toDouble(), -2147483648.0, 2147483647.0)) : fallback;
}
}  // namespace

GunSlots::GunSlots(SettingsBackend *backend, ButtonActions *actions, QObject *parent)
    : QAbstractListModel(parent), store(backend), buttons(actions)
{
    for (int r = 0; r < gunCount; ++r)
        guns[size_t(r)] = {QString::fromLatin1(factoryNames[size_t(r)]),
                           gunFolder + QString::fromLatin1(factoryNames[size_t(r)]) + QStringLiteral(".png"),
                           factoryKey, QString::number(factoryPeriod), QString::number(factoryX),
                           QString::number(factoryY), QString::number(factoryTimes)};
}

int GunSlots::rowCount(const QModelIndex &parent) const
{
    // Flat list: a valid parent has no children.
    return parent.isValid() ? 0 : gunCount;
}

QHash<int, QByteArray> GunSlots::roleNames() const
{
    return {{NameRole, "gunName"}, {ImageRole, "gunImage"}, {KeyRole, "gunKey"}, {PeriodRole, "gunPeriod"},
            {XRole, "gunX"},       {YRole, "gunY"},         {TimesRole, "gunTimes"}};
}

QVariant GunSlots::data(const QModelIndex &index, int role) const
{
    // An invalid QVariant for a row outside the list, which get() passes on unchanged.
    if (!index.isValid() || index.row() < 0 || index.row() >= gunCount)
        return {};
    const Gun &g = guns[size_t(index.row())];
    switch (role) {
    case NameRole: return g.name;
    case ImageRole: return g.image;
    case KeyRole: return g.key;
    case PeriodRole: return g.period;
    case XRole: return g.x;
    case YRole: return g.y;
    case TimesRole: return g.times;
    default: return {};
    }
}

QVariantList GunSlots::slotRows() const
{
    return {chosen[0], chosen[1], chosen[2]};
}

void GunSlots::ensureLoaded()
{
    if (!loaded)
        load();
}

QVariantMap GunSlots::get(int row)
{
    ensureLoaded();
    QVariantMap out;
    if (row < 0 || row >= gunCount)
        return out;
    // Keyed by the role names views use, each read through data().
    const auto names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return out;
}

int GunSlots::slotRow(int slot)
{
    ensureLoaded();
    // The slot index is clamped: -1 reads slot 0 and a large index the last.
    return chosen[size_t(std::clamp(slot, 0, slotCount - 1))];
}

std::array<int, GunSlots::slotCount> GunSlots::slotRowsOf(const QVariant &value)
{
    QVariantList items;
    // Example: text "4,x,99" gives three items; 4 is kept, "x" fails the number test and becomes
    // -1, and 99 clamps to gunCount, which is no row; both take factory slots 1 and 2, giving {4,
    // 1, 2}. Missing items likewise take their factory slot.
    if (isList(value))
        items = value.toList();
    else if (value.isValid() && !value.isNull())
        for (const QString &part : value.toString().split(u','))
            items << part;
    std::array<int, slotCount> rows{};
    for (int k = 0; k < slotCount; ++k) {
        const int n = cleanNumber(items.value(k), -1, gunCount, -1).toInt();
        rows[size_t(k)] = n >= 0 && n < gunCount ? n : factorySlots[size_t(k)];
    }
    return rows;
}

QVariantMap GunSlots::rowFromRecord(int row, const QVariant &record)
{
    // A record that is not a list leaves every field at its fallback; items 0 ... 5 are name, key,
    // period, X, Y and times.
    const QVariantList r = isList(record) ? record.toList() : QVariantList();
    return {{QStringLiteral("gunName"), cleanText(r.value(0), QString::fromLatin1(factoryNames[size_t(row)]))},
            {QStringLiteral("gunKey"), cleanText(r.value(1), factoryKey)},
            {QStringLiteral("gunPeriod"), cleanNumber(r.value(2), 1, 99, factoryPeriod)},
            {QStringLiteral("gunX"), cleanNumber(r.value(3), 0, yMax, factoryX)},
            {QStringLiteral("gunY"), cleanNumber(r.value(4), 0, yMax, factoryY)},
            {QStringLiteral("gunTimes"), cleanNumber(r.value(5), 0, timesMax, factoryTimes)}};
}

void GunSlots::load()
{
    // May run again: each call rereads every row and the selection.
    loaded = true;
    for (int r = 0; r < gunCount; ++r) {
        const QVariantMap v = rowFromRecord(r, store->getGunData(r));
        Gun &g = guns[size_t(r)];
        g.name = v.value(QStringLiteral("gunName")).toString();
        g.key = v.value(QStringLiteral("gunKey")).toString();
        g.period = v.value(QStringLiteral("gunPeriod")).toString();
        g.x = v.value(QStringLiteral("gunX")).toString();
        g.y = v.value(QStringLiteral("gunY")).toString();
        g.times = v.value(QStringLiteral("gunTimes")).toString();
    }
    emit dataChanged(index(0), index(gunCount - 1));
    // setSlots() signals only when the selection differs.
    setSlots(slotRowsOf(store->getGlobalData(selectKey)));
}

void GunSlots::setSlots(const std::array<int, slotCount> &rows)
{
    if (rows == chosen)
        return;
    chosen = rows;
    emit slotRowsChanged();
}

void GunSlots::setNeedsSave(bool value)
{
    if (value == unsaved)
        return;
    unsaved = value;
    emit needsSaveChanged();
}

QString &GunSlots::field(Gun &gun, const QString &role) const
{
    if (role == QLatin1String("gunName")) return gun.name;
    if (role == QLatin1String("gunKey")) return gun.key;
    if (role == QLatin1String("gunPeriod")) return gun.period;
    if (role == QLatin1String("gunX")) return gun.x;
    if (role == QLatin1String("gunY")) return gun.y;
    // Any other role reads times; edit() passes only roles from its editable list, so this
    // fallback is reached only for gunTimes.
    return gun.times;
}

void GunSlots::storeGun(int row)
{
    const Gun &g = guns[size_t(row)];
    // Six texts in the order rowFromRecord reads a record.
    store->mouseSaveGundata(row, {g.name, g.key, g.period, g.x, g.y, g.times});
}

void GunSlots::chooseGun(int slot, int row)
{
    ensureLoaded();
    if (row < 0 || row >= gunCount)
        return;
    auto rows = chosen;
    const size_t k = size_t(std::clamp(slot, 0, slotCount - 1));
    // An unchanged slot does not mark unsaved, but the whole selection is written to global data
    // anyway.
    if (rows[k] != row) {
        rows[k] = row;
        setSlots(rows);
        setNeedsSave(true);
    }
    store->setGlobalData(selectKey, slotRows());
}

void GunSlots::edit(int row, const QString &role, const QString &value)
{
    static const QStringList editable{QStringLiteral("gunPeriod"), QStringLiteral("gunX"), QStringLiteral("gunY"),
                                      QStringLiteral("gunTimes"), QStringLiteral("gunKey"), QStringLiteral("gunName")};
    ensureLoaded();
    if (row < 0 || row >= gunCount || !editable.contains(role))
        return;
    QString &f = field(guns[size_t(row)], role);
    // An equal value stores nothing and marks nothing unsaved; other values are stored as given,
    // not passed through cleanNumber.
    if (f == value)
        return;
    f = value;
    emit dataChanged(index(row), index(row));
    storeGun(row);
    setNeedsSave(true);
}

// Gun slot k + 1 gets the shots, X and Y of its gun.
void GunSlots::sendSlots()
{
    for (int k = 0; k < slotCount; ++k) {
        const Gun &g = guns[size_t(chosen[size_t(k)])];
        // Only times, X and Y are sent, each parsed with a 0 fallback; the period is read through
        // periods().
        store->mouseSendGundata(k + 1, {toInt(g.times, 0), toInt(g.x, 0), toInt(g.y, 0)});
    }
}

QVariantList GunSlots::periods()
{
    ensureLoaded();
    QVariantList out;
    for (int k = 0; k < slotCount; ++k)
        out << toInt(guns[size_t(chosen[size_t(k)])].period, factoryPeriod);
    return out;
}

bool GunSlots::sendChanges()
{
    if (!unsaved)
        return false;
    // Cleared before sending, and false means nothing was sent.
    setNeedsSave(false);
    sendSlots();
    if (buttons)
        buttons->sendStored();
    return true;
}

void GunSlots::reset()
{
    ensureLoaded();
    setSlots(factorySlots);
    store->setGlobalData(selectKey, slotRows());
    // Only the first slotCount rows change, and only their Y and period; the other fields stay.
    // needsSave is left as it is.
    for (int r = 0; r < slotCount; ++r) {
        guns[size_t(r)].y = QString::number(resetY[size_t(r)]);
        guns[size_t(r)].period = QString::number(resetPeriod);
        emit dataChanged(index(r), index(r));
        storeGun(r);
    }
    sendSlots();
    emit wasReset();
}
