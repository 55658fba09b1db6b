#include "LangStore.h"
#include <QFile>
#include <QSettings>

namespace {
// A corrupt total must not make the loader build a huge list; no page has near this many texts.
constexpr int maxTexts = 1 << 16;
}

LangStore::LangStore(const QString &modulesDir) : m_dir(modulesDir) {}

QString LangStore::langFilePath(const QString &langCode) const
{
    return m_dir + QStringLiteral("/i18n/") + langCode + QStringLiteral(".ini");
}

QStringList LangStore::getLangStrings(const QString &typeStr, const QString &langCode) const
{
    const QString path = langFilePath(langCode);
    if (!QFile::exists(path))
        return {};
    // Qt 6 reads INI files as UTF-8.
    QSettings file(path, QSettings::IniFormat);
    const QString prefix = typeStr + u'/';
    const int total = qMin(file.value(prefix + QStringLiteral("total")).toInt(), maxTexts);
    QStringList texts;
    for (int i = 0; i < total; ++i)
        texts.append(StoreFiles::toText(file.value(prefix + QString::number(i))));
    return texts;
}

QString LangStore::dpiSwitchText(const QStringList &otherTexts, int stage)
{
    const int index = stage >= 1 && stage <= 7 ? stage - 1 : 7;
    return index < otherTexts.size() ? otherTexts[index] : QStringLiteral("DPI Switch to");
}
