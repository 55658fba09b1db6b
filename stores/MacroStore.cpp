#include "MacroStore.h"
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// A corrupt count must not make a reader loop for ever; no macro comes near this.
constexpr int maxEvents = 1 << 16;
constexpr int profilesVisited = 6;   // profile numbers 0 ... 5, the ones the pages use
constexpr int buttonCount = 16;
constexpr int macroType = 4;         // first number of a button entry that plays a macro

QList<QSettings *> visitedProfiles(const QList<QSettings *> &profiles)
{
    QList<QSettings *> visited;
    for (int p = 0; p < profiles.size() && p < profilesVisited; ++p)
        if (profiles[p])
            visited.append(profiles[p]);
    return visited;
}

} // namespace

MacroStore::MacroStore(const QString &modulesDir) : m_dir(modulesDir) {}

bool MacroStore::isValidMacroName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString MacroStore::macroFilePath(const QString &name) const
{
    return m_dir + QStringLiteral("/macro/") + name + QStringLiteral(".bin");
}

bool MacroStore::loadMacroFile(const QVariant &macroFileName, const QString &chosenPath) const
{
    const QString name = macroFileName.toString();
    if (!isValidMacroName(name) || chosenPath.isEmpty())
        return false;
    const QString target = macroFilePath(name);
    if (QFile::exists(target))
        return true;  // an import never replaces an existing macro
    QDir().mkpath(m_dir + QStringLiteral("/macro"));
    return StoreFiles::copyIfAbsent(chosenPath, target) || QFile::exists(target);
}

bool MacroStore::saveMacroFile(const QVariant &macroFileName, const QString &chosenPath) const
{
    const QString name = macroFileName.toString();
    if (!isValidMacroName(name) || chosenPath.isEmpty())
        return false;
    const QString source = macroFilePath(name);
    if (!QFile::exists(source))
        return false;
    return StoreFiles::replaceWithCopy(source, chosenPath);
}

bool MacroStore::createMacroIni(const QVariant &name, const QVariant &macroIndex) const
{
    const QString n = name.toString();
    if (!isValidMacroName(n))
        return false;
    QSettings file(macroFilePath(n), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("config"));
    file.setValue(QStringLiteral("index"), macroIndex.toUInt());
    file.setValue(QStringLiteral("total"), 0);
    file.setValue(QStringLiteral("repeat"), 1);
    file.setValue(QStringLiteral("did"), -1);
    file.endGroup();
    file.sync();
    return file.status() == QSettings::NoError;
}

bool MacroStore::modifyMacroNameUpdateProfile(const QVariant &oldname, const QVariant &newname,
                                              const QList<QSettings *> &profiles) const
{
    const QString oldName = oldname.toString();
    const QString newName = newname.toString();
    if (!isValidMacroName(oldName) || !isValidMacroName(newName))
        return false;
    const QString oldPath = macroFilePath(oldName);
    if (!QFile::exists(oldPath))
        return false;
    // Rename first: bindings follow only a macro that really has the new name, so a failed
    // rename (another macro already has it) cannot rebind buttons to the wrong macro.
    if (!QFile::rename(oldPath, macroFilePath(newName)))
        return false;

    for (QSettings *profile : visitedProfiles(profiles)) {
        bool changed = false;
        profile->beginGroup(QStringLiteral("mouseMacroKey"));
        const QStringList slotKeys = profile->childKeys();
        for (const QString &slotKey : slotKeys) {
            if (StoreFiles::toText(profile->value(slotKey)) == oldName) {
                profile->setValue(slotKey, newName);
                changed = true;
            }
        }
        profile->endGroup();
        if (changed)
            profile->sync();
    }
    return true;
}

void MacroStore::deleteMacroUpdateProfile(const QVariant &macroName, const QList<QSettings *> &profiles,
                                          QSettings *defaults) const
{
    const QString name = macroName.toString();
    if (!isValidMacroName(name))
        return;
    for (QSettings *profile : visitedProfiles(profiles)) {
        bool changed = false;
        for (int k = 0; k < buttonCount; ++k) {
            const QString key = QStringLiteral("mouseKeyMatrix/") + QString::number(k);
            const QVariantList entry = StoreFiles::toList(profile->value(key));
            if (entry.size() < 3 || entry[0].toInt() != macroType)
                continue;
            const QString slotKey = QStringLiteral("mouseMacroKey/") + QString::number(entry[2].toInt());
            if (StoreFiles::toText(profile->value(slotKey)) != name)
                continue;
            const QVariant factory = defaults ? defaults->value(key) : QVariant();
            if (factory.isValid())
                profile->setValue(key, factory);
            else
                profile->remove(key);
            changed = true;
        }
        if (changed)
            profile->sync();
    }
}

bool MacroStore::deleteMacroIni(const QVariant &name) const
{
    const QString n = name.toString();
    if (!isValidMacroName(n))
        return false;
    const QString path = macroFilePath(n);
    return QFile::exists(path) && QFile::remove(path);
}

bool MacroStore::saveMacroIni(const QVariant &name, const QStringList &macros, const QVariant &repeat) const
{
    const QString n = name.toString();
    if (!isValidMacroName(n))
        return false;
    const QString path = macroFilePath(n);
    if (!QFile::exists(path))
        return false;
    QSettings file(path, QSettings::IniFormat);
    file.remove(QStringLiteral("macro"));
    file.setValue(QStringLiteral("config/total"), int(macros.size()));
    file.setValue(QStringLiteral("config/repeat"), repeat);
    for (int i = 0; i < macros.size(); ++i)
        file.setValue(QStringLiteral("macro/") + QString::number(i), macros[i]);
    file.sync();
    return file.status() == QSettings::NoError;
}

QStringList MacroStore::loadMacroIni(const QVariant &name) const
{
    const QString n = name.toString();
    if (!isValidMacroName(n))
        return {};
    const QString path = macroFilePath(n);
    if (!QFile::exists(path))
        return {};
    QSettings file(path, QSettings::IniFormat);
    const int total = qMin(file.value(QStringLiteral("config/total")).toInt(), maxEvents);
    QStringList events;
    for (int i = 0; i < total; ++i) {
        // An event written by hand without quotes reads as a list; its comma is put back.
        events.append(StoreFiles::toText(file.value(QStringLiteral("macro/") + QString::number(i),
                                                    QStringLiteral("0")),
                                         QStringLiteral(",")));
    }
    events.append(StoreFiles::toText(file.value(QStringLiteral("config/repeat"), QStringLiteral("0"))));
    return events;
}
