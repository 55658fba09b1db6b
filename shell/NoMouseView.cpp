/*
 * Builds the no-mouse QML page the first time it must be shown and keeps a guarded pointer to it.
 * The reason is stored and passed to the page whenever one exists, including when it is built.
 */
#include "NoMouseView.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

QQuickItem *NoMouseView::ensure()
{
    // The guarded pointer turns null if the item is destroyed, and the next call builds the page
    // again.
    if (page)
        return page;
    QQmlComponent component(view->engine(), QUrl(QStringLiteral("qrc:/modules/qml/basic/NoMouse.qml")));
    QObject *object = component.create(view->rootContext());
    page = qobject_cast<QQuickItem *>(object);
    if (!page) {
        qCWarning(lcShell).noquote() << "no-mouse page:" << component.errorString();
        delete object;
        return nullptr;
    }
    // A sibling of the main page, above it: it shows while the main page's root is hidden.
    page->setParent(view->quickWindow()->contentItem());
    page->setParentItem(view->quickWindow()->contentItem());
    // Drawn above sibling items with a lower z.
    page->setZ(1000);
    page->setProperty("reason", reason);
    return page;
}

void NoMouseView::setShown(bool shown)
{
    // Hiding a page that was never built needs nothing, so none is built just to hide it.
    if (!shown && !page)
        return;
    if (QQuickItem *item = ensure()) {
        item->setVisible(shown);
        qCDebug(lcShell) << "no-mouse page" << (shown ? "shown" : "hidden");
    }
}

bool NoMouseView::shown() const
{
    return page && page->isVisible();
}

void NoMouseView::setReason(const QString &text)
{
    reason = text;
    if (page)
        page->setProperty("reason", reason);
}
