#include "DeviceMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

// hidraw add/remove events from udev, after udev has applied its rules (and thus the access
// rights the program needs to open the node).
struct DeviceMonitor::Backend {
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;

    ~Backend()
    {
        delete notifier;
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

DeviceMonitor::DeviceMonitor(QObject *parent) : QObject(parent) {}

DeviceMonitor::~DeviceMonitor()
{
    delete backend;
}

bool DeviceMonitor::start()
{
    if (backend)
        return true;
    auto *b = new Backend;
    b->context = udev_new();
    if (b->context)
        b->monitor = udev_monitor_new_from_netlink(b->context, "udev");
    if (!b->monitor
        || udev_monitor_filter_add_match_subsystem_devtype(b->monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(b->monitor) < 0) {
        delete b;
        return false;
    }
    const int fd = udev_monitor_get_fd(b->monitor);
    b->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(b->notifier, &QSocketNotifier::activated, this, [this] {
        // Drain everything queued so one burst needs one wake-up.
        bool changed = false;
        while (udev_device *device = udev_monitor_receive_device(backend->monitor)) {
            changed = true;
            udev_device_unref(device);
        }
        if (changed)
            emit devicesChanged();
    });
    backend = b;
    return true;
}
