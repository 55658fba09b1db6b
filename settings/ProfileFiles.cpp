#include "ProfileFiles.h"
#include "StoreFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

ProfileFiles::ProfileFiles(const QString &settingDir) : dir(settingDir)
{
    globalSettings = open(globalPath());
    defaultSettings = open(defaultPath());
    for (int n = 0; n < profileCount; ++n)
        profiles.push_back(open(profilePath(n)));
}

ProfileFiles::~ProfileFiles() = default;

QString ProfileFiles::globalPath() const { return dir + QStringLiteral("/apConfig.bin"); }
QString ProfileFiles::factoryGlobalPath() const { return dir + QStringLiteral("/apConfigD.bin"); }
QString ProfileFiles::defaultPath() const { return dir + QStringLiteral("/pD.bin"); }

QString ProfileFiles::profilePath(int profile) const
{
    return dir + QStringLiteral("/p") + QString::number(profile + 1) + QStringLiteral(".bin");
}

std::unique_ptr<QSettings> ProfileFiles::open(const QString &path) const
{
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QSettings *ProfileFiles::profile(int profile) const
{
    if (profile < 0 || profile >= int(profiles.size()))
        return nullptr;
    return profiles[profile].get();
}

QVariant ProfileFiles::getData(const QString &key, bool isRecovery) const
{
    QSettings *s = isRecovery ? defaults() : current();
    return s ? s->value(key) : QVariant();
}

QVariantList ProfileFiles::getDataList(const QString &key, bool isRecovery) const
{
    return StoreFiles::toList(getData(key, isRecovery));
}

void ProfileFiles::setData(const QString &key, const QVariant &data)
{
    if (QSettings *s = current())
        s->setValue(key, data);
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
}

QVariantList ProfileFiles::keyDefine(const QString &index, bool fromDefault) const
{
    QSettings *s = fromDefault ? defaults() : current();
    if (!s)
        return {};
    return StoreFiles::toList(s->value(QStringLiteral("mouseKeyMatrix/") + index, 0));
}

void ProfileFiles::storeKeyMatrix(const QVariantList &src64)
{
    QSettings *s = current();
    if (!s || src64.size() < KeyMatrix::matrixSize)
        return;
    for (int k = 0; k < KeyMatrix::entryCount; ++k) {
        QVariantList entry;
        for (int i = 0; i < 4; ++i)
            entry.append(src64[4 * k + i].toInt());
        s->setValue(QStringLiteral("mouseKeyMatrix/") + QString::number(k), entry);
    }
}

KeyMatrix::Matrix ProfileFiles::baseMatrix() const
{
    KeyMatrix::Matrix m{};
    QSettings *s = current();
    if (!s)
        return m;
    for (int k = 0; k < KeyMatrix::entryCount; ++k) {
        const QVariantList entry = StoreFiles::toList(s->value(QStringLiteral("mouseFwKeyMatrix/") + QString::number(k)));
        KeyMatrix::setEntry(m, k, KeyMatrix::entryFromList(entry));
    }
    return m;
}

namespace {

// Settings objects of this process notice a changed file by its size and modification time;
// a same-size replacement within the same millisecond must still count as changed.
void markChanged(const QString &path, const QDateTime &before)
{
    if (!before.isValid() || QFileInfo(path).lastModified() != before)
        return;
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
}

} // namespace

bool ProfileFiles::replace(std::unique_ptr<QSettings> &slot, const QString &source)
{
    const QString target = slot->fileName();
    // Pending writes go to the old file now, so the released object has nothing left to
    // write into the new one.
    slot->sync();
    const QFileInfo old(target);
    const QDateTime before = old.exists() ? old.lastModified() : QDateTime();
    if (!StoreFiles::replaceWithCopy(source, target))
        return false;
    markChanged(target, before);
    slot.reset();
    slot = open(target);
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
    QSettings *src = profile(srcprofile);
    if (!src)
        return false;
    src->sync();
    return replaceProfile(destprofile, src->fileName());
}

bool ProfileFiles::resetGlobal()
{
    return replace(globalSettings, factoryGlobalPath());
}

bool ProfileFiles::exportProfile(int profile, const QString &target)
{
    QSettings *s = this->profile(profile);
    if (!s)
        return false;
    s->sync();
    return StoreFiles::replaceWithCopy(s->fileName(), target);
}
