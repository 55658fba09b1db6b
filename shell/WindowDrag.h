#pragma once

#include <QObject>

#include <functional>

class QWidget;
class QWindow;

// Dragging the frameless window. The page reports every pointer move of a press as an offset,
// and the window is moved by it; a Wayland compositor lets no client place its own window, so
// there the first move of a press hands the drag to the compositor (QWindow::startSystemMove)
// and the offsets of that press are ignored.
class WindowDrag : public QObject
{
    Q_OBJECT
public:
    // The drag state of window, made on first use as its child.
    static WindowDrag *of(QWidget *window);

    // Called for each reported move: true when the window system moves the window for this
    // press, so the caller must not move it too.
    bool movedBySystem();

    // Starts the window system's move; by default only on Wayland. Tests replace it.
    static std::function<bool(QWindow *)> startSystemMove;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowDrag(QWidget *window);

    QWidget *window;
    bool tried = false;   // this press already asked the window system
    bool system = false;  // and the window system took the drag
};
