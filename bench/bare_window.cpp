// A bare Qt Quick window: one Rectangle and one Text in a QQuickWidget, drawn by the software
// renderer, the same size as the program's window. It prints "bare: frame" (stamped through
// QT_MESSAGE_PATTERN) after its first frame, the point the program's "frame:" traces mark.
#include <QApplication>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QQuickWidget view;
    view.setResizeMode(QQuickWidget::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/bare.qml")));
    bool traced = false;
    QObject::connect(view.quickWindow(), &QQuickWindow::afterRendering, &view, [&traced] {
        if (!traced) {
            traced = true;
            qInfo("bare: frame");
        }
    });
    view.show();
    return app.exec();
}
