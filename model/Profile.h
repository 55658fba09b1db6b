#pragma once
#include <QObject>

#include "ButtonActions.h"
#include "DpiStages.h"
#include "GunSlots.h"
#include "LightSettings.h"
#include "MacroLibrary.h"
#include "ProfilePointer.h"
#include "ReportRate.h"

class SettingsBackend;

// The current profile as the window edits it: one model per panel, each reading the profile
// through the controller, telling what differs from it (needsSave), and storing and sending it.
class Profile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LightSettings *lighting READ lighting CONSTANT)
    Q_PROPERTY(DpiStages *dpi READ dpi CONSTANT)
    Q_PROPERTY(ReportRate *reportRate READ reportRate CONSTANT)
    // The buttons' functions (the key matrix).
    Q_PROPERTY(ButtonActions *buttons READ buttons CONSTANT)
    // The stored macros, put in the mouse's macro slots.
    Q_PROPERTY(MacroLibrary *macros READ macros CONSTANT)
    // The desktop pointer settings kept with the profile.
    Q_PROPERTY(ProfilePointer *pointer READ pointer CONSTANT)
    // The guns and the gun slots (kept for all profiles).
    Q_PROPERTY(GunSlots *guns READ guns CONSTANT)
public:
    // parent: the session whose mouse the profile is on (it keeps the mouse's DPI stage).
    explicit Profile(SettingsBackend *backend, QObject *parent = nullptr);

    SettingsBackend *backend() const { return store; }
    LightSettings *lighting() const { return lightingModel; }
    DpiStages *dpi() const { return dpiStages; }
    ReportRate *reportRate() const { return rate; }
    ButtonActions *buttons() const { return buttonActions; }
    MacroLibrary *macros() const { return macroLibrary; }
    ProfilePointer *pointer() const { return pointerSettings; }
    GunSlots *guns() const { return gunSlots; }

private:
    SettingsBackend *store;
    LightSettings *lightingModel;
    DpiStages *dpiStages;
    ReportRate *rate;
    MacroLibrary *macroLibrary;
    ButtonActions *buttonActions;
    ProfilePointer *pointerSettings;
    GunSlots *gunSlots;
};
