/*
 * Sets up the frameless, translucent main window with its QML view and device session, and
 * publishes the program objects to QML. Its slots let the page minimise, hide, move and mark the
 * window busy. Before attachWindow runs, the slots do nothing, as each checks for the window or
 * view it creates.
 */
#include "Ui_Controler.h"
#include "StoreFiles.h"

#include "DesktopSession.h"
#include "DeviceSession.h"
#include "WindowDrag.h"
#include "Hid_Thread.h"
#include "myQQuickView.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QUrl>
#include <QWidget>

Ui_Controler::Ui_Controler(QObject *parent) : QObject(parent) {}

void Ui_Controler::attachWindow(QWidget *w, Hid_Thread *link)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("Widget"));
    window = w;
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    window->setWindowOpacity(1.0);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setStyleSheet(QStringLiteral("background:transparent;"));

    view = new myQQuickView(window);
    view->setObjectName(QStringLiteral("ui_View"));
    // Without a transparent clear colour the corners of the page come out white.
    view->setClearColor(Qt::transparent);
    session = new DeviceSession(view, this);
    if (link) {
        // The session asks the link whether a transfer is running and hears when it turns idle;
        // without a link, neither is wired.
        session->setLinkBusy([link] { return link->busy(); });
        connect(link, &Hid_Thread::linkIdle, session, &DeviceSession::linkIdle);
    }
    // Published before setSource, so main.qml can see the session while it loads.
    view->rootContext()->setContextProperty(QStringLiteral("session"), session);
    view->setSource(QUrl(QStringLiteral("qrc:/modules/qml/main.qml")));

    QQmlContext *context = view->rootContext();
    context->setContextProperty(QStringLiteral("ui_View"), view);
    context->setContextProperty(QStringLiteral("hid"), link);
    context->setContextProperty(QStringLiteral("ui_Ctl"), this);

    // The window takes the view's size once the page is loaded.
    window->resize(view->size());

    QSettings config(StoreFiles::globalConfigPath(), QSettings::IniFormat);
    window->setWindowTitle(config.value(QStringLiteral("common/name"), QString()).toString());
}

void Ui_Controler::onMinimize()
{
    if (window)
        window->showMinimized();
}

void Ui_Controler::onClose()
{
    if (window)
        window->setVisible(false);
    if (window && !DesktopSession::trayAvailable())
        QCoreApplication::exit(0);  // no tray to come back from
}

void Ui_Controler::onXChanged(int x)
{
    // The value is an offset added to the current position, skipped while the window system moves
    // the window.
    if (window && !WindowDrag::of(window)->movedBySystem())
        window->move(window->x() + x, window->y());
}

void Ui_Controler::onYChanged(int y)
{
    // Same as for x: an offset added to the current position.
    if (window && !WindowDrag::of(window)->movedBySystem())
        window->move(window->x(), window->y() + y);
}

void Ui_Controler::setBusy(int busyTime)
{
    if (view)
        view->setBusy(busyTime);
}
