#include "FocusSourceWlroots.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QDebug>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace {
using Toplevel = FocusSourceWlroots::Toplevel;

void onTitle(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
void onAppId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId)
{
    static_cast<Toplevel *>(data)->pendingAppId = QString::fromUtf8(appId);
}
void onOutput(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
void onState(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states)
{
    bool activated = false;
    const auto *state = static_cast<const uint32_t *>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        activated |= state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    static_cast<Toplevel *>(data)->pendingActivated = activated;
}
void onDone(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    toplevel->source->toplevelDone(toplevel);
}
void onClosed(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    toplevel->source->toplevelClosed(toplevel);
}
void onParent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}

const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    onTitle, onAppId, onOutput, onOutput, onState, onDone, onClosed, onParent,
};

void onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
{
    static_cast<FocusSourceWlroots *>(data)->addToplevel(handle);
}
void onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *)
{
    static_cast<FocusSourceWlroots *>(data)->managerFinished();
}
const zwlr_foreign_toplevel_manager_v1_listener managerListener = {onToplevel, onFinished};

void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<FocusSourceWlroots *>(data)->global(registry, name, interface, version);
}
void onGlobalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};
} // namespace

FocusSourceWlroots::~FocusSourceWlroots()
{
    stop();
}

void FocusSourceWlroots::global(wl_registry *reg, quint32 globalName, const char *interface, quint32 version)
{
    if (manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
        return;
    manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
        wl_registry_bind(reg, globalName, &zwlr_foreign_toplevel_manager_v1_interface, std::min<quint32>(version, 3)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, this);
}

bool FocusSourceWlroots::start()
{
    stop();
    display = wl_display_connect(nullptr);
    if (!display) {
        why = QStringLiteral("the Wayland display cannot be reached");
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The globals, then the toplevels the manager announces at once.
    if (wl_display_roundtrip(display) < 0 || (manager && wl_display_roundtrip(display) < 0)) {
        why = QStringLiteral("the Wayland display closed the connection");
        stop();
        return false;
    }
    if (!manager) {
        why = QStringLiteral("the compositor offers no list of its windows (zwlr_foreign_toplevel_manager_v1); "
                             "on Plasma and GNOME see the README");
        stop();
        return false;
    }
    notifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &FocusSourceWlroots::readEvents);
    return true;
}

void FocusSourceWlroots::stop()
{
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    for (Toplevel *toplevel : std::as_const(toplevels)) {
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        delete toplevel;
    }
    toplevels.clear();
    if (manager) {
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        manager = nullptr;
    }
    if (registry) {
        wl_registry_destroy(registry);
        registry = nullptr;
    }
    if (display) {
        wl_display_disconnect(display);
        display = nullptr;
    }
}

void FocusSourceWlroots::readEvents()
{
    if (!display)
        return;
    // The socket has data: read it without blocking, then run the listeners.
    if (wl_display_prepare_read(display) == 0) {
        if (wl_display_read_events(display) < 0) {
            qDebug() << "focus source: the Wayland display went away";
            stop();
            return;
        }
    }
    if (wl_display_dispatch_pending(display) < 0) {
        qDebug() << "focus source: the Wayland connection failed";
        stop();
        return;
    }
    wl_display_flush(display);
}

void FocusSourceWlroots::addToplevel(zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *toplevel = new Toplevel;
    toplevel->source = this;
    toplevel->handle = handle;
    toplevels.append(toplevel);
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, toplevel);
}

void FocusSourceWlroots::toplevelDone(Toplevel *toplevel)
{
    const bool becameActive = toplevel->pendingActivated && !toplevel->activated;
    const bool renamed = toplevel->pendingAppId != toplevel->appId;
    toplevel->appId = toplevel->pendingAppId;
    toplevel->activated = toplevel->pendingActivated;
    if (!toplevel->activated || !(becameActive || renamed || !reported))
        return;
    reported = true;
    lastReported = toplevel->appId;
    FocusedApplication application;
    application.appId = toplevel->appId;
    emit focusChanged(application);
}

void FocusSourceWlroots::toplevelClosed(Toplevel *toplevel)
{
    toplevels.removeOne(toplevel);
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    delete toplevel;
}

void FocusSourceWlroots::managerFinished()
{
    // The compositor ends the list (it is going away) and forgets the object.
    if (manager)
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
    manager = nullptr;
}
