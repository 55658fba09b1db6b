#pragma once
#include <QObject>
#include <QStringList>
#include <QVariantList>

class SettingsBackend;

// The stored macros as the mouse plays them: a macro's file turned into the byte image of a
// macro slot, and put in a slot, with no editor open. The image is what the macro editor sends
// for the same file.
class MacroLibrary : public QObject
{
    Q_OBJECT
public:
    explicit MacroLibrary(SettingsBackend *backend, QObject *parent = nullptr);

    // The names of the key codes in the order of ButtonActions::keyCodes() (the language table
    // "keyCode"): macro files name their keys by these.
    Q_INVOKABLE void setKeyNames(const QVariant &names);
    // The image of the stored macro `name`: its rows that parse, and its stored repeat count,
    // or `repeat` when it is 0 or more (the editor's Times field of the macro it has open).
    Q_INVOKABLE QVariantList image(const QString &name, int repeat = -1) const;
    // Puts macro `name` in the mouse's slot `slot`; the controller's answer.
    Q_INVOKABLE QVariant send(int slot, const QString &name, int repeat = -1);

    // The key code a file's key name stands for; 0 for an unknown name.
    int keyCode(const QString &name) const;
    // A file's repeat line as a repeat count: its leading whole number within 0 ... 65535, or 1
    // when it starts with no number.
    static int storedRepeat(const QString &line);
    // Milliseconds of a delay row's text as the editor reads it: 0 for no number or a negative
    // one, whole milliseconds, at most 10^9.
    static qint64 delayMs(const QString &info);

private:
    SettingsBackend *store;
    QStringList keyNames;
};
