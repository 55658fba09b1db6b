#include "ProfileRules.h"

#include "IniFile.h"
#include "StoreFiles.h"

#include <QDebug>
#include <QDir>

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
    bool ok = false;
    const int number = StoreFiles::toText(value).trimmed().toInt(&ok);
    return ok ? number : fallback;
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
    const IniFile file(path);
    damaged = file.wasDamaged();
    const QString enabledText = StoreFiles::toText(file.value(enabledKey)).trimmed().toLower();
    on = enabledText == QLatin1String("true") || enabledText == QLatin1String("1");
    fallback = readInt(file.value(defaultKey), leaveAsIs);
    if (!validProfile(fallback))
        fallback = leaveAsIs;
    list.clear();
    // A rule without an application or with a profile out of range is skipped; of two rules
    // for one application the first holds.
    const int size = readInt(file.value(rulesGroup + QStringLiteral("/size")), 0);
    QSet<QString> seen;
    for (int i = 1; i <= size && i <= 10000; ++i) {
        const QString prefix = rulesGroup + QLatin1Char('/') + QString::number(i) + QLatin1Char('/');
        Rule rule{StoreFiles::toText(file.value(prefix + QStringLiteral("application"))).trimmed(),
                  readInt(file.value(prefix + QStringLiteral("profile")), leaveAsIs)};
        const QString key = matchKey(rule.application);
        if (key.isEmpty() || !validProfile(rule.profile) || seen.contains(key))
            continue;
        seen.insert(key);
        list.append(rule);
    }
}

bool ProfileRules::write(bool newOn, int newFallback, const QList<Rule> &newList)
{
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
    if (profile != leaveAsIs && !validProfile(profile)) {
        error = QStringLiteral("profile %1 does not exist").arg(profile);
        return false;
    }
    return write(on, profile, list);
}

bool ProfileRules::setRule(const QString &application, int profile)
{
    const QString key = matchKey(application);
    if (key.isEmpty() || !validProfile(profile)) {
        error = key.isEmpty() ? QStringLiteral("no application given")
                              : QStringLiteral("profile %1 does not exist").arg(profile);
        return false;
    }
    QList<Rule> next = list;
    auto it = std::find_if(next.begin(), next.end(), [&](const Rule &r) { return matchKey(r.application) == key; });
    if (it != next.end())
        it->profile = profile;
    else
        next.append({application.trimmed(), profile});
    return write(on, fallback, next);
}

bool ProfileRules::removeRule(const QString &application)
{
    const QString key = matchKey(application);
    QList<Rule> next = list;
    const auto removed = next.removeIf([&](const Rule &r) { return matchKey(r.application) == key; });
    if (removed == 0) {
        error = QStringLiteral("there is no rule for %1").arg(application);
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
    const int nextFallback = fallback == leaveAsIs || existing.contains(fallback) ? fallback : leaveAsIs;
    if (next.size() == list.size() && nextFallback == fallback)
        return true;
    return write(on, nextFallback, next);
}

int ProfileRules::profileFor(const QStringList &names) const
{
    QSet<QString> keys;
    for (const QString &name : names) {
        const QString key = matchKey(name);
        if (!key.isEmpty())
            keys.insert(key);
    }
    for (const Rule &rule : list) {
        if (keys.contains(matchKey(rule.application)))
            return rule.profile;
    }
    return fallback;
}
