#pragma once
#include "DeviceFamily.h"
#include "IniFile.h"
#include "KeyMatrix.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// The global configuration, its factory copy, the default profile and the ten profile files,
// each held open as one settings object for the owner's whole life, and the current profile
// that every per-profile access uses. Every change is written to its file at once (IniFile:
// the file holds its complete old or complete new content); a write that fails leaves one
// warning line, and the value read back is then the one on disk.
//
// Keyed writes can be batched: between beginBatch() and commitBatch() setData, setDataList,
// setGlobalData and storeKeyMatrix change memory only, and commitBatch() writes each file they touched once (one
// replacement, one sync), so an operation storing several keys costs one write per file. A
// whole-file operation, an export and the destructor commit a batch first.
class ProfileFiles
{
public:
    static constexpr int profileCount = 10;

    // settingDir holds apConfig.bin, apConfigD.bin, pD.bin and p1.bin … p10.bin.
    explicit ProfileFiles(const QString &settingDir = QStringLiteral("./modules/setting"));
    ~ProfileFiles();
    ProfileFiles(const ProfileFiles &) = delete;
    ProfileFiles &operator=(const ProfileFiles &) = delete;

    QString globalPath() const;
    QString factoryGlobalPath() const;
    QString defaultPath() const;
    QString profilePath(int profile) const;  // profile 0 … 9 -> p1.bin … p10.bin

    IniFile *global() const { return globalSettings.get(); }
    IniFile *defaults() const { return defaultSettings.get(); }
    IniFile *profile(int profile) const;   // null outside 0 … 9
    IniFile *current() const { return profile(currentIndex); }

    int currentProfile() const { return currentIndex; }
    void setCurrentProfile(int profile) { currentIndex = profile; }

    // The family decides which button functions a profile may hold (gun functions) and how
    // many lighting effects there are.
    void setFamily(const DeviceFamily &f) { family = f; }

    // Keyed access; an absent key reads as an invalid variant (lists: empty list). The values
    // the window and the mouse use (DPI stages, report rate, lighting, pointer settings, button
    // functions) are read as ProfileValues and KeyMatrix::isOffered allow: a value out of its
    // range is brought into it, one that is unusable takes the default profile's value, and
    // one warning line per file and value says what was replaced. The file is not changed here.
    QVariant getData(const QString &key, bool isRecovery) const;
    QVariantList getDataList(const QString &key, bool isRecovery) const;
    void setData(const QString &key, const QVariant &data);
    void setDataList(const QString &key, const QVariantList &datalist);
    QVariant getGlobalData(const QString &key) const;
    void setGlobalData(const QString &key, const QVariant &data);

    void beginBatch() { batching = true; }
    bool inBatch() const { return batching; }
    // Writes the files changed in the batch; false when any of them could not be written
    // (each failure leaves its warning line, and that file reads as on disk again).
    bool commitBatch();

    // "mouseKeyMatrix/<index>" from the default or the current profile, as a list. An entry
    // the key-assignment dialog could not have made is replaced by the default profile's entry
    // (or, when that is unusable too, the built-in one), with a warning line.
    QVariantList keyDefine(const QString &index, bool fromDefault) const;
    // The 16 button entries (the first 64 numbers of src64) into the current profile, each as
    // a list of four integers.
    void storeKeyMatrix(const QVariantList &src64);
    // The current profile's base matrix ("mouseFwKeyMatrix/<k>"), zero where absent; an entry
    // that is not four bytes takes the default profile's.
    KeyMatrix::Matrix baseMatrix() const;

    // Whole-file replacements; false (and the old file, complete, kept) when the copy failed or
    // the source was refused (not a regular file, over StoreFiles::maxProfileBytes); *error
    // says why.
    bool replaceProfile(int profile, const QString &source, QString *error = nullptr);
    bool resetProfile(int profile);
    bool copyProfile(int destprofile, int srcprofile);
    bool resetGlobal();
    // Byte copy of a profile file to target (pending writes flushed first).
    bool exportProfile(int profile, const QString &target, QString *error = nullptr);

private:
    bool replace(std::unique_ptr<IniFile> &slot, const QString &source, QString *error = nullptr);
    void store(IniFile *file, const char *operation);

    QVariant checked(const IniFile *file, const QString &key, const QVariant &raw, bool fromDefault) const;
    void warnReplaced(const IniFile *file, const QString &key, const QVariant &raw, const QVariant &used,
                      const char *why) const;

    DeviceFamily family;
    mutable QSet<QString> warned;  // one line per file, key and value
    bool batching = false;
    std::vector<std::pair<IniFile *, const char *>> pending;  // in the order first touched

    QString dir;
    std::unique_ptr<IniFile> globalSettings;
    std::unique_ptr<IniFile> defaultSettings;
    std::vector<std::unique_ptr<IniFile>> profiles;
    int currentIndex = 0;
};
