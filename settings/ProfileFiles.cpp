#include "ProfileFiles.h"
#include "StoreFiles.h"

#include <QFile>
#include <QFileInfo>

ProfileFiles::ProfileFiles(const QString &settingDir) : dir(settingDir)
{
    // A damaged profile or configuration goes on from its factory copy for what it lost.
    globalSettings = std::make_unique<IniFile>(globalPath(), factoryGlobalPath());
    defaultSettings = std::make_unique<IniFile>(defaultPath());
    for (int n = 0; n < profileCount; ++n)
        profiles.push_back(std::make_unique<IniFile>(profilePath(n), defaultPath()));
}

ProfileFiles::~ProfileFiles()
{
    commitBatch();
}

void ProfileFiles::store(IniFile *file, const char *operation)
{
    if (!batching) {
        StoreFiles::syncOrWarn(*file, operation);
        return;
    }
    for (const auto &p : pending) {
        if (p.first == file)
            return;
    }
    pending.emplace_back(file, operation);
}

bool ProfileFiles::commitBatch()
{
    batching = false;
    bool ok = true;
    const auto files = std::move(pending);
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
    return dir + QStringLiteral("/p") + QString::number(profile + 1) + QStringLiteral(".bin");
}

IniFile *ProfileFiles::profile(int profile) const
{
    if (profile < 0 || profile >= int(profiles.size()))
        return nullptr;
    return profiles[profile].get();
}

QVariant ProfileFiles::getData(const QString &key, bool isRecovery) const
{
    IniFile *s = isRecovery ? defaults() : current();
    return s ? s->value(key) : QVariant();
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
    return StoreFiles::toList(s->value(QStringLiteral("mouseKeyMatrix/") + index, 0));
}

void ProfileFiles::storeKeyMatrix(const QVariantList &src64)
{
    IniFile *s = current();
    if (!s || src64.size() < KeyMatrix::matrixSize)
        return;
    for (int k = 0; k < KeyMatrix::entryCount; ++k) {
        QVariantList entry;
        for (int i = 0; i < 4; ++i)
            entry.append(src64[4 * k + i].toInt());
        s->setValue(QStringLiteral("mouseKeyMatrix/") + QString::number(k), entry);
    }
    store(s, "mouseSetKeyMatrix");
}

KeyMatrix::Matrix ProfileFiles::baseMatrix() const
{
    KeyMatrix::Matrix m{};
    IniFile *s = current();
    if (!s)
        return m;
    for (int k = 0; k < KeyMatrix::entryCount; ++k) {
        const QVariantList entry = StoreFiles::toList(s->value(QStringLiteral("mouseFwKeyMatrix/") + QString::number(k)));
        KeyMatrix::setEntry(m, k, KeyMatrix::entryFromList(entry));
    }
    return m;
}

bool ProfileFiles::replace(std::unique_ptr<IniFile> &slot, const QString &source)
{
    const QString target = slot->fileName();
    const QString factory = slot.get() == globalSettings.get() ? factoryGlobalPath() : defaultPath();
    // Every change goes to disk first; the released object has nothing left to write.
    commitBatch();
    if (!StoreFiles::replaceWithCopy(source, target))
        return false;
    slot = std::make_unique<IniFile>(target, factory);
    return true;
}

bool ProfileFiles::replaceProfile(int profile, const QString &source)
{
    if (profile < 0 || profile >= int(profiles.size()))
        return false;
    return replace(profiles[profile], source);
}

bool ProfileFiles::resetProfile(int profile)
{
    return replaceProfile(profile, defaultPath());
}

bool ProfileFiles::copyProfile(int destprofile, int srcprofile)
{
    IniFile *src = profile(srcprofile);
    if (!src)
        return false;
    commitBatch();
    src->sync();
    return replaceProfile(destprofile, src->fileName());
}

bool ProfileFiles::resetGlobal()
{
    return replace(globalSettings, factoryGlobalPath());
}

bool ProfileFiles::exportProfile(int profile, const QString &target)
{
    IniFile *s = this->profile(profile);
    if (!s)
        return false;
    commitBatch();
    return StoreFiles::replaceWithCopy(s->fileName(), target);
}
