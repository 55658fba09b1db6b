#pragma once

#include "FocusSource.h"
#include "ProfileRules.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

class QAction;

#include <memory>

class DBusService;
class Widget;

// The mouse's profile follows the application in focus. The focus source of the session
// reports each change; 300 ms after the last of a burst the rules name a profile, and when it
// is not the active one it is made active the way the title bar's list does it (through the
// D-Bus service's queue, which waits until the page is idle and no dialog is open), with a
// tray balloon. A profile chosen by hand wins until the focus changes again. The program's own
// windows are not an application to switch for.
class AutoProfiles : public QObject
{
    Q_OBJECT
    // For the dialog (context property "autoProfiles").
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY changed)
    Q_PROPERTY(QString activeApplication READ activeApplication NOTIFY changed)
    Q_PROPERTY(QVariantList rules READ ruleList NOTIFY changed)
    Q_PROPERTY(int defaultProfile READ defaultProfile NOTIFY changed)
    Q_PROPERTY(QStringList texts READ texts NOTIFY changed)
public:
    static constexpr int debounceMs = 300;

    AutoProfiles(Widget *window, DBusService *service, const QString &rulesPath = ProfileRules::defaultPath());
    ~AutoProfiles() override;

    // Chooses and starts the session's focus source; without one the feature is unavailable.
    void startSource();
    // For tests and other sources: take this source (started already) instead.
    void useSource(std::unique_ptr<FocusSource> source);

    bool enabled() const { return rules.enabled(); }
    Q_INVOKABLE bool setEnabled(bool on);
    Q_INVOKABLE bool setRule(const QString &application, int profile);
    Q_INVOKABLE bool removeRule(const QString &application);
    Q_INVOKABLE bool setDefaultProfile(int profile);
    // Shows the window (when a mouse is there) with the dialog open.
    Q_INVOKABLE void openDialog();
    int defaultProfile() const { return rules.defaultProfile(); }
    // { application, profile } per rule, in order.
    QVariantList ruleList() const;
    // The dialog's and the balloon's texts in the window's language.
    QStringList texts() const;
    QString unavailableReason() const { return unavailable; }
    // The last focused application other than this program ("" when none yet).
    QString activeApplication() const;
    FocusedApplication lastApplication() const { return last; }

    ProfileRules &ruleStore() { return rules; }
    // A focus change reported by the desktop's shell over D-Bus (the KWin script, the GNOME
    // Shell extension); false when this session's focus does not come that way.
    bool reportFocus(const QString &appId, const QString &windowClass);
    // After a change of the rules: the current focus is looked at again.
    void rulesChanged();

signals:
    void changed();  // enabled, the active application, the availability or the rules

private slots:
    void pageProfileChanged();

private:
    void focusChanged(const FocusedApplication &application);
    void apply();
    void profilesChanged();
    bool isOwnWindow(const FocusedApplication &application) const;

    QPointer<Widget> window;
    QPointer<DBusService> service;
    ProfileRules rules;
    std::unique_ptr<FocusSource> source;
    QString unavailable;
    FocusedApplication last;
    QTimer debounce;
    int shownProfile = -1;  // the page's profile as last seen
    QAction *trayEntry = nullptr;
};
