/*
 * Keeps whether the mouse can be opened, which nodes refused and the text for the user. set()
 * emits changed() on any difference, and the static helpers build the text and read the language
 * shown.
 */
#include "MouseAccess.h"
#include "StoreFiles.h"

#include "LangStore.h"

#include <QSettings>

const char *const MouseAccess::udevInstallLine =
    "sudo install -m 644 packaging/70-quillon.rules /etc/udev/rules.d/ && sudo udevadm control --reload "
    "&& sudo udevadm trigger";

bool MouseAccess::set(State state, const QStringList &deniedNodes, const QString &language)
{
    const QString newText = state == State::NoPermission ? permissionText(language) : QString();
    // When state, nodes and text are all equal, nothing is emitted.
    if (state == current && deniedNodes == nodes && newText == text)
        return false;
    // A new language or node list alone emits changed() but returns false, so the tray speaks only
    // on a new state.
    const bool stateChanged = state != current;
    current = state;
    nodes = deniedNodes;
    text = newText;
    emit changed();
    return stateChanged;
}

QString MouseAccess::permissionText(const QString &language)
{
    QStringList t = LangStore().getLangStrings(QStringLiteral("access"), language);
    // With fewer than two strings, or either one empty, the English pair below is used.
    if (t.size() < 2 || t[0].isEmpty() || t[1].isEmpty())
        t = {QStringLiteral("The mouse is connected, but this user may not open it."),
             QStringLiteral("Install the udev rule once, then plug the mouse in again:")};
    return t[0] + QLatin1Char('\n') + t[1] + QLatin1Char('\n') + QString::fromLatin1(udevInstallLine);
}

QString MouseAccess::currentLanguage()
{
    QSettings config(StoreFiles::globalConfigPath(), QSettings::IniFormat);
    return config.value(QStringLiteral("common/language"), QStringLiteral("English")).toString();
}
