/*
 * Turns INI text into emulated device descriptions in two passes. parseConfig collects each
 * deviceN group's key/value pairs, then makeDevice converts each group's pairs field by field
 * through the small parsers. Every problem becomes a message in errors and parsing continues; a
 * value that fails its parser leaves the field at its DeviceConfig default.
 */
#include "Config.h"
#include "Text.h"

#include <fstream>
#include <map>
#include <sstream>

namespace emu {
namespace {

using text::parseUnsigned;
using text::trim;

// Case-insensitive for ASCII: True, YES and 1 all give true.
bool parseBool(const std::string &s, bool &value)
{
    std::string lower;
    for (char c : s)
        lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "true" || lower == "1" || lower == "yes") {
        value = true;
        return true;
    }
    if (lower == "false" || lower == "0" || lower == "no") {
        value = false;
        return true;
    }
    return false;
}

bool parseHex16(const std::string &s, uint16_t &value)
{
    unsigned long v;
    if (!parseUnsigned(s, 16, v) || v > 0xffff)
        return false;
    value = uint16_t(v);
    return true;
}

// Expects items like ff00:ff00,ff01:ff01. One bad item, an empty list or more than maxInterfaces
// entries rejects the whole value and leaves out untouched.
bool parseInterfaces(const std::string &s, std::vector<InterfaceConfig> &out)
{
    std::vector<InterfaceConfig> list;
    for (const std::string &item : text::split(s, ',')) {
        const std::vector<std::string> pair = text::split(trim(item), ':');
        InterfaceConfig i;
        if (pair.size() != 2 || !parseHex16(trim(pair[0]), i.usagePage) || !parseHex16(trim(pair[1]), i.usage))
            return false;
        list.push_back(i);
    }
    if (list.empty() || list.size() > maxInterfaces)
        return false;
    out = list;
    return true;
}

// "device12" -> 12; -1 for any other group name.
int deviceNumber(const std::string &group)
{
    const std::string prefix = "device";
    unsigned long n;
    if (group.compare(0, prefix.size(), prefix) != 0 || !parseUnsigned(group.substr(prefix.size()), 10, n))
        return -1;
    // Only device0 may have a zero right after the prefix.
    if (group.size() > prefix.size() + 1 && group[prefix.size()] == '0')
        return -1;  // "device01" is not device 1
    return int(n);
}

DeviceConfig makeDevice(const std::string &group, const std::map<std::string, std::string> &keys,
                        std::vector<std::string> &errors)
{
    DeviceConfig d;
    // Keys come sorted from the map; a key repeated in the file holds only its last value.
    for (const auto &[key, value] : keys) {
        bool ok = true;
        if (key == "vid") {
            ok = parseHex16(value, d.vid);
        } else if (key == "pid") {
            ok = parseHex16(value, d.pid);
        } else if (key == "family") {
            ok = value == "553" || value == "560";
            if (ok)
                d.family = std::stoi(value);
        } else if (key == "reportLength") {
            unsigned long n;
            ok = parseUnsigned(value, 10, n) && n >= 1 && n <= unsigned(maxReportLength);
            if (ok)
                d.reportLength = int(n);
        } else if (key == "isEncode") {
            ok = parseBool(value, d.isEncode);
        } else if (key == "sCode") {
            // Only the six characters of a secrecy code are key material.
            ok = value.size() == 6;
            if (ok)
                d.sCode = value;
        } else if (key == "interfaces") {
            ok = parseInterfaces(value, d.interfaces);
        } else if (key == "timing") {
            ok = parseTiming(value, d.timing);
        } else if (key == "plugged") {
            ok = parseBool(value, d.plugged);
        } else {
            errors.push_back(group + ": unknown key " + key);
            continue;
        }
        if (!ok)
            errors.push_back(group + ": invalid " + key + " \"" + value + "\", default kept");
    }
    return d;
}

} // namespace

std::vector<DeviceConfig> parseConfig(const std::string &iniText, std::vector<std::string> &errors)
{
    std::map<int, std::map<std::string, std::string>> groups;
    std::istringstream in(iniText);
    std::string line;
    int current = -1;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = trim(line);
        // A UTF-8 byte order mark at the start of the text is dropped.
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line = trim(line.substr(3));
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // A malformed header ends the current group, so the keys after it are dropped without
            // further messages until the next valid header.
            if (line.back() != ']') {
                errors.push_back("line " + std::to_string(lineNo) + ": malformed group header");
                current = -1;
                continue;
            }
            const std::string name = trim(line.substr(1, line.size() - 2));
            current = deviceNumber(name);
            // Creates the group even when no keys follow, so an empty [device0] still yields a
            // device with all defaults.
            if (current >= 0)
                groups[current];
            continue;
        }
        const size_t eq = line.find('=');
        // This is reported even inside groups that are otherwise ignored.
        if (eq == std::string::npos) {
            errors.push_back("line " + std::to_string(lineNo) + ": not a key=value line");
            continue;
        }
        if (current < 0)
            continue;  // keys of other groups are none of our business
        std::string value = trim(line.substr(eq + 1));
        // One pair of surrounding double quotes is removed: "725194" becomes 725194.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        groups[current][trim(line.substr(0, eq))] = value;
    }

    std::vector<DeviceConfig> devices;
    // Devices are taken from device0 upward until the first gap: device0, device1 and device3 give
    // two devices and a message that device3 is ignored because device2 is missing.
    for (int n = 0; groups.count(n); ++n)
        devices.push_back(makeDevice("device" + std::to_string(n), groups[n], errors));
    for (const auto &[n, keys] : groups) {
        if (n >= int(devices.size()))
            errors.push_back("device" + std::to_string(n) + " ignored: device" + std::to_string(devices.size())
                             + " is missing");
    }
    return devices;
}

std::vector<DeviceConfig> loadConfig(const std::string &path, std::vector<std::string> &errors)
{
    // Binary mode passes the bytes to the parser unchanged.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        errors.push_back("cannot read " + path);
        return {};
    }
    std::ostringstream content;
    content << file.rdbuf();
    return parseConfig(content.str(), errors);
}

} // namespace emu
