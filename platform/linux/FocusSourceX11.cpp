#include "FocusSourceX11.h"

#include <QDebug>
#include <QFileInfo>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {
struct Free
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;
} // namespace

FocusSourceX11::~FocusSourceX11()
{
    stop();
}

quint32 FocusSourceX11::atom(const char *atomName)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(strlen(atomName)), atomName), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

bool FocusSourceX11::start()
{
    stop();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        why = QStringLiteral("no X11 display (DISPLAY is not set)");
        return false;
    }
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        why = QStringLiteral("the X11 display %1 cannot be reached").arg(qEnvironmentVariable("DISPLAY"));
        stop();
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        why = QStringLiteral("the X11 display has no screen %1").arg(screenNumber);
        stop();
        return false;
    }
    root = screens.data->root;
    activeAtom = atom("_NET_ACTIVE_WINDOW");
    pidAtom = atom("_NET_WM_PID");
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    notifier = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &FocusSourceX11::readEvents);
    activeWindowChanged();  // the window active now
    readEvents();           // and what came meanwhile
    return true;
}

void FocusSourceX11::stop()
{
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    if (connection) {
        xcb_disconnect(connection);
        connection = nullptr;
    }
}

void FocusSourceX11::readEvents()
{
    // The replies read while describing a window may bring further events into the
    // connection's queue without the socket turning readable again: drain until none is left.
    bool changed = true;
    while (connection && changed) {
        changed = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                if (property->window == root && property->atom == activeAtom)
                    changed = true;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            qDebug() << "focus source: the X11 display went away";
            stop();
            return;
        }
        if (changed)
            activeWindowChanged();  // once for a burst of changes
    }
}

void FocusSourceX11::activeWindowChanged()
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    quint32 window = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
        window = *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    const FocusedApplication application = window ? describe(window) : FocusedApplication{};
    if (reported && application == last)
        return;
    reported = true;
    last = application;
    emit focusChanged(application);
}

FocusedApplication FocusSourceX11::describe(quint32 window)
{
    FocusedApplication application;
    // WM_CLASS: the instance and the class, each ended by a NUL.
    Reply<xcb_get_property_reply_t> cls(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (cls && cls->format == 8) {
        const QByteArray bytes(static_cast<const char *>(xcb_get_property_value(cls.get())),
                               xcb_get_property_value_length(cls.get()));
        const QList<QByteArray> parts = bytes.split('\0');
        if (!parts.isEmpty())
            application.instance = QString::fromLocal8Bit(parts.value(0));
        application.appId = QString::fromLocal8Bit(parts.value(1));
    }
    Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
        application.pid = *static_cast<const quint32 *>(xcb_get_property_value(pid.get()));
        // Another user's process, or one of another host, has no readable link: no name then.
        application.executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(application.pid)).symLinkTarget();
    }
    return application;
}
