#include "MacroStore.h"
#include "IniFile.h"
#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {

// A corrupt count must not make a reader loop for ever; no macro comes near this.
constexpr int maxEvents = 1 << 16;
constexpr int profilesVisited = 6;   // profile numbers 0 ... 5, the ones the pages use
constexpr int buttonCount = 16;
constexpr int macroType = 4;         // first number of a button entry that plays a macro

QList<IniFile *> visitedProfiles(const QList<IniFile *> &profiles)
{
    QList<IniFile *> visited;
    for (int p = 0; p < profiles.size() && p < profilesVisited; ++p)
        if (profiles[p])
            visited.append(profiles[p]);
    return visited;
}

// Gives the macro file a second name. Fails when that name exists already.
bool addName(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // A file system without hard links: a complete copy under the new name.
    return StoreFiles::copyIfAbsent(from, to);
}

// The button entries of `profile` bound to a macro that `unbound` selects, reset to the
// factory entry (removed when the factory has none). Returns the buttons changed.
template <typename Unbound>
QList<int> unbind(IniFile *profile, IniFile *defaults, Unbound unbound)
{
    QList<int> changed;
    for (int k = 0; k < buttonCount; ++k) {
        const QString key = QStringLiteral("mouseKeyMatrix/") + QString::number(k);
        const QVariantList entry = StoreFiles::toList(profile->value(key));
        if (entry.size() < 3 || entry[0].toInt() != macroType)
            continue;
        const QString slotKey = QStringLiteral("mouseMacroKey/") + QString::number(entry[2].toInt());
        if (!unbound(StoreFiles::toText(profile->value(slotKey))))
            continue;
        const QVariant factory = defaults ? defaults->value(key) : QVariant();
        if (factory.isValid())
            profile->setValue(key, factory);
        else
            profile->remove(key);
        changed.append(k);
    }
    return changed;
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
    IniFile file(macroFilePath(n));
    file.setValue(QStringLiteral("config/index"), macroIndex.toUInt());
    file.setValue(QStringLiteral("config/total"), 0);
    file.setValue(QStringLiteral("config/repeat"), 1);
    file.setValue(QStringLiteral("config/did"), -1);
    return StoreFiles::syncOrWarn(file, "createMacroIni");
}

bool MacroStore::modifyMacroNameUpdateProfile(const QVariant &oldname, const QVariant &newname,
                                              const QList<IniFile *> &profiles) const
{
    const QString oldName = oldname.toString();
    const QString newName = newname.toString();
    if (!isValidMacroName(oldName) || !isValidMacroName(newName))
        return false;
    const QString oldPath = macroFilePath(oldName);
    const QString newPath = macroFilePath(newName);
    if (!QFile::exists(oldPath) || oldName == newName)
        return false;
    // 1. The macro answers to both names; a name that is taken fails here and nothing changed.
    if (!addName(oldPath, newPath))
        return false;

    // 2. Bindings follow, one profile file at a time; each file is written whole or not at all.
    QList<QPair<IniFile *, QStringList>> rebound;
    bool ok = true;
    for (IniFile *profile : visitedProfiles(profiles)) {
        QStringList slotKeys;
        for (const QString &slot : profile->childKeys(QStringLiteral("mouseMacroKey"))) {
            const QString key = QStringLiteral("mouseMacroKey/") + slot;
            if (StoreFiles::toText(profile->value(key)) == oldName) {
                profile->setValue(key, newName);
                slotKeys.append(key);
            }
        }
        if (slotKeys.isEmpty())
            continue;
        if (!StoreFiles::syncOrWarn(*profile, "modifyMacroNameUpdateProfile")) {
            ok = false;
            break;
        }
        rebound.append({profile, slotKeys});
    }
    if (!ok) {
        // Back to the old name everywhere; the old file is still there.
        for (const auto &[profile, keys] : rebound) {
            for (const QString &key : keys)
                profile->setValue(key, oldName);
            StoreFiles::syncOrWarn(*profile, "modifyMacroNameUpdateProfile");
        }
        QFile::remove(newPath);
        return false;
    }
    // 3. The old name goes last.
    if (!QFile::remove(oldPath))
        qWarning("modifyMacroNameUpdateProfile: %s could not be removed", qPrintable(oldPath));
    return true;
}

void MacroStore::deleteMacroUpdateProfile(const QVariant &macroName, const QList<IniFile *> &profiles,
                                          IniFile *defaults) const
{
    const QString name = macroName.toString();
    if (!isValidMacroName(name))
        return;
    for (IniFile *profile : visitedProfiles(profiles)) {
        if (!unbind(profile, defaults, [&](const QString &bound) { return bound == name; }).isEmpty())
            StoreFiles::syncOrWarn(*profile, "deleteMacroUpdateProfile");
    }
}

int MacroStore::repairBindings(const QList<IniFile *> &profiles, IniFile *defaults) const
{
    int repaired = 0;
    for (IniFile *profile : visitedProfiles(profiles)) {
        QStringList missing;
        const QList<int> buttons = unbind(profile, defaults, [&](const QString &bound) {
            if (!isValidMacroName(bound) || QFile::exists(macroFilePath(bound)))
                return false;
            missing.append(bound);
            return true;
        });
        for (int i = 0; i < buttons.size(); ++i)
            qDebug("%s: button %d was bound to the missing macro \"%s\"; reset to its factory assignment",
                   qPrintable(profile->fileName()), buttons[i], qPrintable(missing[i]));
        if (!buttons.isEmpty())
            StoreFiles::syncOrWarn(*profile, "repair of macro bindings");
        repaired += buttons.size();
    }
    return repaired;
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
    IniFile file(path);
    file.remove(QStringLiteral("macro"));
    file.setValue(QStringLiteral("config/total"), int(macros.size()));
    file.setValue(QStringLiteral("config/repeat"), repeat);
    for (int i = 0; i < macros.size(); ++i)
        file.setValue(QStringLiteral("macro/") + QString::number(i), macros[i]);
    return StoreFiles::syncOrWarn(file, "saveMacroIni");
}

QStringList MacroStore::loadMacroIni(const QVariant &name) const
{
    const QString n = name.toString();
    if (!isValidMacroName(n))
        return {};
    const QString path = macroFilePath(n);
    if (!QFile::exists(path))
        return {};
    const IniFile file(path);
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
