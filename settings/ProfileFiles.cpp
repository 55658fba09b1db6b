/*
 * Holds the global configuration, the default profile and the ten profiles as IniFile objects for
 * the owner's whole life. Every write goes through store, which syncs the file at once or, inside
 * a batch, queues it once until commitBatch. Reads of checked keys pass through checked, which
 * builds the DPI limits and the stage count, asks ProfileValues for a usable value and logs each
 * replacement once through warnReplaced. Whole-file operations commit the batch first, then copy
 * bytes with StoreFiles and reopen the slot on the new file.
 */
#include "ProfileFiles.h"
#include "ProfileValues.h"
#include "StoreFiles.h"

#include <QFile>
#include <QFileInfo>

ProfileFiles::ProfileFiles(const QString &settingDir) : dir(settingDir)
{
    // A damaged profile or configuration goes on from its factory copy for what it lost.
    globalSettings = std::make_unique<IniFile>(globalPath(), factoryGlobalPath());
    // The default profile opens without a fallback because it is itself the fallback for every
    // profile.
    defaultSettings = std::make_unique<IniFile>(defaultPath());
    // Slot n is file p(n+1).bin, so profiles[0] is p1.bin.
    for (int n = 0; n < profileCount; ++n)
        profiles.push_back(std::make_unique<IniFile>(profilePath(n), defaultPath()));
}

ProfileFiles::~ProfileFiles()
{
    // Batched changes reach disk before the IniFile objects are freed.
    commitBatch();
}

void ProfileFiles::store(IniFile *file, const char *operation)
{
    // Outside a batch the file is synced at once, and a failure only leaves the warning.
    if (!batching) {
        StoreFiles::syncOrWarn(*file, operation);
        return;
    }
    // A file already pending is not queued again, so the commit syncs it once; the first
    // operation's name is the one a failure reports.
    for (const auto &p : pending) {
        if (p.first == file)
            return;
    }
    pending.emplace_back(file, operation);
}

bool ProfileFiles::commitBatch()
{
    // Batching ends before the syncs, so any store after this writes at once.
    batching = false;
    bool ok = true;
    const auto files = std::move(pending);
    // The moved-from vector is cleared so the next batch starts empty.
    pending.clear();
    for (const auto &[file, operation] : files)
        ok = StoreFiles::syncOrWarn(*file, operation) && ok;
    return ok;
}

QString ProfileFiles::globalPath() const { return dir + QStringLiteral("/apConfig.bin"); }
QString ProfileFiles::factoryGlobalPath() const { return dir + QStringLiteral("/apConfigD.bin"); }
QString ProfileFiles::defaultPath() const { return dir + QStringLiteral("/pD.bin"); }

QString ProfileFiles::profilePath(int profile) const
{
    // Profile 0 -> "/p1.bin", profile 9 -> "/p10.bin".
    return dir + QStringLiteral("/p") + QString::number(profile + 1) + QStringLiteral(".bin");
}

IniFile *ProfileFiles::profile(int profile) const
{
    // A currentIndex outside 0 … 9 makes current() null as well, and the keyed reads and writes
    // then do nothing.
    if (profile < 0 || profile >= int(profiles.size()))
        return nullptr;
    return profiles[profile].get();
}

namespace {

QString shownValue(const QVariant &v)
{
    // An invalid replacement means nothing is used, and the warning says so instead of printing an
    // empty value.
    return v.isValid() ? StoreFiles::toText(v) : QStringLiteral("nothing (the page's own default)");
}

} // namespace

void ProfileFiles::warnReplaced(const IniFile *file, const QString &key, const QVariant &raw, const QVariant &used,
                                const char *why) const
{
    const QString line = QStringLiteral("%1: %2 = %3 %4; %5 is used instead")
                             .arg(file->fileName(), key, StoreFiles::toText(raw), QLatin1String(why), shownValue(used));
    // Duplicates are found by the whole line, so the same file, key, raw value and replacement
    // warn once per object. A different raw value warns again.
    if (warned.contains(line))
        return;
    warned.insert(line);
    qWarning("%s", qPrintable(line));
}

QVariant ProfileFiles::checked(const IniFile *file, const QString &key, const QVariant &raw, bool fromDefault) const
{
    const QString normalised = IniFile::normalisedKey(key);
    // Keys with no ProfileValues rule come back exactly as stored.
    if (!ProfileValues::isChecked(normalised))
        return raw;
    ProfileValues::Limits limits;
    limits.family = family;
    // Reads a global key as text. A value that is not a whole number keeps the fallback.
    const auto globalNumber = [this](const char *k, int fallback) {
        bool ok = false;
        const int n = global()->value(QLatin1String(k)).toString().toInt(&ok);
        return ok ? n : fallback;
    };
    const int minDpi = globalNumber("mouse/minDPI", limits.minDpi);
    const int maxDpi = globalNumber("mouse/maxDPI", limits.maxDpi);
    // The global range is taken only when it is a valid range: 400/16000 is used, but 500/500
    // keeps 200 … 12000.
    if (minDpi >= 0 && maxDpi > minDpi) {
        limits.minDpi = minDpi;
        limits.maxDpi = maxDpi;
    }
    // When the default profile itself is being read, there is nothing further to fall back on.
    const QVariant factory = fromDefault ? QVariant() : defaults()->value(normalised);
    if (normalised != QLatin1String("mouse/dpiCount")) {
        // The stage count bounds mouse/currentDpiCount, so it is checked first. The recursion
        // stops because that call's key is dpiCount; if the count is unreadable, 8 stages are
        // assumed.
        const QVariant count = checked(file, QStringLiteral("mouse/dpiCount"), file->value(QStringLiteral("mouse/dpiCount")),
                                       fromDefault);
        bool ok = false;
        const int n = count.toString().toInt(&ok);
        limits.dpiCount = ok ? n : 8;
    }
    const ProfileValues::Checked c = ProfileValues::check(normalised, raw, factory, limits);
    // Only logged: the file keeps its raw value.
    if (c.replaced)
        warnReplaced(file, normalised, raw, c.value, "is not a value the mouse takes");
    return c.value;
}

QVariant ProfileFiles::getData(const QString &key, bool isRecovery) const
{
    IniFile *s = isRecovery ? defaults() : current();
    return s ? checked(s, key, s->value(key), isRecovery) : QVariant();
}

QVariantList ProfileFiles::getDataList(const QString &key, bool isRecovery) const
{
    return StoreFiles::toList(getData(key, isRecovery));
}

void ProfileFiles::setData(const QString &key, const QVariant &data)
{
    if (IniFile *s = current()) {
        s->setValue(key, data);
        store(s, "setData");
    }
}

void ProfileFiles::setDataList(const QString &key, const QVariantList &datalist)
{
    setData(key, datalist);
}

QVariant ProfileFiles::getGlobalData(const QString &key) const
{
    return global()->value(key);
}

void ProfileFiles::setGlobalData(const QString &key, const QVariant &data)
{
    global()->setValue(key, data);
    store(global(), "setGlobalData");
}

QVariantList ProfileFiles::keyDefine(const QString &index, bool fromDefault) const
{
    IniFile *s = fromDefault ? defaults() : current();
    if (!s)
        return {};
    const QString key = QStringLiteral("mouseKeyMatrix/") + index;
    const QVariant raw = s->value(key);
    bool isButton = false;
    const int k = index.toInt(&isButton);
    // Only numeric indexes 0 … entryCount-1 are button entries; any other index is returned as
    // stored.
    isButton = isButton && k >= 0 && k < KeyMatrix::entryCount;
    if (!raw.isValid() || !isButton)
        return StoreFiles::toList(raw);
    const std::optional<KeyMatrix::Entry> entry = KeyMatrix::storedEntry(raw);
    if (entry && KeyMatrix::isOffered(*entry, family.isGun))
        return StoreFiles::toList(raw);

    // The built-in entry is the last resort. For a profile it is overridden by the default
    // profile's entry when the mouse offers that one.
    KeyMatrix::Entry used = KeyMatrix::builtInEntry(k);
    if (!fromDefault) {
        const std::optional<KeyMatrix::Entry> factory = KeyMatrix::storedEntry(defaults()->value(key));
        if (factory && KeyMatrix::isOffered(*factory, family.isGun))
            used = *factory;
    }
    const QVariantList list = {int(used[0]), int(used[1]), int(used[2]), int(used[3])};
    warnReplaced(s, key, raw, list, "is not a button function the mouse takes");
    return list;
}

void ProfileFiles::storeKeyMatrix(const QVariantList &src64)
{
    IniFile *s = current();
    // With fewer than matrixSize numbers nothing is stored, and numbers beyond it are ignored.
    // Entry k takes positions 4k … 4k+3, so entry 2 takes 8 … 11.
    if (!s || src64.size() < KeyMatrix::matrixSize)
        return;
    for (int k = 0; k < KeyMatrix::entryCount; ++k) {
        QVariantList entry;
        for (int i = 0; i < 4; ++i)
            entry.append(src64[4 * k + i].toInt());
        s->setValue(QStringLiteral("mouseKeyMatrix/") + QString::number(k), entry);
    }
    // One store for all sixteen keys, so outside a batch the file is written once.
    store(s, "mouseSetKeyMatrix");
}

KeyMatrix::Matrix ProfileFiles::baseMatrix() const
{
    KeyMatrix::Matrix m{};
    IniFile *s = current();
    if (!s)
        return m;
    for (int k = 0; k < KeyMatrix::entryCount; ++k) {
        const QString key = QStringLiteral("mouseFwKeyMatrix/") + QString::number(k);
        const QVariant raw = s->value(key);
        // An absent entry stays all zero in the matrix.
        if (!raw.isValid())
            continue;
        std::optional<KeyMatrix::Entry> entry = KeyMatrix::storedEntry(raw);
        if (!entry) {
            // The default profile's entry is used, or all zero when that is not four bytes either.
            entry = KeyMatrix::storedEntry(defaults()->value(key)).value_or(KeyMatrix::Entry{});
            warnReplaced(s, key, raw, QVariantList{int((*entry)[0]), int((*entry)[1]), int((*entry)[2]), int((*entry)[3])},
                         "is not four bytes");
        }
        KeyMatrix::setEntry(m, k, *entry);
    }
    return m;
}

bool ProfileFiles::replace(std::unique_ptr<IniFile> &slot, const QString &source, QString *error)
{
    const QString target = slot->fileName();
    // The global slot is reopened with its factory copy as fallback, and a profile slot with
    // pD.bin.
    const QString factory = slot.get() == globalSettings.get() ? factoryGlobalPath() : defaultPath();
    // Every change goes to disk first; the released object has nothing left to write.
    commitBatch();
    // On failure the slot keeps its old object and file.
    if (!StoreFiles::replaceWithCopy(source, target, StoreFiles::maxProfileBytes, error))
        return false;
    // A fresh object reads the replaced file, so no stale in-memory values remain.
    slot = std::make_unique<IniFile>(target, factory);
    return true;
}

bool ProfileFiles::replaceProfile(int profile, const QString &source, QString *error)
{
    if (profile < 0 || profile >= int(profiles.size()))
        return false;
    return replace(profiles[profile], source, error);
}

bool ProfileFiles::resetProfile(int profile)
{
    // A reset is a byte copy of pD.bin over the profile.
    return replaceProfile(profile, defaultPath());
}

bool ProfileFiles::copyProfile(int destprofile, int srcprofile)
{
    IniFile *src = profile(srcprofile);
    if (!src)
        return false;
    commitBatch();
    // The source is synced so the byte copy holds its in-memory values.
    src->sync();
    return replaceProfile(destprofile, src->fileName());
}

bool ProfileFiles::resetGlobal()
{
    return replace(globalSettings, factoryGlobalPath());
}

bool ProfileFiles::exportProfile(int profile, const QString &target, QString *error)
{
    IniFile *s = this->profile(profile);
    if (!s)
        return false;
    // The pending writes are flushed so the exported bytes include this session's changes.
    commitBatch();
    return StoreFiles::replaceWithCopy(s->fileName(), target, StoreFiles::maxProfileBytes, error);
}
