/*
 * Makes the mouse's active profile follow the focused application. A focus source reports each
 * focus change to focusChanged, which records the application (skipping this program's own
 * windows) and restarts a single-shot timer. When the timer fires, apply asks the rules for a
 * profile and hands it to the D-Bus service's asynchronous request, whose callback shows a tray
 * balloon. pageProfileChanged and shownProfile tell a profile picked by hand apart from one set
 * here, and profilesChanged drops rules for profiles that are gone. startSource or useSource must
 * run before any focus changes arrive; until then the feature does nothing.
 */
#include "AutoProfiles.h"

#include "DBusService.h"
#include "DeviceSession.h"
#include "FocusSourceReported.h"
#include "LangStore.h"
#include "MouseAccess.h"
#include "Widget.h"
#include "myQQuickView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QQmlContext>

Q_LOGGING_CATEGORY(lcAuto, "quillon.auto", QtInfoMsg)

AutoProfiles::AutoProfiles(Widget *w, DBusService *s, const QString &rulesPath)
    : QObject(w), window(w), service(s), rules(rulesPath)
{
    // Each focus change restarts this single-shot timer, so apply runs once, debounceMs after the
    // last change of a burst.
    debounce.setSingleShot(true);
    debounce.setInterval(debounceMs);
    connect(&debounce, &QTimer::timeout, this, &AutoProfiles::apply);

    // The active profile: a change not made here is the user's choice; the profile list: a
    // deleted profile takes its rules along.
    if (DeviceSession *session = w->session()) {
        // Seeded from the session so the first activeProfileChanged compares against the real
        // profile rather than -1.
        shownProfile = session->activeProfile();
        connect(session, &DeviceSession::activeProfileChanged, this, &AutoProfiles::pageProfileChanged);
        connect(session->profiles(), &QAbstractItemModel::rowsRemoved, this, &AutoProfiles::profilesChanged);
        connect(session->profiles(), &QAbstractItemModel::modelReset, this, &AutoProfiles::profilesChanged);
    }
    if (service)
        service->setAutoProfileSource(this);

    if (w->view())
        w->view()->rootContext()->setContextProperty(QStringLiteral("autoProfiles"), this);
    // A tray menu entry opens the dialog, before the menu's last entry (Quit).
    if (QMenu *menu = w->trayIcon ? w->trayIcon->contextMenu() : nullptr) {
        trayEntry = new QAction(QStringLiteral("Automatic profiles"), this);
        trayEntry->setObjectName(QStringLiteral("autoProfiles"));
        connect(trayEntry, &QAction::triggered, this, &AutoProfiles::openDialog);
        const QList<QAction *> actions = menu->actions();
        // When the menu is empty, a null position makes insertAction append the entry instead.
        menu->insertAction(actions.isEmpty() ? nullptr : actions.last(), trayEntry);
        // The label and the enabled state are refreshed each time the menu opens, so a language
        // change or a mouse appearing shows without rebuilding the menu. texts() index 1 is the
        // label, with an English fallback.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            trayEntry->setText(texts().value(1, QStringLiteral("Automatic profiles")));
            trayEntry->setEnabled(window && window->mouseAnswering());
        });
    }
}

QStringList AutoProfiles::texts() const
{
    // Builds a new LangStore on every call. Index 0 is the balloon text and index 1 the tray
    // label.
    return LangStore().getLangStrings(QStringLiteral("autoProfile"), MouseAccess::currentLanguage());
}

QVariantList AutoProfiles::ruleList() const
{
    QVariantList list;
    for (const ProfileRules::Rule &rule : rules.rules())
        list.append(QVariantMap{{QStringLiteral("application"), rule.application},
                                {QStringLiteral("profile"), rule.profile}});
    return list;
}

bool AutoProfiles::setRule(const QString &application, int profile)
{
    const bool ok = rules.setRule(application, profile);
    // Emitted even when the store reports failure, so the dialog always rereads what was actually
    // kept.
    emit changed();
    return ok;
}

bool AutoProfiles::removeRule(const QString &application)
{
    const bool ok = rules.removeRule(application);
    emit changed();
    return ok;
}

bool AutoProfiles::setDefaultProfile(int profile)
{
    const bool ok = rules.setDefaultProfile(profile);
    emit changed();
    return ok;
}

void AutoProfiles::openDialog()
{
    if (!window || !window->mouseAnswering())
        return;
    window->receiveMessage(QString());  // shown like a second start of the program
    if (DeviceSession *session = window->session())
        session->openAutoProfiles();
}

AutoProfiles::~AutoProfiles() = default;

void AutoProfiles::startSource()
{
    QString reason;
    // On failure this returns null and fills reason, which becomes the unavailable text.
    std::unique_ptr<FocusSource> started = FocusSession::create(QProcessEnvironment::systemEnvironment(), &reason);
    if (!started) {
        unavailable = reason;
        // The dialog and "quillon auto" show it; a normal start stays quiet.
        qCDebug(lcAuto).noquote() << "automatic profiles are unavailable:" << reason;
        emit changed();
        return;
    }
    useSource(std::move(started));
}

void AutoProfiles::useSource(std::unique_ptr<FocusSource> started)
{
    source = std::move(started);
    // A source may start and still wait for the desktop (a GNOME extension not enabled yet).
    unavailable = source->reason();
    connect(source.get(), &FocusSource::focusChanged, this, &AutoProfiles::focusChanged);
    qCDebug(lcAuto) << "focus source" << source->name();
    emit changed();
}

bool AutoProfiles::setEnabled(bool on)
{
    // Setting the current value is reported as success and emits nothing.
    if (on == rules.enabled())
        return true;
    const bool ok = rules.setEnabled(on);
    // Tests the stored state rather than on, so a write that failed and left the feature enabled
    // does not cancel anything.
    if (!rules.enabled()) {
        debounce.stop();
        if (service)
            service->cancelAutoProfile();
    }
    emit changed();
    return ok;
}

QString AutoProfiles::activeApplication() const
{
    // The order of preference is app id, then instance, then executable file name. For example, an
    // empty id and instance with executable "/usr/bin/foo" gives "foo".
    if (!last.appId.isEmpty())
        return last.appId;
    if (!last.instance.isEmpty())
        return last.instance;
    return QFileInfo(last.executable).fileName();
}

void AutoProfiles::rulesChanged()
{
    emit changed();
}

bool AutoProfiles::isOwnWindow(const FocusedApplication &application) const
{
    // Matched either by pid or by canonical executable path, so another process running this same
    // binary also counts as this program.
    if (application.pid == QCoreApplication::applicationPid())
        return true;
    const QString own = QCoreApplication::applicationFilePath();
    return !application.executable.isEmpty() && QFileInfo(application.executable).canonicalFilePath() == own;
}

bool AutoProfiles::reportFocus(const QString &appId, const QString &windowClass)
{
    // Only a FocusSourceReported accepts reports pushed over D-Bus; with any other source, or
    // none, this returns false.
    auto *reported = qobject_cast<FocusSourceReported *>(source.get());
    if (!reported)
        return false;
    reported->report(appId, windowClass);
    return true;
}

void AutoProfiles::focusChanged(const FocusedApplication &application)
{
    // The source has started reporting since useSource, so the unavailable text is dropped.
    if (!unavailable.isEmpty() && source && source->reason().isEmpty()) {
        unavailable.clear();  // the desktop has begun to report
        emit changed();
    }
    // The program's own window: the user is about to work on a profile, leave it be.
    if (application.isEmpty() || isOwnWindow(application))
        return;
    qCDebug(lcAuto) << "focus" << application.appId << application.instance << application.executable;
    // Compared before last is overwritten, so changed fires only for a different application,
    // while the timer restarts even when the focus returns to the same one.
    const bool other = application != last;
    last = application;
    if (other)
        emit changed();
    if (!rules.enabled())
        return;
    // A burst of changes (alt-tab through windows) is decided once, at its end.
    debounce.start();
}

void AutoProfiles::apply()
{
    if (!rules.enabled() || !service || !window)
        return;
    // leaveAsIs means no rule applies, and any switch still queued is cancelled.
    const int profile = rules.profileFor(last.names());
    qCDebug(lcAuto) << "rule for" << last.names() << "->" << profile;
    if (profile == ProfileRules::leaveAsIs) {
        service->cancelAutoProfile();
        return;
    }
    const QString application = activeApplication();
    // The callback can run after this object is destroyed; the guard makes it return instead of
    // touching freed state.
    QPointer<AutoProfiles> self(this);
    service->requestAutoProfile(profile, [self, profile, application](const QString &error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            qCDebug(lcAuto).noquote() << "no switch to profile" << profile << "for" << application + ':' << error;
            return;
        }
        // Recorded first, so the page's activeProfileChanged for this switch finds no change in
        // pageProfileChanged.
        self->shownProfile = profile;
        const QString name = self->service->profileNames().value(profile);
            // The text must hold %1 for the profile name; an empty entry falls back to "Profile:
            // %1".
            QString text = self->texts().value(0);
        if (text.isEmpty())
            text = QStringLiteral("Profile: %1");
        qCDebug(lcAuto).noquote() << "profile" << profile << name << "for" << application;
        self->window->showBalloon(QStringLiteral("Info"), text.arg(name));
    });
}

void AutoProfiles::pageProfileChanged()
{
    const DeviceSession *session = window ? window->session() : nullptr;
    // Without a session, now equals shownProfile and the method returns early.
    const int now = session ? session->activeProfile() : shownProfile;
    if (now == shownProfile)
        return;
    shownProfile = now;
    // A change arriving while the service's own switch is running is only recorded, not treated as
    // a choice made by hand.
    if (service && service->autoProfileRunning())
        return;  // our own change
    // Chosen by hand (title bar, profile dialog, a script): it holds until the focus changes.
    debounce.stop();
    if (service)
        service->cancelAutoProfile();
}

void AutoProfiles::profilesChanged()
{
    // Nothing is pruned before the page is ready or when the list is empty, so a list that has not
    // loaded yet cannot wipe every rule.
    if (!service || !service->pageReady())
        return;
    const QList<int> numbers = service->profileNumbers();
    if (numbers.isEmpty())
        return;
    const QSet<int> existing(numbers.begin(), numbers.end());
    // The size is compared so that changed fires only when keepOnly actually removed rules.
    const int before = rules.rules().size();
    rules.keepOnly(existing);
    if (rules.rules().size() != before)
        emit changed();
}
