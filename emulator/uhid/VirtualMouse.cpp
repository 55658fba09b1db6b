// quillon-virtual-mouse: the emulated mouse as kernel HID devices through /dev/uhid, so the
// unchanged program with the real hidapi (hidraw nodes, udev) can find and configure it.
//
// Per configured mouse, one uhid device per interface. The firmware model, the configuration,
// the control commands and the call log are the emulator library's; this file only carries
// reports between the kernel and the model.
#include "Config.h"
#include "Firmware.h"
#include "Log.h"
#include "Text.h"

#include <linux/uhid.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *programName = "quillon-virtual-mouse";
constexpr const char *deviceName = "ORVANE QUILLON MOUSE Q88";
constexpr uint16_t busUsb = 0x03;  // matches the real mouse's KERNELS="0003:VVVV:PPPP.*"

enum Op { OpOpen, OpSendFeature, OpGetFeature, OpWrite, OpRead, OpCount };
constexpr const char *opNames[OpCount] = {"open", "send_feature", "get_feature", "write", "read"};

struct Interface {
    int fd = -1;
    bool opened = false;  // at least one reader has the hidraw node open
};

struct Mouse {
    explicit Mouse(const emu::DeviceConfig &c) : fw(c), plugged(c.plugged), ifaces(c.interfaces.size()) {}
    emu::Firmware fw;
    bool plugged;
    std::vector<Interface> ifaces;
    int failCount[OpCount] = {};
};

emu::ReportTiming::Micros nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

struct State {
    std::mutex mutex;
    std::vector<std::unique_ptr<Mouse>> mice;
    std::vector<int> toClose;  // uhid files of unplugged mice; only the event loop closes them
    int wake[2] = {-1, -1};
};

State &state()
{
    static State *s = new State;  // the control thread may outlive static destruction
    return *s;
}

volatile sig_atomic_t stopRequested = 0;

void wakeLoop()
{
    const char x = 'w';
    const ssize_t n = ::write(state().wake[1], &x, 1);
    (void)n;
}

void onSignal(int)
{
    stopRequested = 1;
    const char x = 's';
    const ssize_t n = ::write(state().wake[1], &x, 1);
    (void)n;
}

bool sendEvent(int fd, const uhid_event &ev)
{
    for (;;) {
        const ssize_t n = ::write(fd, &ev, sizeof ev);
        if (n == ssize_t(sizeof ev))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

void logLine(const char *op, int dev, size_t iface, const std::string *data, int ret,
             const std::vector<std::string> &violations = {}, bool injected = false)
{
    if (!emu::log::enabled())
        return;
    emu::text::JsonObject j;
    j.addSeconds("t", emu::log::now()).add("op", op).add("dev", dev).add("iface", int(iface));
    if (data)
        j.add("data", *data);
    j.add("ret", ret);
    if (injected)
        j.add("injected", true);
    if (!violations.empty()) {
        std::string all;
        for (const std::string &v : violations)
            all += (all.empty() ? "" : "; ") + v;
        j.add("violation", all);
    }
    emu::log::writeLine(j.str());
}

bool consumeFailure(Mouse &m, Op op)
{
    if (m.failCount[op] <= 0)
        return false;
    --m.failCount[op];
    return true;
}

// The report descriptor of one interface: one top-level collection with the configured usage,
// an input and an output report of reportLength bytes and a feature report of 8 bytes, all
// without report ids.
std::vector<uint8_t> reportDescriptor(const emu::InterfaceConfig &i, int reportLength)
{
    const auto lo = [](unsigned v) { return uint8_t(v & 0xff); };
    const auto hi = [](unsigned v) { return uint8_t(v >> 8); };
    const unsigned n = unsigned(reportLength);
    return {
        0x06, lo(i.usagePage), hi(i.usagePage),  // Usage Page
        0x0a, lo(i.usage), hi(i.usage),          // Usage
        0xa1, 0x01,                              // Collection (Application)
        0x15, 0x00,                              //   Logical Minimum 0
        0x26, 0xff, 0x00,                        //   Logical Maximum 255
        0x75, 0x08,                              //   Report Size 8
        0x96, lo(n), hi(n),                      //   Report Count reportLength
        0x09, 0x01, 0x81, 0x02,                  //   Usage 1, Input (Data, Variable, Absolute)
        0x96, lo(n), hi(n),                      //   Report Count reportLength
        0x09, 0x02, 0x91, 0x02,                  //   Usage 2, Output
        0x95, 0x08,                              //   Report Count 8
        0x09, 0x03, 0xb1, 0x02,                  //   Usage 3, Feature
        0xc0,                                    // End Collection
    };
}

// Opens /dev/uhid; on failure prints why and exits with status 1.
int openUhid()
{
    const int fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0)
        return fd;
    const int e = errno;
    if (e == EACCES || e == EPERM)
        std::fprintf(stderr, "%s: no permission to open /dev/uhid (run it as root, e.g. with sudo)\n", programName);
    else if (e == ENOENT || e == ENODEV || e == ENXIO)
        std::fprintf(stderr, "%s: /dev/uhid does not exist (load the kernel module: sudo modprobe uhid)\n", programName);
    else
        std::fprintf(stderr, "%s: cannot open /dev/uhid: %s\n", programName, std::strerror(e));
    std::exit(1);
}

// Creates the kernel devices of a mouse (called with the state locked).
bool createDevices(int dev, Mouse &m)
{
    const emu::DeviceConfig &c = m.fw.config();
    for (size_t i = 0; i < m.ifaces.size(); ++i) {
        const int fd = openUhid();
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::snprintf(reinterpret_cast<char *>(ev.u.create2.name), sizeof ev.u.create2.name, "%s", deviceName);
        std::snprintf(reinterpret_cast<char *>(ev.u.create2.phys), sizeof ev.u.create2.phys,
                      "%s/dev%d/input%zu", programName, dev, i);
        const std::vector<uint8_t> rd = reportDescriptor(c.interfaces[i], c.reportLength);
        std::memcpy(ev.u.create2.rd_data, rd.data(), rd.size());
        ev.u.create2.rd_size = uint16_t(rd.size());
        ev.u.create2.bus = busUsb;
        ev.u.create2.vendor = c.vid;
        ev.u.create2.product = c.pid;
        ev.u.create2.version = 0x0100;
        if (!sendEvent(fd, ev)) {
            std::fprintf(stderr, "%s: the kernel refused device %d interface %zu: %s\n", programName, dev, i,
                         std::strerror(errno));
            ::close(fd);
            return false;
        }
        m.ifaces[i] = {fd, false};
    }
    return true;
}

// Removes the kernel devices of a mouse (called with the state locked). The files are closed
// by the event loop, which may be polling them right now.
void destroyDevices(Mouse &m)
{
    for (Interface &i : m.ifaces) {
        if (i.fd < 0)
            continue;
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        sendEvent(i.fd, ev);
        state().toClose.push_back(i.fd);
        i = {};
    }
}

// An input report the mouse sends on an interface, padded to the report size it declares.
void sendInput(int dev, Mouse &m, size_t iface, std::vector<uint8_t> bytes, bool pad)
{
    const int fd = m.ifaces[iface].fd;
    if (fd < 0)
        return;
    if (consumeFailure(m, OpRead)) {
        const std::string hex = emu::text::hex(bytes);
        logLine("input", dev, iface, &hex, -1, {}, true);
        return;
    }
    if (pad && bytes.size() < size_t(m.fw.config().reportLength))
        bytes.resize(size_t(m.fw.config().reportLength), 0);
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    ev.u.input2.size = uint16_t(bytes.size());
    std::memcpy(ev.u.input2.data, bytes.data(), bytes.size());
    const bool ok = sendEvent(fd, ev);
    const std::string hex = emu::text::hex(bytes);
    logLine("input", dev, iface, &hex, ok ? int(bytes.size()) : -1);
}

// Checks shared by the reports that only the command interface takes, as the drop-in library
// makes them. Returns the violations (the report is then refused).
std::vector<std::string> checkCommandReport(const Mouse &m, size_t iface, const char *what, const uint8_t *data,
                                            size_t size, size_t wanted)
{
    std::vector<std::string> v;
    if (iface != m.fw.commandInterface())
        v.push_back(std::string(what) + " on interface " + std::to_string(iface) + ", which takes no such reports");
    else if (wanted && size != wanted)
        v.push_back(std::string(what) + " of " + std::to_string(size) + " bytes, the device takes " + std::to_string(wanted));
    else if (size < 1 || data[0] != 0)
        v.push_back(std::string(what) + " id " + (size ? emu::text::hex(data, 1) : std::string("none"))
                    + ", the device has only report 0");
    return v;
}

// One event the kernel sent for interface iface of mouse dev (called with the state locked).
void handleEvent(int dev, Mouse &m, size_t iface, const uhid_event &ev)
{
    const int fd = m.ifaces[iface].fd;
    switch (ev.type) {
    case UHID_OPEN:
        // The kernel tells the first open and the last close: usbhid polls in between.
        m.ifaces[iface].opened = true;
        logLine("open", dev, iface, nullptr, 0);
        if (iface == m.fw.commandInterface())
            m.fw.commandReports().setPolled(true, nowMicros());
        break;
    case UHID_CLOSE:
        m.ifaces[iface].opened = false;
        logLine("close", dev, iface, nullptr, 0);
        if (iface == m.fw.commandInterface())
            m.fw.commandReports().setPolled(false, nowMicros());
        break;
    case UHID_OUTPUT: {
        const uhid_output_req &o = ev.u.output;
        const size_t size = std::min<size_t>(o.size, sizeof o.data);
        const std::string hex = emu::text::hex(o.data, size);
        if (o.rtype != UHID_OUTPUT_REPORT)
            break;
        if (consumeFailure(m, OpWrite)) {  // the mouse misses the report
            logLine("write", dev, iface, &hex, -1, {}, true);
            break;
        }
        const std::vector<std::string> refused = checkCommandReport(m, iface, "output report", o.data, size,
                                                                    size_t(m.fw.config().reportLength) + 1);
        for (const std::string &s : refused)
            m.fw.countViolation(s);
        if (!refused.empty())
            logLine("write", dev, iface, &hex, -1, refused);
        else
            logLine("write", dev, iface, &hex, int(size), m.fw.outputReport(o.data + 1, size - 1));
        break;
    }
    case UHID_SET_REPORT: {
        const uhid_set_report_req &r = ev.u.set_report;
        const size_t size = std::min<size_t>(r.size, sizeof r.data);
        const std::string hex = emu::text::hex(r.data, size);
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = r.id;
        int ret = int(size);
        bool injected = false;
        std::vector<std::string> v;
        if (r.rtype != UHID_FEATURE_REPORT) {
            v.push_back("set-report of a report type other than feature");
        } else if ((injected = consumeFailure(m, OpSendFeature))) {
        } else {
            v = checkCommandReport(m, iface, "feature report", r.data, size, 9);
            for (const std::string &s : v)
                m.fw.countViolation(s);
            if (v.empty()) {
                // A bad block is the firmware's to ignore; the report itself was delivered.
                const std::vector<std::string> fv = m.fw.featureReport(r.data + 1, nowMicros());
                logLine("send_feature", dev, iface, &hex, ret, fv);
                reply.u.set_report_reply.err = 0;
                sendEvent(fd, reply);
                break;
            }
        }
        ret = -1;
        reply.u.set_report_reply.err = EIO;
        logLine("send_feature", dev, iface, &hex, ret, v, injected);
        sendEvent(fd, reply);
        break;
    }
    case UHID_GET_REPORT: {
        const uhid_get_report_req &r = ev.u.get_report;
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = r.id;
        std::vector<std::string> v;
        bool injected = false;
        if (r.rtype != UHID_FEATURE_REPORT)
            v.push_back("get-report of a report type other than feature");
        else if (!(injected = consumeFailure(m, OpGetFeature))) {
            const uint8_t id = r.rnum;
            v = checkCommandReport(m, iface, "feature report", &id, 1, 0);
            for (const std::string &s : v)
                m.fw.countViolation(s);
        }
        if (!v.empty() || injected) {
            reply.u.get_report_reply.err = EIO;
            const std::string none;
            logLine("get_feature", dev, iface, &none, -1, v, injected);
        } else {
            // The answer starts with the report id, as the kernel hands it to the reader.
            const std::vector<uint8_t> bytes = m.fw.takeReplyOnWire();
            reply.u.get_report_reply.data[0] = 0;
            std::memcpy(reply.u.get_report_reply.data + 1, bytes.data(), bytes.size());
            reply.u.get_report_reply.size = uint16_t(bytes.size() + 1);
            const std::string hex = emu::text::hex(reply.u.get_report_reply.data, bytes.size() + 1);
            logLine("get_feature", dev, iface, &hex, int(bytes.size() + 1));
        }
        sendEvent(fd, reply);
        break;
    }
    default:  // UHID_START, UHID_STOP and events of older interfaces carry nothing for the mouse
        break;
    }
}

// Sends the reports of the command interfaces whose time has come (the kernel queues them in the
// files open now); returns the poll time-out until the next one, -1 for none.
int serveReports()
{
    int timeout = -1;
    const auto now = nowMicros();
    State &s = state();
    for (size_t n = 0; n < s.mice.size(); ++n) {
        Mouse &m = *s.mice[n];
        if (!m.plugged)
            continue;
        std::vector<uint8_t> report;
        while (m.fw.commandReports().takeDue(now, report))
            sendInput(int(n), m, m.fw.commandInterface(), report, true);
        const auto next = m.fw.commandReports().nextDue();
        if (next == emu::ReportTiming::never)
            continue;
        // poll() counts whole milliseconds; round up so the report is due when it wakes.
        const int ms = int((next - now + 999) / 1000);
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    return timeout;
}

void eventLoop()
{
    State &s = state();
    for (;;) {
        std::vector<pollfd> fds{{s.wake[0], POLLIN, 0}};
        std::vector<std::pair<int, size_t>> owners{{-1, 0}};
        int timeout;
        {
            std::lock_guard lock(s.mutex);
            for (int fd : s.toClose)
                ::close(fd);
            s.toClose.clear();
            if (stopRequested)
                return;
            timeout = serveReports();
            for (size_t n = 0; n < s.mice.size(); ++n)
                for (size_t i = 0; i < s.mice[n]->ifaces.size(); ++i)
                    if (s.mice[n]->ifaces[i].fd >= 0) {
                        fds.push_back({s.mice[n]->ifaces[i].fd, POLLIN, 0});
                        owners.push_back({int(n), i});
                    }
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            std::fprintf(stderr, "%s: poll: %s\n", programName, std::strerror(errno));
            return;
        }
        if (fds[0].revents) {
            char buf[64];
            while (::read(s.wake[0], buf, sizeof buf) > 0) {
            }
        }
        std::lock_guard lock(s.mutex);
        for (size_t k = 1; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLIN))
                continue;
            const auto [n, i] = owners[k];
            Mouse &m = *s.mice[size_t(n)];
            if (m.ifaces[i].fd != fds[k].fd)
                continue;  // unplugged meanwhile
            uhid_event ev{};
            while (::read(fds[k].fd, &ev, sizeof ev) > 0) {
                handleEvent(n, m, i, ev);
                ev = {};
            }
        }
    }
}

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: %s [--config FILE] [--control SOCKET] [--log FILE]\n"
                 "Presents the emulated mouse as kernel HID devices through /dev/uhid (needs root).\n"
                 "Without --config: one mouse of family 553. The options default to the\n"
                 "QUILLON_EMU_CONFIG, QUILLON_EMU_CONTROL and QUILLON_EMU_LOG variables.\n",
                 programName);
}

} // namespace

// The control grammar of the emulated mouse, served on the control socket.
namespace emu {

std::string control(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    if (w.empty())
        return "error empty command";
    struct Usage {
        const char *name;
        size_t words;
        const char *text;
    };
    static constexpr Usage usages[] = {
        {"unplug", 2, "unplug N"},      {"plug", 2, "plug N"},   {"dpi", 3, "dpi N STAGE"},
        {"fail", 4, "fail N OP COUNT"}, {"state", 2, "state N"}, {"input", 4, "input N IFACE HEX"},
        {"reply", 3, "reply N HEX"},    {"mute", 3, "mute N COUNT"},
    };
    const Usage *u = std::find_if(std::begin(usages), std::end(usages), [&](const Usage &x) { return w[0] == x.name; });
    if (u == std::end(usages))
        return "error unknown command " + w[0];
    unsigned long n;
    if (w.size() != u->words || !text::parseUnsigned(w[1], 10, n))
        return std::string("error usage: ") + u->text;

    State &s = state();
    std::lock_guard lock(s.mutex);
    if (n >= s.mice.size())
        return "error no device " + w[1];
    Mouse &m = *s.mice[n];
    const std::string &cmd = w[0];

    if (cmd == "state") {
        std::vector<size_t> queued(m.ifaces.size()), open(m.ifaces.size());
        for (size_t i = 0; i < m.ifaces.size(); ++i)
            open[i] = m.ifaces[i].opened ? 1 : 0;  // the kernel tells first open and last close only
        return m.fw.stateJson(int(n), m.plugged, queued, open);
    }
    if (cmd == "unplug") {
        if (m.plugged) {
            m.plugged = false;
            m.fw.powerCycle();
            destroyDevices(m);
            wakeLoop();
        }
        return "ok";
    }
    if (cmd == "plug") {
        if (!m.plugged) {
            if (!createDevices(int(n), m)) {
                destroyDevices(m);
                wakeLoop();
                return "error the kernel refused the device";
            }
            m.plugged = true;
            wakeLoop();
        }
        return "ok";
    }
    if (cmd == "dpi") {
        unsigned long stage;
        if (!text::parseUnsigned(w[2], 10, stage) || stage > 255)
            return "error usage: dpi N STAGE (STAGE 0..255)";
        if (!m.plugged)
            return "error device " + w[1] + " is unplugged";
        sendInput(int(n), m, m.fw.notifyInterface(), m.fw.dpiSwitched(uint8_t(stage)), true);
        return "ok";
    }
    if (cmd == "reply" && w[2] == "off") {
        m.fw.clearReplyOverride();
        return "ok";
    }
    if (cmd == "input" || cmd == "reply") {
        const std::string &hexText = w.back();
        std::vector<uint8_t> bytes;
        bool ok = hexText == "-" || (hexText.size() % 2 == 0 && !hexText.empty());
        for (size_t i = 0; ok && hexText != "-" && i < hexText.size(); i += 2) {
            unsigned long b;
            ok = text::parseUnsigned(hexText.substr(i, 2), 16, b);
            bytes.push_back(uint8_t(b));
        }
        if (cmd == "reply") {
            if (!ok || bytes.size() > 8)
                return "error usage: reply N HEX (0..8 bytes, - for none)";
            m.fw.overrideNextReply(bytes);
            return "ok";
        }
        unsigned long iface;
        if (!ok || bytes.empty() || bytes.size() > size_t(maxReportLength) || !text::parseUnsigned(w[2], 10, iface))
            return "error usage: input N IFACE HEX (1..512 bytes)";
        if (iface >= m.ifaces.size())
            return "error device " + w[1] + " has no interface " + w[2];
        if (!m.plugged)
            return "error device " + w[1] + " is unplugged";
        sendInput(int(n), m, size_t(iface), bytes, false);
        return "ok";
    }
    if (cmd == "mute") {
        unsigned long count;
        if (!text::parseUnsigned(w[2], 10, count) || count > 1000000)
            return "error usage: mute N COUNT";
        m.fw.muteCommands(int(count));
        return "ok";
    }
    // fail N OP COUNT. A kernel device cannot refuse an open, so that one is not offered.
    const auto op = std::find(std::begin(opNames) + 1, std::end(opNames), w[2]);
    unsigned long count;
    if (op == std::end(opNames))
        return "error unknown operation " + w[2] + " (send_feature, get_feature, write, read)";
    if (!text::parseUnsigned(w[3], 10, count) || count > 1000000)
        return "error usage: fail N OP COUNT";
    m.failCount[op - std::begin(opNames)] = int(count);
    return "ok";
}

// The control server's environment set-up is the drop-in library's; here the options decide.
void reset(const std::string &) {}
void setLogPath(const std::string &path) { log::setPath(path); }

} // namespace emu

int main(int argc, char **argv)
{
    const auto env = [](const char *name) { const char *v = std::getenv(name); return std::string(v ? v : ""); };
    std::string configPath = env("QUILLON_EMU_CONFIG"), controlPath = env("QUILLON_EMU_CONTROL"),
                logPath = env("QUILLON_EMU_LOG");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string *target = a == "--config" ? &configPath : a == "--control" ? &controlPath
                            : a == "--log"    ? &logPath    : nullptr;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (!target || i + 1 >= argc) {
            usage(stderr);
            return 2;
        }
        *target = argv[++i];
    }

    std::vector<std::string> errors;
    std::vector<emu::DeviceConfig> configs
        = configPath.empty() ? std::vector<emu::DeviceConfig>{emu::DeviceConfig{}} : emu::loadConfig(configPath, errors);
    if (errors.empty() && configs.empty())
        errors.push_back(configPath + ": no device0 group");
    for (size_t n = 0; errors.empty() && n < configs.size(); ++n)
        if (configs[n].vid == 0 || configs[n].pid == 0)
            errors.push_back("device" + std::to_string(n) + ": vendor and product id must not be 0");
    if (!errors.empty()) {
        // The library keeps defaults for bad values; a device the kernel would show wrongly is refused.
        std::string why = errors.front();
        const std::string kept = ", default kept";
        if (why.size() > kept.size() && why.compare(why.size() - kept.size(), kept.size(), kept) == 0)
            why.resize(why.size() - kept.size());
        std::fprintf(stderr, "%s: cannot present this configuration: %s\n", programName, why.c_str());
        return 2;
    }

    State &s = state();
    if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror(programName);
        return 1;
    }
    ::close(openUhid());  // permission and presence are checked before anything is created
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (!logPath.empty())
        emu::log::setPath(logPath);
    int status = 0;
    {
        std::lock_guard lock(s.mutex);
        for (const emu::DeviceConfig &c : configs)
            s.mice.push_back(std::make_unique<Mouse>(c));
        for (size_t n = 0; n < s.mice.size() && status == 0; ++n)
            if (s.mice[n]->plugged && !createDevices(int(n), *s.mice[n]))
                status = 2;
    }
    if (status == 0 && !controlPath.empty() && !emu::startControl(controlPath))
        status = 1;
    if (status == 0) {
        std::fprintf(stderr, "%s: %zu mouse/mice presented%s%s\n", programName, s.mice.size(),
                     controlPath.empty() ? "" : ", control socket ", controlPath.c_str());
        eventLoop();
    }

    emu::stopControl();
    std::lock_guard lock(s.mutex);
    for (auto &m : s.mice)
        destroyDevices(*m);
    for (int fd : s.toClose)
        ::close(fd);
    s.toClose.clear();
    return status;
}
