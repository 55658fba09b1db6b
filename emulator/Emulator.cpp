// The emulated mouse behind hidapi's C interface: devices, handles, the call log and the
// control commands. One lock guards the devices; every call logs its line under that lock, so
// the log's order is the order in which calls took effect.
#include "Config.h"
#include "Firmware.h"
#include "Log.h"
#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#pragma GCC visibility push(default)
#include "emulator.h"
#include <hidapi.h>
#pragma GCC visibility pop

namespace emu {
namespace {

// Op values index failCount and opNames, and OpCount sizes both arrays, so a new operation goes
// before OpCount with its name at the same position in opNames.
enum Op { OpOpen, OpSendFeature, OpGetFeature, OpWrite, OpRead, OpCount };
// The same names appear in log lines, in injected-failure messages and as the OP word of the
// "fail" control command, which finds an operation by its position here.
constexpr const char *opNames[OpCount] = {"open", "send_feature", "get_feature", "write", "read"};

// Each hid_enumerate entry gets its own copy of these two strings, freed again by
// hid_free_enumeration.
const wchar_t *const manufacturer = L"ORVANE";
const wchar_t *const product = L"QUILLON MOUSE Q88";

// One emulated mouse: its firmware, whether it is on the bus, and the failures queued against it
// by the "fail" control command.
struct Device {
    explicit Device(const DeviceConfig &c) : fw(c), plugged(c.plugged) {}
    Firmware fw;
    bool plugged;
    uint64_t generation = 0;  // a replug makes the handles of earlier generations dead
    // Remaining injected failures per Op. consumeFailure uses up one per call, and a zero count
    // means calls of that kind run normally.
    int failCount[OpCount] = {};
    int openErrno = EIO;  // what an injected open failure leaves in errno
};

// A hotplug listener (the emulated udev monitor): events wait in its queue, and its eventfd
// counts them (semaphore mode), so it polls readable while one waits.
struct HotplugQueue {
    // Set by hotplugSubscribe. Each event pushed adds one to its count and each event popped takes
    // one off.
    int fd = -1;
    // Filled by announce and drained by hotplugNext, one event per eventfd count.
    std::deque<HotplugEvent> events;
};

// All state shared between the C entry points, the control thread and the bus thread; each field
// is read and written only under mutex.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;  // input queued, device unplugged, devices reloaded
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<hid_device *> handles;  // every open handle, in opening order
    uint64_t epoch = 0;  // bumped by reset(): every handle opened before is dead
    // False until the first entry point runs; lockLoaded then loads the default single device.
    bool loaded = false;
    // The errors of the most recent load, returned by configErrors().
    std::vector<std::string> configErrors;
    // Keyed by the id hotplugSubscribe hands out; nextHotplugId only grows, so an id is not reused
    // after unsubscribing.
    std::map<int, HotplugQueue> hotplug;
    int nextHotplugId = 1;
    bool busStarted = false;  // the thread that carries reports out at their poll times
};

// Never destroyed: blocked readers and the control thread may outlive static destruction.
Registry &reg()
{
    static Registry *r = new Registry;
    return *r;
}

// The caller holds the mutex. An empty path gives one device with the default config. Replacing
// the devices and bumping the epoch makes every existing handle dead in live(), though the handles
// stay in r.handles until closed. The notify wakes blocked readers so they see their handle dead
// and return -1.
void loadLocked(Registry &r, const std::string &configPath)
{
    std::vector<std::string> errors;
    const std::vector<DeviceConfig> configs
        = configPath.empty() ? std::vector<DeviceConfig>{DeviceConfig{}} : loadConfig(configPath, errors);
    r.devices.clear();
    for (const DeviceConfig &c : configs)
        r.devices.push_back(std::make_unique<Device>(c));
    ++r.epoch;
    r.loaded = true;
    r.configErrors = errors;
    for (const std::string &e : errors)
        std::fprintf(stderr, "quillon emulator: %s\n", e.c_str());
    r.changed.notify_all();
}

// Every entry point starts here: the devices exist from the first call on.
std::unique_lock<std::mutex> lockLoaded()
{
    // Returns the lock still held, so the caller runs under the mutex with the devices loaded.
    Registry &r = reg();
    std::unique_lock lock(r.mutex);
    if (!r.loaded)
        loadLocked(r, {});
    return lock;
}

// Converts char by char with no multibyte decoding.
std::wstring widen(const std::string &s) { return std::wstring(s.begin(), s.end()); }

// Per thread, the error that hid_error(nullptr) reports; set by fail without a handle and by
// hid_enumerate and hid_open_path.
thread_local std::wstring globalError = L"Success";

// For {"a", "b"} this gives "a; b"; an empty list gives "".
std::string joined(const std::vector<std::string> &list)
{
    std::string out;
    for (const std::string &s : list)
        out += (out.empty() ? "" : "; ") + s;
    return out;
}

// Returns nullptr for a negative or out-of-range index. The pointer stays valid only until the
// next loadLocked replaces the devices; the caller holds the lock.
Device *deviceAt(int n)
{
    Registry &r = reg();
    return n >= 0 && size_t(n) < r.devices.size() ? r.devices[size_t(n)].get() : nullptr;
}

// For example, "fail 0 write 2" sets the count to 2: the next two writes fail, and the third
// reaches the device.
bool consumeFailure(Device &d, Op op)
{
    if (d.failCount[op] <= 0)
        return false;
    --d.failCount[op];
    return true;
}

} // namespace
} // namespace emu

using namespace emu;

// The handle behind hidapi's opaque hid_device. The dev, iface, epoch and generation fields are
// copied at open and compared by live() on every call.
struct hid_device_ {
    int dev = 0;
    size_t iface = 0;
    uint64_t epoch = 0;
    uint64_t generation = 0;
    // hid_read waits indefinitely while this is true and returns 0 at once on an empty queue when
    // it is false; hid_read_timeout ignores it.
    bool blocking = true;
    // What hid_error(dev) returns; successful calls set it back to "Success".
    std::wstring error = L"Success";
    // Input reports that arrived while this handle was open, as hidraw keeps them per reader.
    std::deque<std::vector<uint8_t>> input;
    int readers = 0;      // reads waiting on this handle
    bool closed = false;  // hid_close came while a read waited; the last reader frees it
};

namespace {

// The device behind a handle, or nullptr when the handle is dead (unplugged, reloaded, closed).
Device *live(const hid_device *h)
{
    // There are three ways a handle dies: hid_close during a read sets closed, reset() bumps the
    // epoch, and unplug bumps the device's generation. Because plug leaves the generation alone, a
    // handle that was open before an unplug stays dead after the replug.
    if (!h || h->closed || h->epoch != reg().epoch)
        return nullptr;
    Device *d = deviceAt(h->dev);
    return d && d->plugged && d->generation == h->generation ? d : nullptr;
}

// An input report the mouse sends on an interface arrives in every handle open on it then; with
// none open it is lost, as in hidraw.
void deliver(int dev, size_t iface, const std::vector<uint8_t> &bytes)
{
    // The caller holds the lock. The live(h) != d test skips closed and stale handles. A full
    // queue drops its oldest report first, so a slow reader keeps the newest inputInputQueueLimit
    // reports. The notify wakes blocked readers.
    Registry &r = reg();
    Device *d = deviceAt(dev);
    for (hid_device *h : r.handles) {
        if (h->dev != dev || h->iface != iface || live(h) != d)
            continue;
        if (h->input.size() >= inputQueueLimit)
            h->input.pop_front();
        h->input.push_back(bytes);
    }
    r.changed.notify_all();
}

// The steady clock in microseconds, the time base passed to the firmware's report timing and
// compared against nextDue().
ReportTiming::Micros nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

void busThread();

// Carries out every report of the command interfaces whose time has come, to the handles open
// now. Run before anything changes who is open or what the firmware holds, so a report always
// meets the handles that were open when it went out.
void pumpLocked(ReportTiming::Micros now)
{
    Registry &r = reg();
    for (size_t n = 0; n < r.devices.size(); ++n) {
        Device &d = *r.devices[n];
        if (!d.plugged)
            continue;
        std::vector<uint8_t> bytes;
        while (d.fw.commandReports().takeDue(now, bytes))
            deliver(int(n), d.fw.commandInterface(), bytes);
    }
}

// Every entry point starts here: the devices exist from the first call on, and reports due by
// now have gone out.
std::unique_lock<std::mutex> lockPumped()
{
    // busStarted is tested and set under the mutex, so exactly one bus thread is started, by
    // whichever entry point runs first.
    Registry &r = reg();
    auto lock = lockLoaded();
    if (!r.busStarted) {
        r.busStarted = true;
        std::thread(busThread).detach();  // lives as long as the process, like the registry
    }
    pumpLocked(nowMicros());
    return lock;
}

// Whether the command interface of device dev is polled: at least one live handle open on it.
bool commandInterfacePolled(int dev)
{
    // dev must name an existing device, because d is used without a check. A closed or stale
    // handle does not count as polling, since live() rejects it.
    Registry &r = reg();
    Device *d = deviceAt(dev);
    for (hid_device *h : r.handles)
        if (h->dev == dev && h->iface == d->fw.commandInterface() && live(h) == d)
            return true;
    return false;
}

void updatePolling(int dev)
{
    // The firmware is told with the current time whether anyone polls the command interface; an
    // unplugged device is left alone.
    if (Device *d = deviceAt(dev); d && d->plugged)
        d->fw.commandReports().setPolled(commandInterfacePolled(dev), nowMicros());
    reg().changed.notify_all();  // the bus thread's next wake-up may have moved
}

// dev and epoch are read before the delete because h is gone afterwards. Only a current-epoch
// handle updates polling, so closing a handle from before a reset does not touch the devices
// loaded since.
void forgetHandle(hid_device *h)
{
    auto &list = reg().handles;
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
    const int dev = h->dev;
    const bool current = h->epoch == reg().epoch;
    delete h;
    if (current)
        updatePolling(dev);
}

// Sleeps until the next report of any device is due and sends it.
void busThread()
{
    // Holds the mutex except while waiting. Any notify, including a spurious one, just loops: it
    // pumps what is due and recomputes the next wake-up. With no timed report pending, it waits
    // until something changes.
    Registry &r = reg();
    std::unique_lock lock(r.mutex);
    for (;;) {
        const ReportTiming::Micros now = nowMicros();
        pumpLocked(now);
        ReportTiming::Micros next = ReportTiming::never;
        for (const auto &d : r.devices)
            if (d->plugged)
                next = std::min(next, d->fw.commandReports().nextDue());
        if (next == ReportTiming::never)
            r.changed.wait(lock);
        else
            r.changed.wait_for(lock, std::chrono::microseconds(next - now));
    }
}

// One hotplug event per interface of a device, to every listener.
void announce(const char *action, int dev)
{
    // The caller holds the lock. Paths use the same "emu:N:I" form as hid_enumerate. Each event
    // written adds one to the listener's eventfd, so its count matches its queue length; the write
    // result is ignored because the fd is nonblocking.
    Registry &r = reg();
    Device *d = deviceAt(dev);
    if (!d)
        return;
    for (size_t i = 0; i < d->fw.config().interfaces.size(); ++i) {
        const HotplugEvent e{action, "emu:" + std::to_string(dev) + ":" + std::to_string(i), dev, int(i)};
        for (auto &[id, q] : r.hotplug) {
            q.events.push_back(e);
            const uint64_t one = 1;
            const ssize_t n = ::write(q.fd, &one, sizeof one);
            (void)n;
        }
    }
}

// One log line of a call on a handle.
struct CallLog {
    // With logging disabled, nothing is recorded and write() does nothing. A null handle leaves
    // dev and iface at -1, so the log line omits them.
    CallLog(const char *op, const hid_device *h)
    {
        if (!log::enabled())
            return;
        active = true;
        this->op = op;
        if (h) {
            dev = h->dev;
            iface = int(h->iface);
        }
    }
    // Fields go out in a fixed order. timeout appears only for hid_read_timeout, and injected and
    // violation appear only when set.
    void write(int ret)
    {
        if (!active)
            return;
        text::JsonObject j;
        j.addSeconds("t", log::now()).add("op", op);
        if (dev >= 0)
            j.add("dev", dev).add("iface", iface);
        if (hasData)
            j.add("data", data);
        if (timeout != noTimeout)
            j.add("timeout", timeout);
        j.add("ret", ret);
        if (injected)
            j.add("injected", true);
        if (!violations.empty())
            j.add("violation", joined(violations));
        log::writeLine(j.str());
    }
    // A null buffer still adds a "data" field, as an empty string.
    void setData(const unsigned char *bytes, size_t n)
    {
        hasData = true;
        data = bytes ? text::hex(bytes, n) : std::string();
    }

    // -2 is used because -1 (wait indefinitely) and 0 (do not wait) are real hid_read_timeout
    // arguments that must be logged.
    static constexpr int noTimeout = -2;
    bool active = false;
    const char *op = "";
    int dev = -1, iface = -1;
    bool hasData = false;
    std::string data;
    int timeout = noTimeout;
    bool injected = false;
    std::vector<std::string> violations;
};

// Always returns -1. The message goes to the handle, or to this thread's global error when there
// is no handle.
int fail(hid_device *h, const std::string &why)
{
    if (h)
        h->error = widen(why);
    else
        globalError = widen(why);
    return -1;
}

// A wrong use of the device: counted by the firmware, logged with the call, and refused.
int refuse(hid_device *h, Device &d, CallLog &log, const std::string &why)
{
    d.fw.countViolation(why);
    log.violations.push_back(why);
    return fail(h, why);
}

// Common checks of the calls that reach the command interface. Returns the device or nullptr
// after setting ret.
Device *commandTarget(hid_device *h, Op op, CallLog &log, int &ret)
{
    Device *d = live(h);
    if (!d) {
        ret = h ? fail(h, "device disconnected") : -1;
        return nullptr;
    }
    if (consumeFailure(*d, op)) {
        log.injected = true;
        ret = fail(h, std::string("injected failure of ") + opNames[op]);
        return nullptr;
    }
    if (h->iface != d->fw.commandInterface()) {
        ret = refuse(h, *d, log, std::string(opNames[op]) + " on interface " + std::to_string(h->iface)
                                     + ", which takes no such reports");
        return nullptr;
    }
    return d;
}

// withTimeout false is hid_read, whose wait comes from the blocking flag: -1 to wait indefinitely,
// 0 to return at once.
int readReport(hid_device *h, unsigned char *data, size_t length, int milliseconds, bool withTimeout)
{
    auto lock = lockPumped();
    Registry &r = reg();
    CallLog log("read", h);
    if (withTimeout)
        log.timeout = milliseconds;
    const auto result = [&](int ret) {
        log.write(ret);
        return ret;
    };

    Device *d = live(h);
    if (!d) {
        log.setData(nullptr, 0);
        return result(h ? fail(h, "device disconnected") : -1);
    }
    if (!data) {
        log.setData(nullptr, 0);
        return result(fail(h, "no buffer"));
    }
    if (consumeFailure(*d, OpRead)) {
        log.injected = true;
        log.setData(nullptr, 0);
        return result(fail(h, "injected failure of read"));
    }
    if (!withTimeout)
        milliseconds = h->blocking ? -1 : 0;
    // The deadline is used only for a positive timeout; a negative one is clamped so the addition
    // stays harmless.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    // While readers is above zero, hid_close only marks the handle, so it is not freed under this
    // wait.
    ++h->readers;
    // The last reader of a closed handle frees it here; after leave, h must not be touched, and
    // result() uses only the log.
    const auto leave = [&](int ret) {
        --h->readers;
        if (h->closed && h->readers == 0)
            forgetHandle(h);
        return result(ret);
    };
    for (;;) {
        if (!h->input.empty()) {
            const std::vector<uint8_t> report = std::move(h->input.front());
            h->input.pop_front();
            // A report longer than the buffer is cut, as hidraw does.
            const size_t n = std::min(length, report.size());
            std::memcpy(data, report.data(), n);
            log.setData(data, n);
            // A successful read resets the handle's error. A timeout returns 0 and leaves the
            // error as it was.
            h->error = L"Success";
            return leave(int(n));
        }
        // Reports already queued are returned first. Timeout 0 returns 0 at once, and a passed
        // deadline returns 0, not -1.
        if (milliseconds == 0 || (milliseconds > 0 && std::chrono::steady_clock::now() >= deadline)) {
            log.setData(nullptr, 0);
            return leave(0);
        }
        // Waiting releases the mutex, so other calls, the bus thread and control commands run
        // meanwhile.
        if (milliseconds < 0)
            r.changed.wait(lock);
        else
            r.changed.wait_until(lock, deadline);
        // On wake-up, the handle may have been closed, unplugged or reset away; the device pointer
        // is fetched again because a reload may have freed the old one.
        d = live(h);
        if (!d) {
            log.setData(nullptr, 0);
            return leave(fail(h, h->closed ? "handle closed during the read" : "device disconnected"));
        }
        // Reports due by now go out even when the bus thread is late (a loaded machine).
        pumpLocked(nowMicros());
    }
}

} // namespace

extern "C" {
#pragma GCC visibility push(default)

// Loads the devices and starts the bus thread; it always succeeds.
int hid_init(void)
{
    lockPumped();
    return 0;
}

// Does nothing, so devices, handles and the bus thread persist after hid_exit.
int hid_exit(void) { return 0; }

// A zero vendor or product id matches any. Each interface of each plugged device gives one entry.
// Entries are allocated with new and new[], so only hid_free_enumeration may free them.
struct hid_device_info *hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    auto lock = lockPumped();
    Registry &r = reg();
    hid_device_info *head = nullptr, **tail = &head;
    int count = 0;
    for (size_t n = 0; n < r.devices.size(); ++n) {
        const Device &d = *r.devices[n];
        const DeviceConfig &c = d.fw.config();
        if (!d.plugged || (vendor_id && vendor_id != c.vid) || (product_id && product_id != c.pid))
            continue;
        for (size_t i = 0; i < c.interfaces.size(); ++i) {
            auto *info = new hid_device_info{};
            const std::string path = "emu:" + std::to_string(n) + ":" + std::to_string(i);
            info->path = new char[path.size() + 1];
            std::memcpy(info->path, path.c_str(), path.size() + 1);
            info->vendor_id = c.vid;
            info->product_id = c.pid;
            // Every device reports an empty serial number.
            info->serial_number = new wchar_t[1]{};
            info->release_number = 0x0100;
            info->manufacturer_string = new wchar_t[std::wcslen(manufacturer) + 1];
            std::wcscpy(info->manufacturer_string, manufacturer);
            info->product_string = new wchar_t[std::wcslen(product) + 1];
            std::wcscpy(info->product_string, product);
            info->usage_page = c.interfaces[i].usagePage;
            info->usage = c.interfaces[i].usage;
            info->interface_number = int(i);
            info->bus_type = HID_API_BUS_USB;
            *tail = info;
            tail = &info->next;
            ++count;
        }
    }
    if (log::enabled()) {
        text::JsonObject j;
        j.addSeconds("t", log::now()).add("op", "enumerate").add("vid", text::hex16(vendor_id))
            .add("pid", text::hex16(product_id)).add("ret", count);
        log::writeLine(j.str());
    }
    globalError = L"Success";
    return head;
}

// Releases each string with delete[] and each node with delete, matching hid_enumerate's
// allocations.
void hid_free_enumeration(struct hid_device_info *devs)
{
    while (devs) {
        hid_device_info *next = devs->next;
        delete[] devs->path;
        delete[] devs->serial_number;
        delete[] devs->manufacturer_string;
        delete[] devs->product_string;
        delete devs;
        devs = next;
    }
}

// Always fails; handles come only from hid_open_path.
hid_device *hid_open(unsigned short, unsigned short, const wchar_t *)
{
    globalError = L"hid_open is not supported by the emulated mouse; enumerate and use hid_open_path";
    return nullptr;
}

// For example, "emu:0:1" opens interface 1 of device 0. A wrong prefix, a non-number, or an
// out-of-range index leaves dev at -1, which reports "no such device".
hid_device *hid_open_path(const char *path)
{
    auto lock = lockPumped();
    Registry &r = reg();
    const std::string p = path ? path : "";
    int dev = -1;
    unsigned long iface = 0;
    const std::vector<std::string> parts = text::split(p, ':');
    unsigned long n;
    if (parts.size() == 3 && parts[0] == "emu" && text::parseUnsigned(parts[1], 10, n)
        && text::parseUnsigned(parts[2], 10, iface) && n < r.devices.size()
        && iface < r.devices[n]->fw.config().interfaces.size())
        dev = int(n);

    hid_device *h = nullptr;
    bool injected = false;
    Device *d = deviceAt(dev);
    if (!d)
        fail(nullptr, "no such device: " + p);
    else if (!d->plugged)
        fail(nullptr, "device not plugged: " + p);
    else if ((injected = consumeFailure(*d, OpOpen)))
        fail(nullptr, "Failed to open a device with path '" + p + "': " + std::strerror(d->openErrno));
    else {
        h = new hid_device;
        h->dev = dev;
        h->iface = size_t(iface);
        h->epoch = r.epoch;
        h->generation = d->generation;
        r.handles.push_back(h);
        updatePolling(dev);  // the first open of an interface starts usbhid's polls
        globalError = L"Success";
    }
    // errno ends up 0 on success, the injected errno for an injected failure, and ENOENT for an
    // unknown or unplugged device.
    const int openErrno = h ? 0 : injected ? d->openErrno : ENOENT;
    if (log::enabled()) {
        text::JsonObject j;
        j.addSeconds("t", log::now()).add("op", "open").add("path", p);
        if (d)
            j.add("dev", dev).add("iface", int(iface));
        j.add("ret", h ? 0 : -1);
        if (injected)
            j.add("injected", true);
        log::writeLine(j.str());
    }
    errno = openErrno;  // as hidapi leaves open()'s
    return h;
}

// A null handle is ignored. A dead handle is still freed here, so every handle must be closed
// once.
void hid_close(hid_device *dev)
{
    if (!dev)
        return;
    auto lock = lockPumped();
    CallLog log("close", dev);
    // Closing a handle another thread is reading from frees it under that read in hidapi: a
    // fault of the caller, counted. The read ends with -1 and the handle goes with it.
    if (dev->readers > 0) {
        const std::string why = "handle closed while a read waits on it";
        // The violation is counted only for a current-epoch handle, because after a reset its
        // index may name a different device.
        if (Device *d = deviceAt(dev->dev); d && dev->epoch == reg().epoch)
            d->fw.countViolation(why);
        log.violations.push_back(why);
        dev->closed = true;
        // The closed handle stops counting as polling, and the notify inside updatePolling wakes
        // the reader, which then fails and frees the handle.
        updatePolling(dev->dev);
    } else {
        forgetHandle(dev);
    }
    log.write(0);
}

// Any nonzero nonblock makes the handle nonblocking; a dead handle gives -1.
int hid_set_nonblocking(hid_device *dev, int nonblock)
{
    auto lock = lockPumped();
    CallLog log("set_nonblocking", dev);
    int ret = -1;
    if (live(dev)) {
        dev->blocking = !nonblock;
        ret = 0;
    } else if (dev) {
        fail(dev, "device disconnected");
    }
    log.write(ret);
    return ret;
}

// The report is 9 bytes: report id 0 followed by 8 bytes, and only those 8 reach the firmware. A
// null buffer gives -1 without setting an error message.
int hid_send_feature_report(hid_device *dev, const unsigned char *data, size_t length)
{
    auto lock = lockPumped();
    CallLog log("send_feature", dev);
    log.setData(data, data ? length : 0);
    int ret = -1;
    if (Device *d = data ? commandTarget(dev, OpSendFeature, log, ret) : nullptr) {
        if (length != 9)
            ret = refuse(dev, *d, log, "feature report of " + std::to_string(length) + " bytes, the device takes 9");
        else if (data[0] != 0)
            ret = refuse(dev, *d, log, "feature report id " + text::hex(data, 1) + ", the device has only report 0");
        else {
            const ReportTiming::Micros now = nowMicros();
            // The firmware's own complaints about the command become the log's violations; none
            // were recorded before this point on this path.
            log.violations = d->fw.featureReport(data + 1, now);
            pumpLocked(now);  // an eager mouse without latency sends at once
            reg().changed.notify_all();  // the bus thread's next wake-up may have moved
            dev->error = L"Success";
            ret = 9;
        }
    }
    log.write(ret);
    return ret;
}

// The reply is cut to length - 1 bytes after the id. For example, length 9 with an 8-byte reply
// returns 9, while length 1 returns 1 with the id alone. The logged data includes the id byte.
int hid_get_feature_report(hid_device *dev, unsigned char *data, size_t length)
{
    auto lock = lockPumped();
    CallLog log("get_feature", dev);
    log.setData(nullptr, 0);
    int ret = -1;
    if (Device *d = data ? commandTarget(dev, OpGetFeature, log, ret) : nullptr) {
        if (length < 1)
            ret = fail(dev, "no room for the report id");
        else if (data[0] != 0)
            ret = refuse(dev, *d, log, "feature report id " + text::hex(data, 1) + ", the device has only report 0");
        else {
            // The reply is taken from the firmware even when the buffer cuts it short, so the rest
            // of it is lost.
            const std::vector<uint8_t> reply = d->fw.takeReplyOnWire();
            const size_t n = std::min(length - 1, reply.size());
            if (n > 0)  // an empty reply has no bytes to copy (and maybe no storage)
                std::memcpy(data + 1, reply.data(), n);
            ret = int(n + 1);
            log.setData(data, n + 1);
            dev->error = L"Success";
        }
    }
    log.write(ret);
    return ret;
}

// reportSize adds the report id to the configured report length; for a length of 64, only 65-byte
// writes are accepted, and the firmware gets the 64 bytes after the id.
int hid_write(hid_device *dev, const unsigned char *data, size_t length)
{
    auto lock = lockPumped();
    CallLog log("write", dev);
    log.setData(data, data ? length : 0);
    int ret = -1;
    if (Device *d = data ? commandTarget(dev, OpWrite, log, ret) : nullptr) {
        const size_t reportSize = size_t(d->fw.config().reportLength) + 1;
        if (length != reportSize)
            ret = refuse(dev, *d, log, "output report of " + std::to_string(length) + " bytes, the device takes "
                                           + std::to_string(reportSize));
        else if (data[0] != 0)
            ret = refuse(dev, *d, log, "output report id " + text::hex(data, 1) + ", the device has only report 0");
        else {
            log.violations = d->fw.outputReport(data + 1, length - 1);
            dev->error = L"Success";
            ret = int(length);
        }
    }
    log.write(ret);
    return ret;
}

int hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds)
{
    return readReport(dev, data, length, milliseconds, true);
}

// The 0 passed is ignored; readReport uses the blocking flag instead.
int hid_read(hid_device *dev, unsigned char *data, size_t length)
{
    return readReport(dev, data, length, 0, false);
}

// Always -1; input reports arrive only through reads.
int hid_get_input_report(hid_device *dev, unsigned char *, size_t)
{
    return fail(dev, "input reports by request are not supported by the emulated mouse");
}

static int stringNotSupported(hid_device *dev)
{
    return fail(dev, "device strings by handle are not supported by the emulated mouse; see hid_enumerate");
}

int hid_get_manufacturer_string(hid_device *dev, wchar_t *, size_t) { return stringNotSupported(dev); }
int hid_get_product_string(hid_device *dev, wchar_t *, size_t) { return stringNotSupported(dev); }
int hid_get_serial_number_string(hid_device *dev, wchar_t *, size_t) { return stringNotSupported(dev); }
int hid_get_indexed_string(hid_device *dev, int, wchar_t *, size_t) { return stringNotSupported(dev); }

// Always nullptr, with the error set on the handle or the thread.
struct hid_device_info *hid_get_device_info(hid_device *dev)
{
    stringNotSupported(dev);
    return nullptr;
}

// The pointer stays valid until the next call that sets the same error string.
const wchar_t *hid_error(hid_device *dev)
{
    return dev ? dev->error.c_str() : globalError.c_str();
}

const struct hid_api_version *hid_version(void)
{
    // Reports the version of the hidapi header this library was built against.
    static const hid_api_version version = {HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
    return &version;
}

const char *hid_version_str(void) { return HID_API_VERSION_STR; }

#pragma GCC visibility pop
} // extern "C"

namespace emu {

// Takes the mutex directly, without pumping or starting the bus thread. Every handle open before
// becomes dead, and each blocked reader returns -1.
void reset(const std::string &configPath)
{
    Registry &r = reg();
    std::lock_guard lock(r.mutex);
    loadLocked(r, configPath);
}

std::vector<std::string> configErrors()
{
    auto lock = lockPumped();
    return reg().configErrors;
}

void setLogPath(const std::string &path) { log::setPath(path); }

void setClock(double (*secondsNow)()) { log::setClock(secondsNow); }

// Parses one whitespace-separated command and returns "ok", "error ...", or the state JSON. The
// word count and device number are checked before the lock is taken.
std::string control(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return "error empty command";

    const std::string &cmd = words[0];
    struct Usage {
        const char *name;
        size_t words;
        const char *text;
    };
    static constexpr Usage usages[] = {
        {"unplug", 2, "unplug N"},       {"plug", 2, "plug N"},         {"dpi", 3, "dpi N STAGE"},
        {"fail", 4, "fail N OP COUNT [ERRNO]"},  {"state", 2, "state N"},       {"input", 4, "input N IFACE HEX"},
        {"reply", 3, "reply N HEX"},     {"mute", 3, "mute N COUNT"},
    };
    const Usage *u = std::find_if(std::begin(usages), std::end(usages), [&](const Usage &u) { return cmd == u.name; });
    if (u == std::end(usages))
        return "error unknown command " + cmd;
    unsigned long n;
    // "fail" takes 4 words, or 5 only when OP is open and the fifth names the errno.
    const bool openErrno = cmd == "fail" && words.size() == 5 && words[2] == "open";
    if ((words.size() != u->words && !openErrno) || !text::parseUnsigned(words[1], 10, n))
        return std::string("error usage: ") + u->text;

    auto lock = lockPumped();
    Registry &r = reg();
    Device *d = n < r.devices.size() ? r.devices[n].get() : nullptr;
    if (!d)
        return "error no device " + words[1];

    // Counts, per interface, the reports queued in live handles and the number of live handles.
    if (cmd == "state") {
        const size_t interfaces = d->fw.config().interfaces.size();
        std::vector<size_t> queued(interfaces), open(interfaces);
        for (const hid_device *h : r.handles) {
            if (h->dev == int(n) && live(h) == d) {
                queued[h->iface] += h->input.size();
                ++open[h->iface];
            }
        }
        return d->fw.stateJson(int(n), d->plugged, queued, open);
    }
    // Bumping the generation kills every handle open now. The notify wakes their readers, which
    // return -1. Unplugging an unplugged device does nothing.
    if (cmd == "unplug") {
        if (d->plugged) {
            d->plugged = false;
            ++d->generation;
            d->fw.powerCycle();
            announce("remove", int(n));
            r.changed.notify_all();
        }
        return "ok";
    }
    // The generation is kept, so handles from before the unplug stay dead, and polling starts
    // again only when a new handle opens.
    if (cmd == "plug") {
        if (!d->plugged) {
            d->plugged = true;
            announce("add", int(n));
        }
        return "ok";
    }
    if (cmd == "dpi") {
        unsigned long stage;
        if (!text::parseUnsigned(words[2], 10, stage) || stage > 255)
            return "error usage: dpi N STAGE (STAGE 0..255)";
        if (!d->plugged)
            return "error device " + words[1] + " is unplugged";
        // The firmware builds the notification bytes for the stage, which go to every handle open
        // on its notify interface.
        deliver(int(n), d->fw.notifyInterface(), d->fw.dpiSwitched(uint8_t(stage)));
        return "ok";
    }
    if (cmd == "reply" && words[2] == "off") {
        d->fw.clearReplyOverride();
        return "ok";
    }
    // For example, "0a1b" gives bytes {0x0a, 0x1b}. An odd length is rejected, and "-" gives no
    // bytes.
    if (cmd == "input" || cmd == "reply") {
        // Raw bytes as hexadecimal; a lone "-" stands for none.
        const std::string &hexText = words.back();
        std::vector<uint8_t> bytes;
        bool ok = hexText == "-" || (hexText.size() % 2 == 0 && !hexText.empty());
        // ok is checked on each pass, so parsing stops at the first pair that is not hexadecimal.
        for (size_t i = 0; ok && hexText != "-" && i < hexText.size(); i += 2) {
            unsigned long b;
            ok = text::parseUnsigned(hexText.substr(i, 2), 16, b);
            bytes.push_back(uint8_t(b));
        }
        if (cmd == "input") {
            unsigned long iface;
            if (!ok || bytes.empty() || bytes.size() > size_t(maxReportLength)
                || !text::parseUnsigned(words[2], 10, iface))
                return "error usage: input N IFACE HEX (1..512 bytes)";
            if (iface >= d->fw.config().interfaces.size())
                return "error device " + words[1] + " has no interface " + words[2];
            if (!d->plugged)
                return "error device " + words[1] + " is unplugged";
            deliver(int(n), size_t(iface), bytes);
            return "ok";
        }
        // A reply may hold 0 to 8 bytes; "-" sets an empty reply.
        if (!ok || bytes.size() > 8)
            return "error usage: reply N HEX (0..8 bytes, - for none)";
        d->fw.overrideNextReply(bytes);
        return "ok";
    }
    if (cmd == "mute") {
        unsigned long count;
        // The count is capped at 1000000 so it fits the int the firmware takes.
        if (!text::parseUnsigned(words[2], 10, count) || count > 1000000)
            return "error usage: mute N COUNT";
        d->fw.muteCommands(int(count));
        return "ok";
    }
    // fail N OP COUNT
    const auto op = std::find(std::begin(opNames), std::end(opNames), words[2]);
    unsigned long count;
    if (op == std::end(opNames))
        return "error unknown operation " + words[2] + " (open, send_feature, get_feature, write, read)";
    if (!text::parseUnsigned(words[3], 10, count) || count > 1000000)
        return "error usage: fail N OP COUNT [ERRNO]";
    // Only open failures carry an errno, taken from this list. Plain "fail N open COUNT" goes back
    // to EIO.
    if (openErrno) {
        static const std::pair<const char *, int> names[] = {
            {"EACCES", EACCES}, {"EPERM", EPERM}, {"EBUSY", EBUSY}, {"ENODEV", ENODEV}, {"EIO", EIO}};
        const auto e = std::find_if(std::begin(names), std::end(names), [&](const auto &p) { return words[4] == p.first; });
        if (e == std::end(names))
            return "error unknown errno " + words[4] + " (EACCES, EPERM, EBUSY, ENODEV, EIO)";
        d->openErrno = e->second;
    } else if (op - std::begin(opNames) == OpOpen) {
        d->openErrno = EIO;
    }
    // A count of 0 cancels any failures still pending for that operation.
    d->failCount[op - std::begin(opNames)] = int(count);
    return "ok";
}

// The eventfd is nonblocking semaphore mode, so each read takes one count. If eventfd fails,
// nothing is registered and -1 is returned. Devices already plugged are not announced; a listener
// sees only later plug and unplug events.
int hotplugSubscribe()
{
    auto lock = lockPumped();
    Registry &r = reg();
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    if (fd < 0)
        return -1;
    const int id = r.nextHotplugId++;
    r.hotplug[id].fd = fd;
    return id;
}

// An unknown id is ignored; closing the fd and erasing the entry drops any events still waiting.
void hotplugUnsubscribe(int id)
{
    auto lock = lockPumped();
    Registry &r = reg();
    const auto it = r.hotplug.find(id);
    if (it == r.hotplug.end())
        return;
    ::close(it->second.fd);
    r.hotplug.erase(it);
}

// The fd to poll for readability; -1 for an unknown id.
int hotplugFd(int id)
{
    auto lock = lockPumped();
    const auto it = reg().hotplug.find(id);
    return it == reg().hotplug.end() ? -1 : it->second.fd;
}

// Taking one count for each event popped keeps the fd readable exactly while events remain.
// Returns false when the id is unknown or no event waits.
bool hotplugNext(int id, HotplugEvent &event)
{
    auto lock = lockPumped();
    const auto it = reg().hotplug.find(id);
    if (it == reg().hotplug.end() || it->second.events.empty())
        return false;
    uint64_t one;
    const ssize_t n = ::read(it->second.fd, &one, sizeof one);
    (void)n;
    event = std::move(it->second.events.front());
    it->second.events.pop_front();
    return true;
}

} // namespace emu
