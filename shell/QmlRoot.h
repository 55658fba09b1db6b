#pragma once
#include <QList>
#include <QVariant>

class QQuickWidget;

// Calls a function of the QML root item by name. Untyped QML functions take QVariant
// arguments. Without a root item nothing happens.
namespace QmlRoot {

enum class Delivery { Direct, Queued };

bool call(QQuickWidget *view, const char *function, Delivery delivery,
          const QList<QVariant> &arguments = {});

// Captured input for the dialogs that wait for keys or buttons, delivered queued.
void forwardKeyboard(QQuickWidget *view, int usbCode, bool isDown);
void forwardMouse(QQuickWidget *view, quint32 code, bool isDown, quint32 x, quint32 y);

} // namespace QmlRoot
