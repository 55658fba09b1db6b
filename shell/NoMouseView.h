#pragma once

#include <QPointer>
#include <QString>

#include <QQuickItem>
class QQuickWidget;

// The "no mouse connected" page (qrc:/modules/qml/basic/NoMouse.qml), laid over the main page
// of a view whose root item stays hidden until a mouse answers. Made on first use: a program
// with a tray host never shows it and never pays for it.
class NoMouseView
{
public:
    explicit NoMouseView(QQuickWidget *view) : view(view) {}

    void setShown(bool shown);
    bool shown() const;
    // Why the mouse cannot be used, when more is known than "not there"; "" for the plain hint.
    void setReason(const QString &reason);

    QQuickItem *item() const { return page; }

private:
    QQuickItem *ensure();

    QQuickWidget *view;
    QPointer<QQuickItem> page;
    QString reason;
};
