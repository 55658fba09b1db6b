/*
 * Invokes a named function on a QQuickWidget's root item through Qt's meta-object system, passing
 * each argument as a QVariant. The two forwarders use it to hand captured key and mouse input to
 * the page, queued so the call runs after the current event.
 */
#include "QmlRoot.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWidget>

bool QmlRoot::call(QQuickWidget *view, const char *function, Delivery delivery,
                   const QList<QVariant> &arguments)
{
    if (!view)
        return false;
    QQuickItem *root = view->rootObject();
    if (!root)
        return false;
    const Qt::ConnectionType type =
        delivery == Delivery::Queued ? Qt::QueuedConnection : Qt::DirectConnection;
    // Only 0, 1, 2 or 4 arguments are dispatched; any other count returns false without calling.
    switch (arguments.size()) {
    case 0:
        return QMetaObject::invokeMethod(root, function, type);
    case 1:
        return QMetaObject::invokeMethod(root, function, type, Q_ARG(QVariant, arguments[0]));
    case 2:
        return QMetaObject::invokeMethod(root, function, type, Q_ARG(QVariant, arguments[0]),
                                         Q_ARG(QVariant, arguments[1]));
    case 4:
        return QMetaObject::invokeMethod(root, function, type, Q_ARG(QVariant, arguments[0]),
                                         Q_ARG(QVariant, arguments[1]),
                                         Q_ARG(QVariant, arguments[2]),
                                         Q_ARG(QVariant, arguments[3]));
    default:
        return false;
    }
}

void QmlRoot::forwardKeyboard(QQuickWidget *view, int usbCode, bool isDown)
{
    // Only the low byte of the code reaches the page: 0x1E04 becomes 0x04.
    call(view, "detectKeyboard", Delivery::Queued, {QVariant(isDown), QVariant(usbCode & 0xFF)});
}

void QmlRoot::forwardMouse(QQuickWidget *view, quint32 code, bool isDown, quint32 x, quint32 y)
{
    call(view, "detectMouse", Delivery::Queued,
         {QVariant(isDown), QVariant(code), QVariant(x), QVariant(y)});
}
