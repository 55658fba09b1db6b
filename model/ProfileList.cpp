/*
 * Keeps the named profile rows, reads and writes them as the controller's name list of type 2, and
 * serves them to the page as a list model. load() runs the stored list through parse() and writes
 * the checked form straight back. addRow(), removeRow() and renameRow() each change the rows, emit
 * the matching model signals and store the whole list again. The constructor connects every reset,
 * insert, remove and data change to one counter, so revision moves on any change. Lookups go by
 * profile number rather than row position.
 */
#include "ProfileList.h"

#include "SettingsBackend.h"

namespace {
// The name list's type number for the profiles.
constexpr int profileNameList = 2;
// The store adds this to a list of one entry; it is no profile.
const QLatin1String oneItemMarker("loadervintor");

// Lists and maps are refused; text must end in a digit below maxRows. For example, "Team73" gives
// name "Team7" with number 3, "Work9" is refused (9 >= 6), and "Alone" is refused.
bool splitEntry(const QVariant &entry, ProfileList::Row *row)
{
    if (entry.metaType().id() == QMetaType::QVariantList || entry.metaType().id() == QMetaType::QVariantMap)
        return false;
    const QString text = entry.toString();
    if (text.isEmpty())
        return false;
    const QChar digit = text.back();
    if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
        return false;
    const int number = digit.unicode() - '0';
    if (number >= ProfileList::maxRows)
        return false;
    *row = {text.chopped(1), number};
    return true;
}
}

ProfileList::ProfileList(SettingsBackend *store, QObject *parent) : QAbstractListModel(parent), backend(store)
{
    // One handler serves all four model signals, so every change bumps revision once.
    const auto changed = [this] {
        ++changes;
        emit revisionChanged();
    };
    connect(this, &QAbstractItemModel::modelReset, this, changed);
    connect(this, &QAbstractItemModel::rowsInserted, this, changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(this, &QAbstractItemModel::dataChanged, this, changed);
}

int ProfileList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ProfileList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &row = list[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TextRole:
        return row.name;
    case NumberRole:
    // Both number roles return the same value, so scripts may use either role name.
    case ProfileNoRole:
        return row.number;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileList::roleNames() const
{
    return {{TextRole, "textValue"}, {NumberRole, "profileNumber"}, {ProfileNoRole, "profileNo"}};
}

std::vector<ProfileList::Row> ProfileList::parse(const QVariantList &stored, const QString &standardName)
{
    QVariantList items = stored;
    // A two-entry list whose second entry is the marker is read as its first entry alone.
    if (items.size() == 2 && items[1].toString() == oneItemMarker)
        items.removeLast();
    std::vector<Row> rows;
    // splitEntry only passes numbers 0 … 5, so these indices stay in range; a repeated number
    // keeps its first entry.
    bool used[maxRows] = {};
    for (const QVariant &item : items) {
        if (int(rows.size()) >= maxRows)
            break;
        Row row;
        if (!splitEntry(item, &row) || used[row.number])
            continue;
        used[row.number] = true;
        rows.push_back(row);
    }
    // Profile 0 is moved or inserted to the front. For example, stored "A2","Std0" becomes rows
    // [Std0, A2].
    auto standard = std::find_if(rows.begin(), rows.end(), [](const Row &r) { return r.number == 0; });
    if (standard == rows.end()) {
        if (int(rows.size()) == maxRows)
            rows.pop_back();
        rows.insert(rows.begin(), Row{QString(), 0});
    } else if (standard != rows.begin()) {
        const Row first = *standard;
        rows.erase(standard);
        rows.insert(rows.begin(), first);
    }
    // Any stored name for profile 0 is replaced by standardName.
    rows.front().name = standardName;
    return rows;
}

// This is the reverse of splitEntry: name followed by its one digit, in row order.
QStringList ProfileList::entries(const std::vector<Row> &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out << row.name + QString::number(row.number);
    return out;
}

static bool named(const std::vector<ProfileList::Row> &rows, const QString &name)
{
    return std::any_of(rows.begin(), rows.end(), [&](const ProfileList::Row &r) { return r.name == name; });
}

QString ProfileList::freeName(const std::vector<Row> &rows)
{
    // The function tries profile_0 … profile_11 in turn and returns the first name no row uses.
    for (int n = 0; n < 12; ++n) {
        const QString name = QStringLiteral("profile_%1").arg(n);
        if (!named(rows, name))
            return name;
    }
    return QStringLiteral("profile_12");
}

int ProfileList::freeNumber(const std::vector<Row> &rows)
{
    // Returns -1 only when all of 0 … 5 are taken.
    for (int n = 0; n < maxRows; ++n) {
        if (std::none_of(rows.begin(), rows.end(), [n](const Row &r) { return r.number == n; }))
            return n;
    }
    return -1;
}

void ProfileList::replace(std::vector<Row> rows)
{
    // countChanged fires only when the size differs; a same-size reset still bumps revision
    // through modelReset.
    const bool counted = rows.size() != list.size();
    beginResetModel();
    list = std::move(rows);
    endResetModel();
    if (counted)
        emit countChanged();
}

void ProfileList::store()
{
    // Every change rewrites the whole list in the store.
    backend->updataNameList(profileNameList, entries(list));
}

void ProfileList::load(const QString &standardName)
{
    // Writing back right away removes dropped or duplicate entries from the store as well.
    replace(parse(backend->getNameList(profileNameList), standardName));
    store();
}

QVariantMap ProfileList::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const Row &r = list[size_t(row)];
    // The keys match roleNames(), so a row reads the same through the model or through get().
    return {{QStringLiteral("textValue"), r.name},
            {QStringLiteral("profileNumber"), r.number},
            {QStringLiteral("profileNo"), r.number}};
}

int ProfileList::rowOfProfile(int number) const
{
    // A linear search by number; -1 when no row has that number.
    for (int i = 0; i < count(); ++i) {
        if (list[size_t(i)].number == number)
            return i;
    }
    return -1;
}

int ProfileList::numberOfRow(int row) const
{
    return row >= 0 && row < count() ? list[size_t(row)].number : -1;
}

QString ProfileList::nameOfProfile(int number) const
{
    const int row = rowOfProfile(number);
    return row < 0 ? QString() : list[size_t(row)].name;
}

bool ProfileList::hasName(const QString &name) const
{
    return named(list, name);
}

int ProfileList::addRow()
{
    if (count() >= maxRows)
        return -1;
    // Row numbers are distinct, so with fewer than six rows some number is always free.
    const int number = freeNumber(list);
    beginInsertRows({}, count(), count());
    list.push_back({freeName(list), number});
    endInsertRows();
    emit countChanged();
    store();
    return number;
}

bool ProfileList::removeRow(int row, int activeNumber)
{
    // Row 0 is the standard profile and cannot go, nor can the row whose number is activeNumber.
    if (row <= 0 || row >= count() || list[size_t(row)].number == activeNumber)
        return false;
    beginRemoveRows({}, row, row);
    list.erase(list.begin() + row);
    endRemoveRows();
    emit countChanged();
    store();
    return true;
}

bool ProfileList::renameRow(int row, const QString &name)
{
    // hasName checks every row, including this one, so renaming a row to its own current name
    // fails. A name made only of whitespace is refused, and accepted names are stored untrimmed.
    if (row < 0 || row >= count() || name.trimmed().isEmpty() || hasName(name))
        return false;
    list[size_t(row)].name = name;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {TextRole});
    store();
    return true;
}
