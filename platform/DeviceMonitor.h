#pragma once
#include <QObject>

// Tells when HID devices come or go. The backend decides how it learns of them; listeners only
// get "something changed" and look for themselves.
class DeviceMonitor : public QObject
{
    Q_OBJECT
public:
    explicit DeviceMonitor(QObject *parent = nullptr);
    ~DeviceMonitor() override;

    // Starts listening; false when the platform offers no notifications.
    bool start();

signals:
    void devicesChanged();

private:
    struct Backend;
    Backend *backend = nullptr;
};
