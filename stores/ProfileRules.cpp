/*
 * Keeps the rules that pick a profile from the running application's name, together with an on/off
 * flag and a default profile, in an INI file. reload fills the in-memory state (on, fallback,
 * list) from the file and holds it to bounds on file size, rule count and name length; a file
 * beyond them is kept aside and rewritten with what was read. Every change builds the next state
 * and passes it to write, which replaces the file's keys and takes the new state into memory only
 * after a successful sync. profileFor and hasRule compare names through matchKey, so a rule
 * matches regardless of path, case or a .desktop ending.
 */
#include "ProfileRules.h"

#include "AtomicFile.h"
#include "FileSystem.h"
#include "IniFile.h"
#include "StoreFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {
const QString enabledKey = QStringLiteral("autoProfiles/enabled");
const QString defaultKey = QStringLiteral("autoProfiles/default");
const QString rulesGroup = QStringLiteral("rules");

bool validProfile(int profile)
{
    return profile >= 0 && profile < ProfileRules::profileCount;
}

// An integer from the file, or `fallback` when the text is none.
int readInt(const QVariant &value, int fallback)
{
    // The text is trimmed first, so " 3 " gives 3, while "x" or an empty value gives the fallback.
    bool ok = false;
    const int number = StoreFiles::toText(value).trimmed().toInt(&ok);
    return ok ? number : fallback;
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // The sizes are compared before any byte is read; either file failing to open counts as
    // different.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    // Both files are read in chunks of the same length, so equal-sized files stay aligned chunk
    // for chunk.
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

// Keeps the file's bytes as "<path>.damaged" (or -2, -3 ... beside a different older copy),
// once: as a second name of the same bytes where the file system allows it, otherwise as a
// copy. The name kept, or "" (and *error) when none could be made.
QString keepAside(const QString &path, QString *error)
{
    QString aside;
    // Tries .damaged, then .damaged-2, .damaged-3 and so on; the first free name is taken, but a
    // taken name that already holds the same bytes is returned, so repeating the repair of an
    // unchanged file adds no new copy.
    for (int n = 1;; ++n) {
        aside = path + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        if (!QFileInfo::exists(aside))
            break;
        if (sameBytes(path, aside))
            return aside;
    }
    // The file a symbolic link names: the link itself is no copy of the bytes.
    const QString source = QFileInfo(path).canonicalFilePath();
    // A second name for the same bytes is kept only once its folder is synced; if either step
    // fails, the bytes are read and written whole through AtomicFile instead.
    if (FileSystem::current().link(QFile::encodeName(source), QFile::encodeName(aside)) == 0
        && FileSystem::syncFolderOf(QFile::encodeName(aside)))
        return aside;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    if (!AtomicFile::replace(aside, file.readAll(), error))
        return {};
    return aside;
}
} // namespace

QString ProfileRules::defaultPath()
{
    return StoreFiles::defaultModulesDir() + QStringLiteral("/setting/autoProfiles.bin");
}

ProfileRules::ProfileRules(const QString &p) : path(p)
{
    reload();
}

QString ProfileRules::matchKey(const QString &name)
{
    // Example: " /usr/share/applications/Firefox.desktop " is trimmed, cut after its last slash to
    // "Firefox.desktop", loses the eight-character ending and folds to "firefox".
    QString key = name.trimmed();
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        key = key.mid(slash + 1);
    if (key.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        key.chop(8);
    return key.toCaseFolded();
}

void ProfileRules::reload()
{
    bool overLimit = false;
    // A file beyond the bound is read up to it, cut after its last whole line there.
    QString readFrom = path;
    std::unique_ptr<QTemporaryDir> headDir;
    if (QFileInfo(path).size() > maxFileBytes) {
        overLimit = true;
        QFile whole(path);
        QByteArray head;
        if (whole.open(QIODevice::ReadOnly))
            head = whole.read(maxFileBytes);
        // Cutting after the last newline drops a half line at the bound; a head with no newline at
        // all gives lastIndexOf -1 and becomes empty.
        head.truncate(head.lastIndexOf('\n') + 1);
        // headDir is held until reload returns, so the temporary head file exists while IniFile
        // reads it.
        headDir = std::make_unique<QTemporaryDir>();
        readFrom = headDir->filePath(QStringLiteral("head.bin"));
        QFile copy(readFrom);
        if (!headDir->isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(head) != head.size())
            readFrom = path;  // no room for the head: the whole file is read, the bounds still hold
    }
    const IniFile file(readFrom);
    damaged = file.wasDamaged();
    const QString enabledText = StoreFiles::toText(file.value(enabledKey)).trimmed().toLower();
    // Only "true" or "1", in any case and with spaces around, turns the rules on; anything else, a
    // missing key included, leaves them off.
    on = enabledText == QLatin1String("true") || enabledText == QLatin1String("1");
    // A missing, non-numeric or out-of-range default falls back to leaveAsIs.
    fallback = readInt(file.value(defaultKey), leaveAsIs);
    if (!validProfile(fallback))
        fallback = leaveAsIs;
    list.clear();
    // The rules the file has, by number up to its size (numbers may be missing).
    const int size = readInt(file.value(rulesGroup + QStringLiteral("/size")), 0);
    QList<int> numbers;
    for (const QString &key : file.allKeys()) {
        const QStringList parts = key.split(QLatin1Char('/'));
        bool ok = false;
        const int number = parts.size() == 3 && parts[0] == rulesGroup ? parts[1].toInt(&ok) : 0;
        if (ok && number >= 1 && number <= size && !numbers.contains(number))
            numbers.append(number);
    }
    // Sorting by number makes the lower-numbered of two rules for one application the one that
    // holds.
    std::sort(numbers.begin(), numbers.end());
    // A rule without an application or with a profile out of range is skipped; of two rules
    // for one application the first holds.
    QSet<QString> seen;
    for (const int i : std::as_const(numbers)) {
        const QString prefix = rulesGroup + QLatin1Char('/') + QString::number(i) + QLatin1Char('/');
        Rule rule{StoreFiles::toText(file.value(prefix + QStringLiteral("application"))).trimmed(),
                  readInt(file.value(prefix + QStringLiteral("profile")), leaveAsIs)};
        // An over-long name is not cut to fit: its rule is dropped and the file is marked for
        // repair.
        if (rule.application.size() > maxApplicationLength) {
            overLimit = true;
            continue;
        }
        const QString key = matchKey(rule.application);
        if (key.isEmpty() || !validProfile(rule.profile) || seen.contains(key))
            continue;
        // The limit trips only when a further valid rule arrives, so a file with exactly maxRules
        // valid rules is not over it.
        if (list.size() == maxRules) {
            overLimit = true;
            break;
        }
        seen.insert(key);
        list.append(rule);
    }
    // An over-limit file is marked damaged even when IniFile found no fault, and is rewritten to
    // hold only what was read.
    if (overLimit) {
        damaged = true;
        repairOverLimit();
    }
}

void ProfileRules::repairOverLimit()
{
    // Runs from reload once on, fallback and list are set; the rewritten file holds exactly that
    // state, so the next reload finds it within bounds.
    const QString shownPath = QDir::toNativeSeparators(path);
    QString why;
    const QString aside = keepAside(path, &why);
    if (aside.isEmpty()) {
        // Written over only once its bytes are kept; until then the file stays as it is.
        qWarning().noquote() << "quillon:" << shownPath << "holds more than the automatic profile rules may;"
                             << "it could not be kept aside:" << why;
        return;
    }
    qWarning().noquote() << "quillon:" << shownPath << "holds more than the automatic profile rules may"
                         << QStringLiteral("(%1 rules, %2 characters a name, %3 MiB);")
                                .arg(maxRules).arg(maxApplicationLength).arg(maxFileBytes >> 20)
                         << "its bytes were kept in" << QDir::toNativeSeparators(aside)
                         << "and the rules read from it are kept";
    // The file is replaced with this text alone, so keys outside these are not carried over, and
    // the rules are renumbered from 1 without gaps.
    QMap<QString, QVariant> map;
    map.insert(enabledKey, on ? QStringLiteral("true") : QStringLiteral("false"));
    map.insert(defaultKey, QString::number(fallback));
    for (int i = 0; i < list.size(); ++i) {
        const QString prefix = rulesGroup + QLatin1Char('/') + QString::number(i + 1) + QLatin1Char('/');
        map.insert(prefix + QStringLiteral("application"), list[i].application);
        map.insert(prefix + QStringLiteral("profile"), QString::number(list[i].profile));
    }
    map.insert(rulesGroup + QStringLiteral("/size"), QString::number(list.size()));
    QString error;
    if (!AtomicFile::replace(path, IniFile::wholeFileText(map), &error))
        qWarning().noquote() << "quillon: the automatic profile rules could not be written to" << shownPath + QLatin1Char(':') << error;
}

bool ProfileRules::write(bool newOn, int newFallback, const QList<Rule> &newList)
{
    // Removing the whole rules group first leaves no stale higher numbers when the new list is
    // shorter than the old one.
    IniFile file(path);
    file.setValue(enabledKey, newOn ? QStringLiteral("true") : QStringLiteral("false"));
    file.setValue(defaultKey, QString::number(newFallback));
    file.remove(rulesGroup);
    for (int i = 0; i < newList.size(); ++i) {
        const QString prefix = rulesGroup + QLatin1Char('/') + QString::number(i + 1) + QLatin1Char('/');
        file.setValue(prefix + QStringLiteral("application"), newList[i].application);
        file.setValue(prefix + QStringLiteral("profile"), QString::number(newList[i].profile));
    }
    file.setValue(rulesGroup + QStringLiteral("/size"), QString::number(newList.size()));
    if (!file.sync()) {
        error = file.errorString();
        qWarning().noquote() << "quillon: the automatic profile rules could not be written to"
                             << QDir::toNativeSeparators(path) + QLatin1Char(':') << error;
        reload();  // what the file holds is what is in force
        return false;
    }
    // Memory takes the new state only here, after the sync succeeded; a failure leaves error set
    // for the caller.
    error.clear();
    on = newOn;
    fallback = newFallback;
    list = newList;
    return true;
}

bool ProfileRules::setEnabled(bool enabled)
{
    return write(enabled, fallback, list);
}

bool ProfileRules::setDefaultProfile(int profile)
{
    // leaveAsIs is accepted as a default besides the profile numbers 0 to profileCount-1.
    if (profile != leaveAsIs && !validProfile(profile)) {
        error = QStringLiteral("profile %1 does not exist").arg(profile);
        return false;
    }
    return write(on, profile, list);
}

bool ProfileRules::setRule(const QString &application, int profile)
{
    // The same bound reload applies, measured on the trimmed name, so a name accepted here is not
    // dropped by a later reload.
    if (application.trimmed().size() > maxApplicationLength) {
        error = QStringLiteral("an application name has at most %1 characters").arg(maxApplicationLength);
        return false;
    }
    const QString key = matchKey(application);
    if (key.isEmpty() || !validProfile(profile)) {
        error = key.isEmpty() ? QStringLiteral("no application given")
                              : QStringLiteral("profile %1 does not exist").arg(profile);
        return false;
    }
    QList<Rule> next = list;
    // Matching is by key, not text: "Firefox" changes the profile of an existing rule for
    // "/usr/bin/firefox" and keeps its stored name; the rule limit applies only to a new rule.
    auto it = std::find_if(next.begin(), next.end(), [&](const Rule &r) { return matchKey(r.application) == key; });
    if (it != next.end()) {
        it->profile = profile;
    } else if (next.size() >= maxRules) {
        error = QStringLiteral("there are %1 rules already; remove one first").arg(maxRules);
        return false;
    } else {
        next.append({application.trimmed(), profile});
    }
    return write(on, fallback, next);
}

bool ProfileRules::removeRule(const QString &application)
{
    const QString key = matchKey(application);
    QList<Rule> next = list;
    // Every rule whose key matches is removed, and the name given need not equal the stored one.
    const auto removed = next.removeIf([&](const Rule &r) { return matchKey(r.application) == key; });
    if (removed == 0) {
        error = QStringLiteral("there is no rule for %1").arg(shown(application));
        return false;
    }
    return write(on, fallback, next);
}

bool ProfileRules::keepOnly(const QSet<int> &existing)
{
    QList<Rule> next;
    for (const Rule &rule : std::as_const(list)) {
        if (existing.contains(rule.profile))
            next.append(rule);
        else
            qDebug().noquote() << "automatic profiles: the rule for" << rule.application
                               << "is dropped; its profile" << rule.profile << "was deleted";
    }
    // A default that names a removed profile becomes leaveAsIs; nothing is written when no rule
    // and no default changed.
    const int nextFallback = fallback == leaveAsIs || existing.contains(fallback) ? fallback : leaveAsIs;
    if (next.size() == list.size() && nextFallback == fallback)
        return true;
    return write(on, nextFallback, next);
}

bool ProfileRules::hasRule(const QString &application) const
{
    const QString key = matchKey(application);
    return std::any_of(list.cbegin(), list.cend(), [&](const Rule &r) { return matchKey(r.application) == key; });
}

QString ProfileRules::shown(const QString &application)
{
    constexpr int shownLength = 64;
    // Names longer than 64 characters are shown as their first 64 followed by an ellipsis.
    return application.size() > shownLength ? application.left(shownLength) + QChar(0x2026) : application;
}

int ProfileRules::profileFor(const QStringList &names) const
{
    // Empty keys are left out, so a blank name never matches a rule.
    QSet<QString> keys;
    for (const QString &name : names) {
        const QString key = matchKey(name);
        if (!key.isEmpty())
            keys.insert(key);
    }
    // The first rule in list order whose key is among the names wins; with no match, fallback is
    // returned, which may be leaveAsIs.
    for (const Rule &rule : list) {
        if (keys.contains(matchKey(rule.application)))
            return rule.profile;
    }
    return fallback;
}
