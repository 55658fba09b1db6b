#pragma once
#include <QObject>

class QWidget;
class myQQuickView;
class Hid_Thread;
class DeviceSession;

// Window control for the QML page: creates the view, publishes the program objects to QML
// and lets the page move, minimise and hide the frameless window.
class Ui_Controler : public QObject
{
    Q_OBJECT
public:
    explicit Ui_Controler(QObject *parent = nullptr);

    // Once, from the window's constructor; link is what QML sees as "hid".
    void attachWindow(QWidget *window, Hid_Thread *link = nullptr);

    QWidget *window = nullptr;
    myQQuickView *view = nullptr;
    // The mouse as every front end sees it (QML: session); made with the view.
    DeviceSession *session = nullptr;

public slots:
    void onMinimize();
    void onClose();
    void onXChanged(int x);
    void onYChanged(int y);
    void setBusy(int busyTime = 0);
};
