#include "SingleApplication.h"
#include "Widget.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char *argv[])
{
    // The page is flat images and text: the software renderer shows the first frame sooner and
    // needs far less memory than OpenGL. QT_QUICK_BACKEND still chooses otherwise.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    SingleApplication app(argc, argv);
    if (app.isRunning()) {
        app.sendMessage(QString(), 5000);
        return 1;
    }

    // A tray program: closing the window (also through the window manager) keeps it running.
    app.setQuitOnLastWindowClosed(false);

    // Every data path is relative to the program's own folder.
    QString folder = QCoreApplication::applicationFilePath();
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')));
    QDir::setCurrent(folder);

    auto *window = new Widget;
    QObject::connect(&app, &SingleApplication::messageReceived, window, &Widget::receiveMessage);

    window->showNormal();
    window->checkDevice();

    const int code = app.exec();
    delete window;
    return code;
}
