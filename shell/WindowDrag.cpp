/*
 * Keeps one drag state per frameless window, made by of() as its child. An application-wide event
 * filter clears the state on each mouse press inside that window, and movedBySystem() asks the
 * window system at most once per press, repeating that answer for the rest of the press.
 */
#include "WindowDrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

// Only Wayland is asked. A window without a native handle gives false, so the caller moves it
// itself.
std::function<bool(QWindow *)> WindowDrag::startSystemMove = [](QWindow *handle) {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && handle
        && handle->startSystemMove();
};

WindowDrag::WindowDrag(QWidget *w) : QObject(w), window(w)
{
    setObjectName(QStringLiteral("windowDrag"));
    // Presses land on the page inside the window: watch them all and keep the window's own.
    qApp->installEventFilter(this);
}

WindowDrag *WindowDrag::of(QWidget *window)
{
    if (auto *drag = window->findChild<WindowDrag *>(QStringLiteral("windowDrag"), Qt::FindDirectChildrenOnly))
        return drag;
    return new WindowDrag(window);
}

bool WindowDrag::movedBySystem()
{
    if (!tried) {
        tried = true;
        system = startSystemMove(window->windowHandle());
    }
    return system;
}

bool WindowDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window) {
        tried = false;
        system = false;
    }
    return false;
}
