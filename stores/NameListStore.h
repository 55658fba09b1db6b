#pragma once
#include "StoreFiles.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// The ordered name lists of <modulesDir>/setting/name.bin:
//   type 0 macro/macroName, 1 gun/gunName, 2 profile/profileName, 3 gun/selectGun.
// A one-item list is stored with the sentinel "loadervintor" as second item (a one-item
// list would be written as a plain string, which does not read back as a list); an empty
// list removes its key. The sentinel is returned as stored; dropping it is the reader's job.
class NameListStore
{
public:
    static inline const QString sentinel = QStringLiteral("loadervintor");

    explicit NameListStore(const QString &modulesDir = StoreFiles::defaultModulesDir());

    QString nameFilePath() const;                 // <modulesDir>/setting/name.bin
    static QString keyForType(uint type);         // "" for an unknown type

    // `type` is taken as unsigned. Appends the sentinel to a one-item list, then removes the
    // key (empty list) or stores the list; an unknown type writes nothing. True unless the
    // file could not be written (then it keeps its old content).
    bool updataNameList(const QVariant &type, const QStringList &nameList) const;

    // The stored list's items as string variants; a missing key, a plain string or an
    // unknown type give an empty list.
    QVariantList getNameList(const QVariant &type) const;

private:
    QString m_dir;
};
