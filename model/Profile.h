#pragma once
#include <QObject>

class SettingsBackend;

// The current profile as the window edits it: one model per panel, each reading the profile
// through the controller, telling what differs from it (needsSave), and storing and sending it.
class Profile : public QObject
{
    Q_OBJECT
public:
    explicit Profile(SettingsBackend *backend, QObject *parent = nullptr);

    SettingsBackend *backend() const { return store; }

private:
    SettingsBackend *store;
};
