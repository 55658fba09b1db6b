#pragma once
#include "StoreFiles.h"
#include <QString>
#include <QStringList>

// Language files <modulesDir>/i18n/<langCode>.ini (UTF-8). A group holds total=N and the
// texts 0 ... N-1 in the order of the page's array.
class LangStore
{
public:
    explicit LangStore(const QString &modulesDir = StoreFiles::defaultModulesDir());

    QString langFilePath(const QString &langCode) const;   // <modulesDir>/i18n/<langCode>.ini

    // The texts <typeStr>/0 ... <typeStr>/<total-1>; a missing text gives "". A missing file
    // or group, or a total that is 0, negative or not a number, gives an empty list. A text
    // written with unquoted commas (which the INI reader splits) is joined back with ", ".
    QStringList getLangStrings(const QString &typeStr, const QString &langCode) const;

    // The notice of a DPI switch to stage (1 ... 7: text stage-1 of the "other" texts, any other
    // stage text 7), "DPI Switch to" where the language has no such text.
    static QString dpiSwitchText(const QStringList &otherTexts, int stage);

private:
    QString m_dir;
};
