#pragma once
// The firmware of one emulated mouse: command blocks, bulk payloads, replies, input reports
// and the settings it keeps. Plain logic without locks or I/O; the caller serialises access.
#include "Config.h"
#include "Timing.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace emu {

constexpr size_t inputQueueLimit = 64;  // per open handle, like hidraw's per-reader list: the oldest is lost

// Everything a Set command can change. One structure for both families; the state JSON shows
// the members of the device's own family only.
struct FirmwareState {
    // family 553
    uint8_t reportRate = 0;
    uint8_t currentKeyMatrix = 0;
    std::array<std::array<uint8_t, 3>, 3> gunData{};  // fire modes 1..3: times, x, y
    uint8_t currentDpiStage = 0;
    std::array<uint8_t, 3> fixColor{};
    std::array<uint8_t, 3> rgbEffect{};
    std::map<uint8_t, std::vector<uint8_t>> ledColors;  // by colour type
    uint8_t dpiCount = 0;
    std::array<uint8_t, 8> dpiTable{};
    // both families (560 keeps two option bytes)
    std::array<uint8_t, 4> keyboardOption{};
    std::array<std::vector<uint8_t>, 4> keyMatrices;  // 64 bytes (553) or 128 bytes (560)
    std::array<std::vector<uint8_t>, 12> macros;      // 128 bytes each
    // family 560
    uint8_t currentProfile = 0;
    std::array<uint8_t, 4> reportRates{};        // profiles 1..4
    std::array<uint8_t, 4> currentDpiStages{};   // profiles 1..4
    std::array<std::array<uint8_t, 128>, 5> profiles{};  // records 0..4
};

// A new mouse out of the box.
FirmwareState factoryState(int family);


class Firmware
{
public:
    explicit Firmware(const DeviceConfig &config);

    const DeviceConfig &config() const { return cfg; }
    size_t commandInterface() const { return 0; }
    size_t notifyInterface() const { return cfg.interfaces.size() > 1 ? 1 : 0; }

    // Host → device. Each returns the violations the input caused (empty when none).
    // now: the caller's clock in microseconds, as ReportTiming takes it.
    std::vector<std::string> featureReport(const uint8_t block[8], ReportTiming::Micros now);  // as it crossed the wire
    std::vector<std::string> outputReport(const uint8_t *payload, size_t count);  // after the report id

    // The current reply block as the host reads it (scrambled when the device scrambles).
    std::array<uint8_t, 8> replyOnWire() const;

    // The input reports of replies on the command interface (a profile record), and when they
    // go out.
    ReportTiming &commandReports() { return reports; }

    // The mouse switched DPI stage by itself: makes it current and returns the report it sends
    // on the notification interface.
    std::vector<uint8_t> dpiSwitched(uint8_t stage);

    // The next command blocks the mouse misses (it neither answers nor acts on them).
    void muteCommands(int count) { muted = count; }
    // The next feature reply read is these bytes after the report id, whatever the command was.
    void overrideNextReply(std::vector<uint8_t> bytes) { replyOverride = std::move(bytes); overrideSet = true; }
    void clearReplyOverride() { overrideSet = false; }
    // The raw reply the host gets: the override once when one is set, else the reply block.
    std::vector<uint8_t> takeReplyOnWire();

    // Unplug/plug: transfer state is lost, the settings stay in the mouse's memory.
    void powerCycle();

    void countViolation(const std::string &what);
    int violations() const { return violationCount; }
    const FirmwareState &state() const { return st; }
    // queued: per interface, the input reports waiting in open handles; handles: per interface,
    // how many are open.
    std::string stateJson(int dev, bool plugged, const std::vector<size_t> &queued,
                          const std::vector<size_t> &handles) const;

private:
    friend struct Commands;
    void setReply(uint8_t code, std::initializer_list<uint8_t> values);
    void followReportRate();

    DeviceConfig cfg;
    uint8_t secrecyCode[8] = {};
    FirmwareState st;
    std::array<uint8_t, 8> reply{};  // plain
    ReportTiming reports;
    ReportTiming::Micros blockTime = 0;  // when the block being served arrived
    int muted = 0;
    bool overrideSet = false;
    std::vector<uint8_t> replyOverride;

    // An announced bulk payload being collected.
    struct Pending {
        uint8_t block[8] = {};
        size_t expected = 0;
        std::vector<uint8_t> data;
    };
    bool pendingActive = false;
    Pending pending;

    int violationCount = 0;
    std::string lastViolation;
};

} // namespace emu
