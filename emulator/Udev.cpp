// The few libudev calls a program makes to hear of hidraw devices coming and going, on the
// emulated mouse: plug and unplug raise "add" and "remove" events for each of the device's
// interfaces. Built as libudev.so.1 beside the emulated hidapi, and into tests that link the
// emulator statically. Calls outside this set do not exist here.
#include <cstring>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
#include "emulator.h"
#include <libudev.h>
#pragma GCC visibility pop

struct udev {
    int refs = 1;
};

struct udev_monitor {
    int refs = 1;
    udev *context = nullptr;
    int listener = -1;
    bool receiving = false;
    std::vector<std::string> subsystems;  // filters; none: every event
};

struct udev_device {
    int refs = 1;
    udev *context = nullptr;
    std::string action;
    std::string devnode;
    std::string sysname;
    std::string syspath;
};

extern "C" {
#pragma GCC visibility push(default)

struct udev *udev_new(void) { return new udev; }

struct udev *udev_ref(struct udev *u)
{
    if (u)
        ++u->refs;
    return u;
}

struct udev *udev_unref(struct udev *u)
{
    if (u && --u->refs == 0)
        delete u;
    return nullptr;
}

struct udev_monitor *udev_monitor_new_from_netlink(struct udev *u, const char *name)
{
    // As libudev: only the two netlink groups exist.
    if (!u || !name || (std::strcmp(name, "udev") != 0 && std::strcmp(name, "kernel") != 0))
        return nullptr;
    const int listener = emu::hotplugSubscribe();
    if (listener < 0)
        return nullptr;
    auto *m = new udev_monitor;
    m->context = udev_ref(u);
    m->listener = listener;
    return m;
}

struct udev_monitor *udev_monitor_ref(struct udev_monitor *m)
{
    if (m)
        ++m->refs;
    return m;
}

struct udev_monitor *udev_monitor_unref(struct udev_monitor *m)
{
    if (m && --m->refs == 0) {
        emu::hotplugUnsubscribe(m->listener);
        udev_unref(m->context);
        delete m;
    }
    return nullptr;
}

struct udev *udev_monitor_get_udev(struct udev_monitor *m) { return m ? m->context : nullptr; }

int udev_monitor_filter_add_match_subsystem_devtype(struct udev_monitor *m, const char *subsystem,
                                                    const char *)
{
    if (!m || !subsystem)
        return -22;  // -EINVAL
    m->subsystems.emplace_back(subsystem);
    return 0;
}

int udev_monitor_filter_update(struct udev_monitor *m) { return m ? 0 : -22; }

int udev_monitor_enable_receiving(struct udev_monitor *m)
{
    if (!m)
        return -22;
    // As a netlink socket bound only now: nothing raised before is received.
    emu::HotplugEvent dropped;
    while (emu::hotplugNext(m->listener, dropped)) {
    }
    m->receiving = true;
    return 0;
}

int udev_monitor_get_fd(struct udev_monitor *m) { return m ? emu::hotplugFd(m->listener) : -22; }

// Never blocks: the next event that passes the filter, or NULL.
struct udev_device *udev_monitor_receive_device(struct udev_monitor *m)
{
    if (!m)
        return nullptr;
    emu::HotplugEvent e;
    while (emu::hotplugNext(m->listener, e)) {
        if (!m->receiving)
            continue;
        bool wanted = m->subsystems.empty();
        for (const std::string &s : m->subsystems)
            wanted = wanted || s == "hidraw";
        if (!wanted)
            continue;
        auto *d = new udev_device;
        d->context = udev_ref(m->context);
        d->action = e.action;
        d->devnode = e.path;
        d->sysname = "hidraw-emu" + std::to_string(e.dev) + "-" + std::to_string(e.iface);
        d->syspath = "/sys/class/hidraw/" + d->sysname;
        return d;
    }
    return nullptr;
}

struct udev_device *udev_device_ref(struct udev_device *d)
{
    if (d)
        ++d->refs;
    return d;
}

struct udev_device *udev_device_unref(struct udev_device *d)
{
    if (d && --d->refs == 0) {
        udev_unref(d->context);
        delete d;
    }
    return nullptr;
}

struct udev *udev_device_get_udev(struct udev_device *d) { return d ? d->context : nullptr; }
const char *udev_device_get_action(struct udev_device *d) { return d ? d->action.c_str() : nullptr; }
const char *udev_device_get_devnode(struct udev_device *d) { return d ? d->devnode.c_str() : nullptr; }
const char *udev_device_get_subsystem(struct udev_device *d) { return d ? "hidraw" : nullptr; }
const char *udev_device_get_devtype(struct udev_device *) { return nullptr; }
const char *udev_device_get_sysname(struct udev_device *d) { return d ? d->sysname.c_str() : nullptr; }
const char *udev_device_get_syspath(struct udev_device *d) { return d ? d->syspath.c_str() : nullptr; }

#pragma GCC visibility pop
} // extern "C"
