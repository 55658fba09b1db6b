#include "ButtonActions.h"

#include "MacroLibrary.h"
#include "SettingsBackend.h"


#include <QRegularExpression>

namespace {
const QString roleNamesText[] = {QStringLiteral("keyCode0"), QStringLiteral("keyCode1"),
                                 QStringLiteral("keyCode2"), QStringLiteral("keyCode3"),
                                 QStringLiteral("keyText")};

int roleOf(const QString &name)
{
    for (int i = 0; i < 5; ++i)
        if (roleNamesText[i] == name)
            return ButtonTable::KeyCode0 + i;
    return -1;
}

// A fixed function of a category: its text (an index into the key-assignment texts) and the
// code bytes that tell it apart.
struct Choice
{
    int type;
    int code2;
    int code3;  // -1: any (the DPI and gun functions are told apart by the third byte alone)
    int text;
};
constexpr Choice choices[] = {
    {3, 0x83, 0x01, 31}, {3, 0xB5, 0, 32}, {3, 0xB6, 0, 33}, {3, 0xB7, 0, 34},
    {3, 0xE2, 0, 35}, {3, 0xCD, 0, 36}, {3, 0xE9, 0, 37}, {3, 0xEA, 0, 38},
    {5, 1, -1, 21}, {5, 2, -1, 22}, {5, 3, -1, 23}, {5, 4, -1, 30},
    {6, 0x94, 0x01, 39}, {6, 0x23, 0x02, 40}, {6, 0x21, 0x02, 41}, {6, 0x2C, 0x1B, 42},
    {6, 0x2C, 0x11, 43}, {6, 0xE3, 0x07, 44}, {6, 0xE3, 0x15, 45},
    {7, 0xE0, 0x11, 46}, {7, 0xE0, 0x1B, 47}, {7, 0xE0, 0x06, 48}, {7, 0xE0, 0x19, 49},
    {7, 0xE0, 0x16, 50}, {7, 0xE0, 0x13, 51}, {7, 0xE0, 0x09, 52}, {7, 0xE0, 0x1C, 53},
    {7, 0xE0, 0x1D, 54}, {7, 0xE0, 0x04, 55},
    {8, 1, -1, 27}, {8, 2, -1, 28}, {8, 3, -1, 29},
};

QString textAt(const QStringList &texts, int index)
{
    return texts.value(index);
}

// Script lists (and lists read from the profile) as text lists; anything else is no list.
QStringList textList(const QVariant &v)
{
    const QVariant plain = v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    const int id = plain.metaType().id();
    if (id != QMetaType::QVariantList && id != QMetaType::QStringList)
        return {};
    QStringList out;
    for (const QVariant &item : plain.toList())
        out << (item.isNull() ? QString() : item.toString());
    return out;
}
}  // namespace

ButtonTable::ButtonTable(QObject *parent) : QAbstractListModel(parent) {}

int ButtonTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ButtonTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row &row = rows[size_t(index.row())];
    if (role >= KeyCode0 && role <= KeyCode3)
        return row.codes[size_t(role - KeyCode0)];
    if (role == KeyText)
        return row.text;
    return {};
}

QHash<int, QByteArray> ButtonTable::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < 5; ++i)
        names.insert(KeyCode0 + i, roleNamesText[i].toUtf8());
    return names;
}

void ButtonTable::put(int button, const Codes &codes, const QString &text)
{
    if (button < 0 || button > count())
        return;
    if (button == count()) {
        beginInsertRows({}, button, button);
        rows.push_back({codes, text});
        endInsertRows();
        emit countChanged();
        return;
    }
    Row &row = rows[size_t(button)];
    if (row.codes == codes && row.text == text)
        return;
    row = {codes, text};
    emit dataChanged(index(button), index(button));
}

QVariantMap ButtonTable::get(int button) const
{
    if (button < 0 || button >= count())
        return {};
    const Row &row = rows[size_t(button)];
    return {{roleNamesText[0], row.codes[0]}, {roleNamesText[1], row.codes[1]},
            {roleNamesText[2], row.codes[2]}, {roleNamesText[3], row.codes[3]},
            {roleNamesText[4], row.text}};
}

void ButtonTable::set(int button, const QVariantMap &entry)
{
    if (button < 0 || button > count())
        return;
    Row row = button < count() ? rows[size_t(button)] : Row{{0, 0, 0, 0}, QString()};
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const int role = roleOf(it.key());
        if (role == KeyText)
            row.text = it.value().toString();
        else if (role >= KeyCode0)
            row.codes[size_t(role - KeyCode0)] = it.value().toInt();
    }
    put(button, row.codes, row.text);
}

void ButtonTable::setProperty(int button, const QString &role, const QVariant &value)
{
    set(button, {{role, value}});
}

const std::array<ButtonTable::Codes, ButtonActions::Buttons> ButtonActions::builtInTable = {{
    {0, 0, 0xF0, 0}, {0, 0, 0xF1, 0}, {0, 0, 0xF2, 0}, {0, 0, 0xF4, 0},
    {0, 0, 0xF3, 0}, {5, 0, 1, 0}, {5, 0, 2, 0}, {0, 0xF0, 0x1E, 2},
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0xFF, 0, 1, 0}, {0xFF, 0, 2, 0},
}};

ButtonActions::ButtonActions(SettingsBackend *backend, QObject *parent)
    : ButtonTable(parent), store(backend), factoryTable(new ButtonTable(this))
{
    for (int j = 0; j < Buttons; ++j) {
        factoryTable->put(j, builtInTable[size_t(j)], labelOf(builtInTable[size_t(j)]));
        put(j, builtInTable[size_t(j)], labelOf(builtInTable[size_t(j)]));
    }
}

void ButtonActions::setNeedsSave(bool value)
{
    if (value == unsaved)
        return;
    unsaved = value;
    emit needsSaveChanged();
}

void ButtonActions::setPeriodSource(const QJSValue &source)
{
    if (source.strictlyEquals(periods))
        return;
    periods = source;
    emit periodSourceChanged();
}

void ButtonActions::setMacroSender(const QJSValue &f)
{
    if (f.strictlyEquals(sender))
        return;
    sender = f;
    emit macroSenderChanged();
}

int ButtonActions::byteOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qlonglong n = value.toLongLong();
        return (n >= 0 && n <= 255) ? int(n) : -1;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        return (d >= 0 && d <= 255 && d == double(int(d))) ? int(d) : -1;
    }
    case QMetaType::QString: {
        static const QRegularExpression decimal(QStringLiteral("^\\s*(\\d{1,3})\\s*$"));
        const QRegularExpressionMatch m = decimal.match(value.toString());
        if (!m.hasMatch())
            return -1;
        const int n = m.captured(1).toInt();
        return n <= 255 ? n : -1;
    }
    default:
        return -1;
    }
}

std::optional<ButtonTable::Codes> ButtonActions::entryOf(const QVariant &list)
{
    const int id = list.metaType().id();
    if (id != QMetaType::QVariantList && id != QMetaType::QStringList)
        return std::nullopt;
    const QVariantList items = list.toList();
    if (items.size() != 4)
        return std::nullopt;
    Codes out{};
    for (int i = 0; i < 4; ++i) {
        const int b = byteOf(items[i]);
        if (b < 0)
            return std::nullopt;
        out[size_t(i)] = b;
    }
    return out;
}

const std::vector<int> &ButtonActions::keyCodes()
{
    // Keyboard usages, then the mouse buttons 0xF0 ... 0xF4: the order of the key-name texts.
    static const std::vector<int> codes = [] {
        std::vector<int> c;
        for (int k = 0x04; k <= 0x73; ++k)
            c.push_back(k);
        for (int k : {0x85, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x90, 0x91})
            c.push_back(k);
        for (int k = 0xE0; k <= 0xE7; ++k)
            c.push_back(k);
        for (int k = 0xF0; k <= 0xF4; ++k)
            c.push_back(k);
        return c;
    }();
    return codes;
}

QString ButtonActions::keyName(int code, const QStringList &keyNames)
{
    const std::vector<int> &codes = keyCodes();
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code)
            return keyNames.value(int(i));
    return {};
}

QString ButtonActions::label(const Codes &c, const QStringList &texts, const QStringList &keyNames,
                             const std::function<QString(int)> &macroName)
{
    switch (c[0]) {
    case TypeMouse: {
        static const std::pair<int, int> byButton[] = {{0xF0, 1}, {0xF2, 2}, {0xF1, 3}, {0xF4, 4}, {0xF3, 5}};
        for (const auto &[button, text] : byButton)
            if (button == c[2])
                return textAt(texts, text);
        return textAt(texts, 6);
    }
    case TypeFire:
        return keyName(c[1], keyNames);
    case TypeCombo: {
        QStringList parts;
        for (int i = 0; i < 8; ++i)
            if (c[1] & (1 << i))
                parts << keyName(0xE0 + i, keyNames);
        if (c[2] != 0)
            parts << keyName(c[2], keyNames);
        if (c[3] != 0)
            parts << keyName(c[3], keyNames);
        return parts.join(QLatin1Char('+'));
    }
    case TypeMacro:
        return macroName(c[2]);
    case TypeMedia:
    case TypeWindows:
    case TypeShortcut:
    case TypeDpi:
    case TypeGun:
        for (const Choice &choice : choices)
            if (choice.type == c[0] && choice.code2 == c[2] && (choice.code3 < 0 || choice.code3 == c[3]))
                return textAt(texts, choice.text);
        return {};
    }
    return {};
}

void ButtonActions::setTexts(const QVariant &assign, const QVariant &keyNames)
{
    assignTexts = textList(assign);
    names = textList(keyNames);
}

QString ButtonActions::profileMacro(int slot) const
{
    const QVariant v = store->getData(QStringLiteral("mouseMacroKey/") + QString::number(slot), false);
    const int id = v.metaType().id();
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList)
        return textList(v).join(QLatin1Char(','));
    return v.isNull() ? QString() : v.toString();
}

QString ButtonActions::labelOf(const Codes &codes) const
{
    return label(codes, assignTexts, names, [this](int slot) { return profileMacro(slot); });
}

QString ButtonActions::labelOf(const QVariant &codes)
{
    const QVariant plain = codes.metaType() == QMetaType::fromType<QJSValue>() ? codes.value<QJSValue>().toVariant() : codes;
    const std::optional<Codes> c = entryOf(plain);
    return c ? labelOf(*c) : QString();
}

QString ButtonActions::labelWith(const QVariant &codes, const QVariant &texts, const QVariant &keyNames)
{
    const QVariant plain = codes.metaType() == QMetaType::fromType<QJSValue>() ? codes.value<QJSValue>().toVariant() : codes;
    const std::optional<Codes> c = entryOf(plain);
    if (!c)
        return {};
    return label(*c, textList(texts), textList(keyNames), [this](int slot) { return profileMacro(slot); });
}

QVariantList ButtonActions::matrixOf(const ButtonTable &table) const
{
    QVariantList list;
    for (int k = 0; k < table.count(); ++k)
        for (int code : table.codes(k))
            list << code;
    return list;
}

QVariantList ButtonActions::storedMatrix() const
{
    QVariantList list;
    for (int j = 0; j < Buttons; ++j) {
        std::optional<Codes> stored = entryOf(store->mouseGetKeydefine(j, false));
        if (!stored)
            stored = entryOf(store->mouseGetKeydefine(j, true));
        for (int code : stored.value_or(builtInTable[size_t(j)]))
            list << code;
    }
    return list;
}

QVariantList ButtonActions::gunPeriods()
{
    if (periods.isCallable()) {
        const QJSValue result = periods.call();
        if (!result.isError())
            return result.toVariant().toList();
    }
    if (periodFunction)
        return periodFunction();
    return {10, 10, 10};
}

void ButtonActions::load(bool send)
{
    for (int j = 0; j < Buttons; ++j) {
        // A damaged entry falls back to the factory entry, a damaged factory entry to the
        // built-in table, so the list never shows or sends half-read codes.
        const Codes factory = entryOf(store->mouseGetKeydefine(j, true)).value_or(builtInTable[size_t(j)]);
        const Codes live = entryOf(store->mouseGetKeydefine(j, false)).value_or(factory);
        factoryTable->put(j, factory, labelOf(factory));
        put(j, live, labelOf(live));
    }
    setNeedsSave(false);
    if (send) {
        sendMacros();
        store->mouseSetKeyMatrix(matrixOf(*this), true, gunPeriods());
    }
}

void ButtonActions::save(bool send)
{
    setNeedsSave(false);
    store->mouseSetKeyMatrix(matrixOf(*this), send, gunPeriods());
}

void ButtonActions::revert()
{
    load(false);
}

void ButtonActions::defaults()
{
    for (int k = 0; k < factoryTable->count(); ++k) {
        put(k, factoryTable->codes(k), factoryTable->text(k));
        if (factoryTable->codes(k)[0] == TypeMacro)
            bindMacro(factoryTable->codes(k)[2], factoryTable->text(k));
    }
    edited();
}

void ButtonActions::sendStored()
{
    store->mouseSetKeyMatrix(storedMatrix(), true, gunPeriods());
}

// The macro slots of the buttons that carry a macro get the macros this profile binds there:
// a profile change or reset must not leave another profile's macro playing.
void ButtonActions::sendMacros()
{
    for (int k = 0; k < count(); ++k)
        if (codes(k)[0] == TypeMacro)
            sendMacro(codes(k)[2], text(k));
}

void ButtonActions::setEntry(int button, const QVariantList &list, const QString &entryText)
{
    const std::optional<Codes> c = entryOf(list);
    if (button < 0 || button >= count() || !c)
        return;
    put(button, *c, entryText);
    if ((*c)[0] == TypeMacro)
        bindMacro((*c)[2], entryText);
    edited();
}

bool ButtonActions::choose(int button, const QVariantList &list, const QString &entryText, const QString &macroName)
{
    const std::optional<Codes> c = entryOf(list);
    if (button < 0 || button >= count() || !c)
        return false;
    // Another macro on the same button keeps the codes (the slot is the button's own): then
    // the change is the name the profile binds to the slot.
    if (*c == codes(button) && ((*c)[0] != TypeMacro || macroName == profileMacro((*c)[2])))
        return false;
    setEntry(button, list, entryText);
    return true;
}

bool ButtonActions::toFactory(int button)
{
    if (button < 0 || button >= count() || button >= factoryTable->count())
        return false;
    const Codes f = factoryTable->codes(button);
    if (f == codes(button) && factoryTable->text(button) == text(button))
        return false;
    setEntry(button, {f[0], f[1], f[2], f[3]}, factoryTable->text(button));
    return true;
}

void ButtonActions::sendMacro(int slot, const QString &name)
{
    if (sender.isCallable())
        sender.call({slot, name});
    else if (macros)
        macros->send(slot, name);
}

// A macro assignment needs the macro in the mouse's slot and its name in the profile.
void ButtonActions::bindMacro(int slot, const QString &name)
{
    sendMacro(slot, name);
    store->setData(QStringLiteral("mouseMacroKey/") + QString::number(slot), name);
}

bool ButtonActions::differsFromProfile() const
{
    for (int k = 0; k < count(); ++k) {
        const std::optional<Codes> stored = entryOf(store->mouseGetKeydefine(k, false));
        if (!stored || *stored != codes(k))
            return true;
    }
    return false;
}

void ButtonActions::edited()
{
    setNeedsSave(differsFromProfile());
}

bool ButtonActions::checkOneLeftKey(int selected) const
{
    int leftKeys = 0;
    int only = -1;
    for (int k = 0; k < count(); ++k) {
        if (codes(k)[0] == TypeMouse && codes(k)[2] == LeftButton) {
            ++leftKeys;
            only = k;
        }
    }
    return leftKeys == 1 && only == selected;
}
