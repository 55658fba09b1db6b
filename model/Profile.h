#pragma once
#include <QObject>

#include "LightSettings.h"

class SettingsBackend;

// The current profile as the window edits it: one model per panel, each reading the profile
// through the controller, telling what differs from it (needsSave), and storing and sending it.
class Profile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LightSettings *lighting READ lighting CONSTANT)
public:
    explicit Profile(SettingsBackend *backend, QObject *parent = nullptr);

    SettingsBackend *backend() const { return store; }
    LightSettings *lighting() const { return lightingModel; }

private:
    SettingsBackend *store;
    LightSettings *lightingModel;
};
