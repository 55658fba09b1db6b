#include "Profile.h"

#include "ButtonActions.h"

Profile::Profile(SettingsBackend *backend, QObject *parent)
    : QObject(parent), store(backend), lightingModel(new LightSettings(backend, this)),
      macroLibrary(new MacroLibrary(backend, this)), buttonActions(new ButtonActions(backend, this))
{
    buttonActions->setMacroLibrary(macroLibrary);
}
