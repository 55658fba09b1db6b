#include "MacroStore.h"
#include "AtomicFile.h"
#include "FileSystem.h"
#include "IniFile.h"
#include "NameListStore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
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
    if (FileSystem::current().link(QFile::encodeName(from), QFile::encodeName(to)) == 0)
        return FileSystem::syncFolderOf(QFile::encodeName(to));  // before any binding names it
    if (errno == EEXIST)
        return false;
    // A file system without hard links: a complete copy under the new name.
    return StoreFiles::copyIfAbsent(from, to, MacroStore::maxFileBytes);
}

// The button entries of `profile` bound to a macro that `unbound` selects, reset to the
// factory entry (removed when the factory has none). Returns the buttons changed.
template <typename Unbound>
QList<int> unbind(IniFile *profile, IniFile *defaults, Unbound unbound, QMap<QString, QVariant> *previous = nullptr)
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
        if (previous)
            previous->insert(key, profile->value(key));
        const QVariant factory = defaults ? defaults->value(key) : QVariant();
        if (factory.isValid())
            profile->setValue(key, factory);
        else
            profile->remove(key);
        changed.append(k);
    }
    return changed;
}

QStringList macroNames(const NameListStore &names)
{
    QStringList list;
    for (const QVariant &v : names.getNameList(0))
        list.append(v.toString());
    if (list.size() == 2 && list[1] == NameListStore::sentinel)
        list.removeLast();
    return list;
}

bool removeFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (FileSystem::current().unlink(name) != 0)
        return errno == ENOENT;
    FileSystem::syncFolderOf(name);
    return true;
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

bool MacroStore::loadMacroFile(const QVariant &macroFileName, const QString &chosenPath, QString *error) const
{
    const QString name = macroFileName.toString();
    if (!isValidMacroName(name) || chosenPath.isEmpty())
        return false;
    const QString target = macroFilePath(name);
    if (QFile::exists(target))
        return true;  // an import never replaces an existing macro
    FileSystem::makeFolders(QFile::encodeName(m_dir + QStringLiteral("/macro")));
    return StoreFiles::copyIfAbsent(chosenPath, target, maxFileBytes, error) || QFile::exists(target);
}

bool MacroStore::saveMacroFile(const QVariant &macroFileName, const QString &chosenPath) const
{
    const QString name = macroFileName.toString();
    if (!isValidMacroName(name) || chosenPath.isEmpty())
        return false;
    const QString source = macroFilePath(name);
    if (!QFile::exists(source))
        return false;
    return StoreFiles::replaceWithCopy(source, chosenPath, maxFileBytes);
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
        // Back to the old name everywhere; the old file is still there. A profile that could
        // not be put back is still bound to the new name, which then keeps its file.
        bool undone = true;
        for (const auto &[profile, keys] : rebound) {
            for (const QString &key : keys)
                profile->setValue(key, oldName);
            undone = StoreFiles::syncOrWarn(*profile, "modifyMacroNameUpdateProfile") && undone;
        }
        if (undone)
            removeFile(newPath);
        return false;
    }
    // 3. The old name goes last.
    if (!removeFile(oldPath))
        qWarning("modifyMacroNameUpdateProfile: %s could not be removed", qPrintable(oldPath));
    return true;
}

QString MacroStore::intentPath() const
{
    return m_dir + QStringLiteral("/macro/.pending");
}

bool MacroStore::writeIntent(const QString &op, const QString &a, const QString &b) const
{
    QString error;
    if (!FileSystem::makeFolders(QFile::encodeName(m_dir + QStringLiteral("/macro")))) {
        qWarning("%s: %s cannot be made (%s); nothing changed", qPrintable(op), qPrintable(m_dir + QStringLiteral("/macro")),
                 std::strerror(errno));
        return false;
    }
    if (AtomicFile::replace(intentPath(), IniFile::wholeFileText({{QStringLiteral("pending/op"), op},
                                                                  {QStringLiteral("pending/name"), a},
                                                                  {QStringLiteral("pending/newName"), b}}),
                            &error))
        return true;
    qWarning("%s: %s was not written (%s); nothing changed", qPrintable(op), qPrintable(intentPath()), qPrintable(error));
    return false;
}

void MacroStore::clearIntent() const
{
    if (!removeFile(intentPath()))
        qWarning("%s could not be removed", qPrintable(intentPath()));
}

// Steps of a rename after the new name exists beside the old one; each can be run again.
bool MacroStore::renameForward(const QString &oldName, const QString &newName, const QList<IniFile *> &profiles,
                               QList<QPair<IniFile *, QStringList>> *rebound) const
{
    const NameListStore names(m_dir);
    // 1. Both names listed, the new one in the old one's place.
    QStringList list = macroNames(names);
    if (!list.contains(newName)) {
        const qsizetype at = list.indexOf(oldName);
        list.insert(at < 0 ? list.size() : at + 1, newName);
        if (!names.updataNameList(0, list))
            return false;
    }
    // 2. The bindings, one profile file at a time; each file is written whole or not at all.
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
        if (!StoreFiles::syncOrWarn(*profile, "renameMacro"))
            return false;
        if (rebound)
            rebound->append({profile, slotKeys});
    }
    // 3. The old name leaves the list, then its file goes.
    list = macroNames(names);
    if (list.removeAll(oldName) > 0 && !names.updataNameList(0, list))
        return false;
    if (!removeFile(macroFilePath(oldName)))
        qWarning("renameMacro: %s could not be removed", qPrintable(macroFilePath(oldName)));
    return true;
}

bool MacroStore::renameMacro(const QVariant &oldname, const QVariant &newname, const QList<IniFile *> &profiles) const
{
    const QString oldName = oldname.toString();
    const QString newName = newname.toString();
    if (!isValidMacroName(oldName) || !isValidMacroName(newName) || oldName == newName)
        return false;
    const QString oldPath = macroFilePath(oldName);
    const QString newPath = macroFilePath(newName);
    const NameListStore names(m_dir);
    const QStringList before = macroNames(names);
    if (!QFile::exists(oldPath) || QFile::exists(newPath) || before.contains(newName))
        return false;
    if (!writeIntent(QStringLiteral("rename"), oldName, newName))
        return false;
    // The macro answers to both names; a name taken meanwhile fails here.
    if (!addName(oldPath, newPath)) {
        clearIntent();
        return false;
    }
    QList<QPair<IniFile *, QStringList>> rebound;
    if (renameForward(oldName, newName, profiles, &rebound)) {
        clearIntent();
        return true;
    }
    // Back to the old name everywhere. Only when every binding is back does the new name go;
    // otherwise both names stay listed with their files.
    bool undone = true;
    for (const auto &[profile, keys] : rebound) {
        for (const QString &key : keys)
            profile->setValue(key, oldName);
        undone = StoreFiles::syncOrWarn(*profile, "renameMacro") && undone;
    }
    if (undone && QFile::exists(oldPath)) {
        const QStringList now = macroNames(names);
        QStringList list = now;
        if (!list.contains(oldName))
            list.insert(qMax(0, list.indexOf(newName)), oldName);
        list.removeAll(newName);
        if (list == now || names.updataNameList(0, list))
            removeFile(newPath);
    }
    clearIntent();
    return false;
}

// Steps of a delete; each can be run again.
bool MacroStore::deleteForward(const QString &name, const QList<IniFile *> &profiles, IniFile *defaults,
                               QList<QPair<IniFile *, QMap<QString, QVariant>>> *unbound) const
{
    for (IniFile *profile : visitedProfiles(profiles)) {
        QMap<QString, QVariant> previous;
        if (unbind(profile, defaults, [&](const QString &bound) { return bound == name; }, &previous).isEmpty())
            continue;
        if (!StoreFiles::syncOrWarn(*profile, "deleteMacro"))
            return false;
        if (unbound)
            unbound->append({profile, previous});
    }
    const NameListStore names(m_dir);
    QStringList list = macroNames(names);
    if (list.removeAll(name) > 0 && !names.updataNameList(0, list))
        return false;
    if (!removeFile(macroFilePath(name)))
        qWarning("deleteMacro: %s could not be removed", qPrintable(macroFilePath(name)));
    return true;
}

bool MacroStore::deleteMacro(const QVariant &macroName, const QList<IniFile *> &profiles, IniFile *defaults) const
{
    const QString name = macroName.toString();
    if (!isValidMacroName(name))
        return false;
    if (!writeIntent(QStringLiteral("delete"), name, QString()))
        return false;
    QList<QPair<IniFile *, QMap<QString, QVariant>>> unbound;
    const bool ok = deleteForward(name, profiles, defaults, &unbound);
    if (!ok) {
        // The bindings come back (the macro is still listed and has its file).
        for (const auto &[profile, previous] : unbound) {
            for (auto it = previous.begin(); it != previous.end(); ++it)
                profile->setValue(it.key(), it.value());
            StoreFiles::syncOrWarn(*profile, "deleteMacro");
        }
    }
    clearIntent();
    return ok;
}

namespace {

// Whether two paths name one file (the rename's second name is a hard link of the first).
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0
           && S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool boundAnywhere(const QString &name, const QList<IniFile *> &profiles)
{
    for (IniFile *profile : profiles) {
        for (const QString &slot : profile->childKeys(QStringLiteral("mouseMacroKey"))) {
            if (StoreFiles::toText(profile->value(QStringLiteral("mouseMacroKey/") + slot)) == name)
                return true;
        }
    }
    return false;
}

} // namespace

// Why a rename record does not describe a rename of ours left half-way, or "" when it does.
// A record can come from elsewhere (a synced folder, a backup put back), and completing it
// deletes the old macro and moves its buttons: it is followed only while the new name is the
// old file's own second name and is listed nowhere but where the rename itself lists it.
QString MacroStore::renameRecordProblem(const QString &oldName, const QString &newName,
                                        const QList<IniFile *> &profiles) const
{
    const QString oldPath = macroFilePath(oldName), newPath = macroFilePath(newName);
    const QStringList listed = macroNames(NameListStore(m_dir));
    const bool oldExists = QFileInfo::exists(oldPath);
    const bool newExists = QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink();
    const qsizetype newAt = listed.indexOf(newName), oldAt = listed.indexOf(oldName);
    // The rename lists the new name right after the old one, and then drops the old one.
    const bool listedByUs = newAt < 0 || oldAt < 0 || newAt == oldAt + 1;
    if (!oldExists && !newExists)
        return QStringLiteral("neither macro file exists");
    if (!oldExists) {
        // The last step (the old file's removal) was done: nothing may still name the old one.
        if (listed.contains(oldName) || boundAnywhere(oldName, visitedProfiles(profiles)))
            return QStringLiteral("the macro \"%1\" has no file but is still in use").arg(oldName);
        return {};
    }
    if (newExists && !sameFile(oldPath, newPath))
        return QStringLiteral("\"%1\" is another macro's file").arg(newPath);
    if (!listedByUs || (!newExists && newAt >= 0))
        return QStringLiteral("\"%1\" is a listed macro").arg(newName);
    return {};
}

void MacroStore::setRecordAside(const QString &problem) const
{
    const QByteArray record = QFile::encodeName(intentPath());
    QString aside;
    for (int n = 1;; ++n) {
        aside = intentPath() + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        if (!QFileInfo::exists(aside) && !QFileInfo(aside).isSymLink())
            break;
    }
    FileSystem &fs = FileSystem::current();
    const QByteArray to = QFile::encodeName(aside);
    // A second name that never replaces anything, then the record's own name goes.
    if (fs.link(record, to) != 0 || fs.unlink(record) != 0 || !FileSystem::syncFolderOf(record)) {
        qWarning("%s: %s; the record was not followed and could not be set aside", qPrintable(intentPath()),
                 qPrintable(problem));
        return;
    }
    qWarning("%s: %s; the record was not followed, no macro was changed, and it was set aside as %s",
             qPrintable(intentPath()), qPrintable(problem), qPrintable(aside));
}

bool MacroStore::finishInterrupted(const QList<IniFile *> &profiles, IniFile *defaults) const
{
    if (!QFile::exists(intentPath()))
        return false;
    const IniFile intent(intentPath());
    const QString op = intent.value(QStringLiteral("pending/op")).toString();
    const QString name = intent.value(QStringLiteral("pending/name")).toString();
    const QString newName = intent.value(QStringLiteral("pending/newName")).toString();
    bool done = true;
    if (op == QLatin1String("rename") && isValidMacroName(name) && isValidMacroName(newName) && name != newName) {
        const QString oldPath = macroFilePath(name), newPath = macroFilePath(newName);
        const QString problem = renameRecordProblem(name, newName, profiles);
        if (!problem.isEmpty()) {
            setRecordAside(problem);
            return true;
        }
        if (QFileInfo::exists(oldPath)) {
            // Killed before the new name existed: the rename starts again from there.
            done = (QFileInfo::exists(newPath) || addName(oldPath, newPath)) && renameForward(name, newName, profiles, nullptr);
        }
    } else if (op == QLatin1String("delete") && isValidMacroName(name)) {
        done = deleteForward(name, profiles, defaults, nullptr);
    } else {
        setRecordAside(QStringLiteral("not a record of a rename or delete"));
        return true;
    }
    if (done) {
        qDebug("%s: the interrupted %s of macro \"%s\" was completed", qPrintable(intentPath()), qPrintable(op),
               qPrintable(name));
        clearIntent();
    }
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
    return QFile::exists(path) && removeFile(path);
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
