/*
 * Reads and writes ordered name lists kept under fixed keys of setting/name.bin, opening the file
 * afresh on each call; keyForType maps the type numbers to those keys.
 */
#include "NameListStore.h"
#include "IniFile.h"

NameListStore::NameListStore(const QString &modulesDir) : m_dir(modulesDir) {}

QString NameListStore::nameFilePath() const
{
    return m_dir + QStringLiteral("/setting/name.bin");
}

QString NameListStore::keyForType(uint type)
{
    switch (type) {
    case 0: return QStringLiteral("macro/macroName");
    case 1: return QStringLiteral("gun/gunName");
    case 2: return QStringLiteral("profile/profileName");
    case 3: return QStringLiteral("gun/selectGun");
    default: return {};
    }
}

bool NameListStore::updataNameList(const QVariant &type, const QStringList &nameList) const
{
    const QString key = keyForType(type.toUInt());
    // An unknown type counts as success: nothing is written and the caller sees no failure.
    if (key.isEmpty())
        return true;
    QStringList list = nameList;
    // Only a single item gets the sentinel, e.g. ["a"] is stored as ["a", sentinel], while two or
    // more items are stored as given.
    if (list.size() == 1)
        list.append(sentinel);
    IniFile file(nameFilePath());
    if (list.isEmpty())
        file.remove(key);
    else
        file.setValue(key, list);
    return StoreFiles::syncOrWarn(file, "updataNameList");
}

QVariantList NameListStore::getNameList(const QVariant &type) const
{
    const QString key = keyForType(type.toUInt());
    if (key.isEmpty())
        return {};
    return StoreFiles::toList(IniFile(nameFilePath()).value(key, 0));
}
