#pragma once

#include "FocusSource.h"

#include <QList>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

// The activated toplevel as a wlroots compositor (Sway, Hyprland, river, labwc, Wayfire ...)
// announces it through the foreign-toplevel management protocol, on a Wayland connection of
// its own, read when its socket has data. A compositor without the protocol leaves the source
// unavailable.
class FocusSourceWlroots : public FocusSource
{
    Q_OBJECT
public:
    FocusSourceWlroots() = default;
    ~FocusSourceWlroots() override;

    bool start() override;
    QString name() const override { return QStringLiteral("wlroots"); }

    // What one toplevel has told so far; pending until its "done".
    struct Toplevel
    {
        FocusSourceWlroots *source = nullptr;
        zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
        QString appId, pendingAppId;
        bool activated = false, pendingActivated = false;
    };
    // Called from the protocol's listeners.
    void addToplevel(zwlr_foreign_toplevel_handle_v1 *handle);
    void toplevelDone(Toplevel *toplevel);
    void toplevelClosed(Toplevel *toplevel);
    void managerFinished();
    void global(wl_registry *registry, quint32 name, const char *interface, quint32 version);

private:
    void readEvents();
    void stop();

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    zwlr_foreign_toplevel_manager_v1 *manager = nullptr;
    QSocketNotifier *notifier = nullptr;
    QList<Toplevel *> toplevels;
    QString lastReported;
    bool reported = false;
};
