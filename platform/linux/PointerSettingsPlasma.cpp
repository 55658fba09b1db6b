#include "PointerSettingsPlasma.h"

#include "KConfigText.h"
#include "PointerMapping.h"
#include "PointerSettingsX11.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStandardPaths>

#include <functional>

namespace {

// KGlobalSettings' change types and categories.
constexpr int settingsChanged = 3;
constexpr int settingsMouse = 0;

QString configFile(const char *name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(name);
}

// Edits the file and announces the change. Nothing is written without a session bus to
// announce it on: the running session would not see it.
bool change(const char *file, const std::function<void(KConfigText &)> &edit)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString path = configFile(file);
    KConfigText config;
    if (!KConfigText::read(path, &config))
        return false;
    edit(config);
    if (!config.write(path))
        return false;
    QDBusMessage notice = QDBusMessage::createSignal(
        QStringLiteral("/KGlobalSettings"), QStringLiteral("org.kde.KGlobalSettings"), QStringLiteral("notifyChange"));
    notice << settingsChanged << settingsMouse;
    return bus.send(notice);
}

const QString kdeGroup = QStringLiteral("[KDE]");

} // namespace

PointerSettingsPlasma::PointerSettingsPlasma(bool x11) : x11(x11) {}

bool PointerSettingsPlasma::setPointerSpeed(unsigned speed)
{
    const double acceleration = PointerMapping::libinputSpeed(speed);
    const QString value = QString::number(acceleration);
    const bool ok = change("kcminputrc", [&](KConfigText &config) {
        config.set(QStringLiteral("[Mouse]"), QStringLiteral("XLbInptPointerAcceleration"), value);
        config.set(QStringLiteral("[Libinput][Defaults][Pointer]"), QStringLiteral("PointerAcceleration"), value);
        // Mice set up before have their own entry (touchpads have their own settings page).
        for (const QString &header : config.groupHeaders()) {
            if (header.startsWith(QLatin1String("[Libinput]["))
                && !header.startsWith(QLatin1String("[Libinput][Defaults]"))
                && !header.contains(QLatin1String("touchpad"), Qt::CaseInsensitive)
                && config.hasKey(header, QStringLiteral("PointerAcceleration")))
                config.set(header, QStringLiteral("PointerAcceleration"), value);
        }
    });
    // On X11 the input driver holds the value of the running session; Plasma sets it there too.
    if (ok && x11)
        PointerSettingsX11::setLibinputSpeed(acceleration);
    return ok;
}

bool PointerSettingsPlasma::setDoubleClickTime(unsigned milliseconds)
{
    return change("kdeglobals", [&](KConfigText &config) {
        config.set(kdeGroup, QStringLiteral("DoubleClickInterval"), QString::number(milliseconds));
    });
}

bool PointerSettingsPlasma::setWheelScrollLines(unsigned lines)
{
    return change("kdeglobals", [&](KConfigText &config) {
        config.set(kdeGroup, QStringLiteral("WheelScrollLines"), QString::number(lines));
    });
}
