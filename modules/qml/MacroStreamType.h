#pragma once
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The macro editor's door to the slot image encoder (settings/MacroStream), as the singleton
// MacroStream of this module: rows as the page keeps them, with their key codes, go in; the
// image comes back as a list of byte values.
class MacroStreamType : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MacroStream)
    QML_SINGLETON
public:
    using QObject::QObject;
    // rows: [{ type, info, code }]; repeat: the Times field's value (see MacroStream::repeatCount).
    Q_INVOKABLE QVariantList encode(const QVariantList &rows, const QVariant &repeat) const;
    Q_INVOKABLE int length(const QVariantList &rows) const;
};
