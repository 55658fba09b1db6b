#include "Profile.h"

Profile::Profile(SettingsBackend *backend, QObject *parent)
    : QObject(parent), store(backend), lightingModel(new LightSettings(backend, this))
{
}
