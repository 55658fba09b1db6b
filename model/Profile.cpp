#include "Profile.h"

#include "DeviceSession.h"

// The session makes its profile while it is itself being made; its type is already known then.
Profile::Profile(SettingsBackend *backend, QObject *parent)
    : QObject(parent), store(backend), lightingModel(new LightSettings(backend, this)),
      dpiStages(new DpiStages(backend, qobject_cast<DeviceSession *>(parent), this)),
      rate(new ReportRate(backend, this)), macroLibrary(new MacroLibrary(backend, this)),
      buttonActions(new ButtonActions(backend, this)),
      pointerSettings(new ProfilePointer(backend, this)),
      gunSlots(new GunSlots(backend, buttonActions, this))
{
    buttonActions->setMacroLibrary(macroLibrary);
}
