/*
 * Keeps gun records as text lists in group gunData of one shared file, and the per-profile
 * sensitivity and gun choice in a profile file the caller passes in. Each record operation first
 * checks that the file exists and builds its key with recordKey. It then takes an IniFile from
 * fileForChange or fileForRead: a fresh copy read now, or the batch copy while a batch is open.
 * store writes at once unless a batch is open; commitBatch hands the batch copy to one sync, and
 * the destructor calls it so that an open batch still reaches the file.
 */
#include "GunStore.h"
#include "IniFile.h"
#include <QFile>

namespace {
const QString group = QStringLiteral("gunData/");

// The settings key of a record. A name with nothing but slashes (or nothing at all) would
// address the group itself, and removing it would wipe every record: such names are refused.
bool recordKey(const QVariant &name, QString *key)
{
    const QString text = name.toString();
    // Slashes counted against length: "" gives 0 == 0 and "//" gives 2 == 2, both refused; "a/"
    // gives 1 != 2 and is accepted.
    if (text.count(u'/') == text.size())
        return false;
    *key = group + text;
    return true;
}

// Records are kept as text, as they read back from the file.
QStringList texts(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out.append(v.toString());
    return out;
}
}

GunStore::GunStore(const QString &modulesDir) : m_dir(modulesDir) {}

GunStore::~GunStore()
{
    commitBatch();
}

bool GunStore::commitBatch()
{
    batching = false;
    // Moving the copy out closes the batch even when the sync fails, so the next write reads the
    // file anew and the failed changes are dropped.
    const std::unique_ptr<IniFile> file = std::move(batchFile);
    // With no batch copy (no batch, or no write in it) there is nothing to write, and the result
    // is true.
    return !file || StoreFiles::syncOrWarn(*file, "mouseSaveGundata");
}

IniFile *GunStore::fileForChange(std::unique_ptr<IniFile> &scratch) const
{
    // A copy made in `scratch` is owned by the caller and dies when the operation returns; one
    // made in batchFile stays for later operations.
    std::unique_ptr<IniFile> &file = batching ? batchFile : scratch;
    if (!file)
        file = std::make_unique<IniFile>(gunDataPath());
    return file.get();
}

bool GunStore::store(IniFile &file, const char *operation) const
{
    // While batching this reports success without touching the disk; commitBatch's result says
    // whether it was written.
    return batching || StoreFiles::syncOrWarn(file, operation);
}

const IniFile &GunStore::fileForRead(std::unique_ptr<IniFile> &scratch) const
{
    // Reads see what a batch has stored and not yet written.
    if (batchFile)
        return *batchFile;
    scratch = std::make_unique<IniFile>(gunDataPath());
    return *scratch;
}

QString GunStore::gunDataPath() const
{
    return m_dir + QStringLiteral("/gun/gunData.bin");
}

bool GunStore::mouseSaveGundata(const QVariant &index, const QVariantList &src6) const
{
    QString key;
    if (src6.size() < 6 || !recordKey(index, &key) || !QFile::exists(gunDataPath()))
        return false;
    std::unique_ptr<IniFile> scratch;
    IniFile *file = fileForChange(scratch);
    // Only the first six values are stored: given eight, items 6 and 7 are dropped.
    file->setValue(key, texts(src6.mid(0, 6)));
    return store(*file, "mouseSaveGundata");
}

bool GunStore::modifyGundata(const QVariant &modifyType, const QVariantList &src6) const
{
    if (!QFile::exists(gunDataPath()))
        return false;
    const int type = modifyType.toInt();
    QString name, oldName;
    std::unique_ptr<IniFile> scratch;
    if (type == 0 && !src6.isEmpty() && recordKey(src6[0], &name)) {
        IniFile *file = fileForChange(scratch);
        file->remove(name);
        return store(*file, "modifyGundata");
    }
    if (type == 1 && src6.size() >= 7 && recordKey(src6[0], &name) && recordKey(src6[6], &oldName)) {
        IniFile *file = fileForChange(scratch);
        // Removing the old name before storing the new one keeps the record when both names are
        // the same; the other order would delete it.
        file->remove(oldName);
        file->setValue(name, texts(src6.mid(1, 5)));
        return store(*file, "modifyGundata");
    }
    return false;
}

QVariantList GunStore::getGunData(const QVariant &name) const
{
    QString key;
    if (!recordKey(name, &key) || !QFile::exists(gunDataPath()))
        return {};
    std::unique_ptr<IniFile> scratch;
    QVariantList record;
    for (const QVariant &v : StoreFiles::toList(fileForRead(scratch).value(key)))
        record.append(v.toString());
    return record;
}

QStringList GunStore::getGunDataKey() const
{
    if (!QFile::exists(gunDataPath()))
        return {};
    std::unique_ptr<IniFile> scratch;
    // childKeys lists only direct children, so a record whose name contains a slash, such as
    // "a/b", is not listed.
    return fileForRead(scratch).childKeys(QStringLiteral("gunData"));
}

QVariant GunStore::getXYSensitive(IniFile *profile, const QVariant &index)
{
    // A null profile answers like a profile without the key.
    if (!profile)
        return 4;
    return profile->value(QStringLiteral("XYSensitive/") + index.toString(), 4);
}

QVariant GunStore::getselectGun(IniFile *profile, const QVariant &index)
{
    if (!profile)
        return QString();
    return profile->value(QStringLiteral("selectGun/") + index.toString(), QString());
}

void GunStore::setXYSensitive(IniFile *profile, const QVariant &index, const QVariant &xyData)
{
    if (!profile)
        return;
    profile->setValue(QStringLiteral("XYSensitive/") + index.toString(), xyData);
    // The sync result is not passed on; a failure leaves only the warning.
    StoreFiles::syncOrWarn(*profile, "setXYSensitive");
}

void GunStore::setSelectGun(IniFile *profile, const QVariant &index, const QVariant &xyData)
{
    if (!profile)
        return;
    profile->setValue(QStringLiteral("selectGun/") + index.toString(), xyData);
    StoreFiles::syncOrWarn(*profile, "setSelectGun");
}
