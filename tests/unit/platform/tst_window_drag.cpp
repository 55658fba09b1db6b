// Dragging the frameless window: moved by the reported offsets, unless the window system took
// the drag on the first move of the press (Wayland).
#include "Ui_Controler.h"
#include "WindowDrag.h"

#include <QWidget>
#include <QtTest>

class TestWindowDrag : public QObject
{
    Q_OBJECT
private slots:
    void systemMoveOncePerPress()
    {
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int asked = 0;
        bool accept = true;
        const auto original = WindowDrag::startSystemMove;
        WindowDrag::startSystemMove = [&](QWindow *handle) {
            ++asked;
            return handle == window.windowHandle() && accept;
        };
        Ui_Controler controler;
        controler.window = &window;  // the page's controls without a page
        window.move(100, 100);
        const QPoint start = window.pos();

        controler.onXChanged(30);
        controler.onYChanged(-10);
        controler.onXChanged(40);
        QCOMPARE(asked, 1);  // once per press
        QCOMPARE(window.pos(), start);  // the window system moves it

        // The next press asks again; refused, the offsets move the window.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(5, 5));
        accept = false;
        controler.onXChanged(30);
        controler.onYChanged(-10);
        QCOMPARE(asked, 2);
        QCOMPARE(window.pos(), start + QPoint(30, -10));
        WindowDrag::startSystemMove = original;
    }

    void notWaylandMovesByOffsets()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.move(10, 10);
        QVERIFY(!WindowDrag::of(&window)->movedBySystem());  // offscreen platform
        QCOMPARE(WindowDrag::of(&window), WindowDrag::of(&window));
    }
};

QTEST_MAIN(TestWindowDrag)
#include "tst_window_drag.moc"
