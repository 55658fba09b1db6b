#pragma once
#include "StoreFiles.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

class IniFile;

// Gun records in group gunData of <modulesDir>/gun/gunData.bin, shared by all profiles.
// The store never creates that file: without it every write is skipped and every read is
// empty. Records written by mouseSaveGundata are six values read back as six strings.
// A record name that is empty or only slashes would address the whole group, so every
// operation refuses it (nothing written, empty result).
//
// The XY-sensitivity and gun-selection keys live in the active profile file, whose settings
// object the controller owns; those four functions take it as a parameter (null: the read
// default is returned, nothing is written).
class GunStore
{
public:
    explicit GunStore(const QString &modulesDir = StoreFiles::defaultModulesDir());
    ~GunStore();  // commits an open batch
    GunStore(const GunStore &) = delete;
    GunStore &operator=(const GunStore &) = delete;

    // Between beginBatch() and commitBatch() the record writes change one copy of the file in
    // memory, which the reads see, and commitBatch() writes it once: an operation saving several
    // records replaces the file once. While a batch is open, mouseSaveGundata and modifyGundata
    // report what they stored; commitBatch() reports whether it reached the file (false, with one
    // warning line, when it did not).
    void beginBatch() { batching = true; }
    bool commitBatch();

    QString gunDataPath() const;                  // <modulesDir>/gun/gunData.bin

    // Stores src6[0 ... 5] under gunData/<index as text>, replacing the old record. False
    // (nothing written) without the file, with fewer than six values or when the file could
    // not be written (one warning line; the file keeps its old content).
    bool mouseSaveGundata(const QVariant &index, const QVariantList &src6) const;

    // modifyType 0: removes gunData/<src6[0]>. modifyType 1: removes gunData/<src6[6]> (old
    // name), then stores src6[1 ... 5] under gunData/<src6[0]> (new name); needs seven values.
    // Other types do nothing. False when nothing was written (no file, unknown type, too few
    // values).
    bool modifyGundata(const QVariant &modifyType, const QVariantList &src6) const;

    // The record gunData/<name> as a list (a plain string does not convert); empty without
    // the file or the record.
    QVariantList getGunData(const QVariant &name) const;

    // Record names of group gunData in the settings class's order; empty without the file.
    QStringList getGunDataKey() const;

    // XYSensitive/<index> of `profile`, or the integer 4 when absent.
    static QVariant getXYSensitive(IniFile *profile, const QVariant &index);
    // selectGun/<index> of `profile`, or "" when absent.
    static QVariant getselectGun(IniFile *profile, const QVariant &index);
    // Stores `xyData` as given under XYSensitive/<index> of `profile` (written at once; a
    // failed write leaves a warning line).
    static void setXYSensitive(IniFile *profile, const QVariant &index, const QVariant &xyData);
    // Stores `xyData` as given under selectGun/<index> of `profile`.
    static void setSelectGun(IniFile *profile, const QVariant &index, const QVariant &xyData);

private:
    // The file to change: the batch's copy while a batch is open, otherwise `scratch`, read now.
    IniFile *fileForChange(std::unique_ptr<IniFile> &scratch) const;
    bool store(IniFile &file, const char *operation) const;
    const IniFile &fileForRead(std::unique_ptr<IniFile> &scratch) const;

    QString m_dir;
    bool batching = false;
    mutable std::unique_ptr<IniFile> batchFile;
};
