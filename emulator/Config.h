#pragma once
// The emulated devices as an INI file describes them (groups device0, device1, ...).
#include "Timing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct InterfaceConfig {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};

// Defaults: the mouse row of the reference device table.
struct DeviceConfig {
    uint16_t vid = 0x04d9;
    uint16_t pid = 0xa1ee;
    int family = 553;
    int reportLength = 32;
    bool isEncode = false;
    std::string sCode = "725194";
    std::vector<InterfaceConfig> interfaces = {{0xff00, 0xff00}, {0xff01, 0xff01}};
    bool plugged = true;
    TimingConfig timing;  // when the reports of a reply go out
};

// Report lengths outside this range are refused: the link's bulk buffer is 512 bytes.
constexpr int maxReportLength = 512;
constexpr size_t maxInterfaces = 8;

// Parses INI text. Groups "device0", "device1", ... in unbroken order become devices; a key with
// an invalid value keeps its default. Every problem is described in errors; parsing goes on.
std::vector<DeviceConfig> parseConfig(const std::string &iniText, std::vector<std::string> &errors);

// Reads and parses a file; an unreadable file gives no devices and an error.
std::vector<DeviceConfig> loadConfig(const std::string &path, std::vector<std::string> &errors);

} // namespace emu
