#pragma once
#include "KeyMatrix.h"

#include <QList>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// The global configuration, its factory copy, the default profile and the ten profile files,
// each held open as one settings object for the owner's whole life, and the current profile
// that every per-profile access uses.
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

    QSettings *global() const { return globalSettings.get(); }
    QSettings *defaults() const { return defaultSettings.get(); }
    QSettings *profile(int profile) const;   // null outside 0 … 9
    QSettings *current() const { return profile(currentIndex); }

    int currentProfile() const { return currentIndex; }
    void setCurrentProfile(int profile) { currentIndex = profile; }

    // Keyed access; an absent key reads as an invalid variant (lists: empty list).
    QVariant getData(const QString &key, bool isRecovery) const;
    QVariantList getDataList(const QString &key, bool isRecovery) const;
    void setData(const QString &key, const QVariant &data);
    void setDataList(const QString &key, const QVariantList &datalist);
    QVariant getGlobalData(const QString &key) const;
    void setGlobalData(const QString &key, const QVariant &data);

    // "mouseKeyMatrix/<index>" from the default or the current profile, as a list.
    QVariantList keyDefine(const QString &index, bool fromDefault) const;
    // The 16 button entries (the first 64 numbers of src64) into the current profile, each as
    // a list of four integers.
    void storeKeyMatrix(const QVariantList &src64);
    // The current profile's base matrix ("mouseFwKeyMatrix/<k>"), zero where absent.
    KeyMatrix::Matrix baseMatrix() const;

    // Whole-file replacements; false (and the old file kept) when the copy failed.
    bool replaceProfile(int profile, const QString &source);
    bool resetProfile(int profile);
    bool copyProfile(int destprofile, int srcprofile);
    bool resetGlobal();
    // Byte copy of a profile file to target (pending writes flushed first).
    bool exportProfile(int profile, const QString &target);

private:
    std::unique_ptr<QSettings> open(const QString &path) const;
    bool replace(std::unique_ptr<QSettings> &slot, const QString &source);

    QString dir;
    std::unique_ptr<QSettings> globalSettings;
    std::unique_ptr<QSettings> defaultSettings;
    std::vector<std::unique_ptr<QSettings>> profiles;
    int currentIndex = 0;
};
