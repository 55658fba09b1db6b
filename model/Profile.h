#pragma once
#include <QObject>

#include "ButtonActions.h"
#include "MacroLibrary.h"

class SettingsBackend;

// The current profile as the window edits it: one model per panel, each reading the profile
// through the controller, telling what differs from it (needsSave), and storing and sending it.
class Profile : public QObject
{
    Q_OBJECT
    // The buttons' functions (the key matrix).
    Q_PROPERTY(ButtonActions *buttons READ buttons CONSTANT)
    // The stored macros, put in the mouse's macro slots.
    Q_PROPERTY(MacroLibrary *macros READ macros CONSTANT)
public:
    explicit Profile(SettingsBackend *backend, QObject *parent = nullptr);

    SettingsBackend *backend() const { return store; }
    ButtonActions *buttons() const { return buttonActions; }
    MacroLibrary *macros() const { return macroLibrary; }

private:
    SettingsBackend *store;
    MacroLibrary *macroLibrary;
    ButtonActions *buttonActions;
};
