#pragma once
// Small text helpers of the emulated mouse: hexadecimal and one-line JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu::text {

std::string hex(const uint8_t *bytes, size_t count);
inline std::string hex(const std::vector<uint8_t> &bytes) { return hex(bytes.data(), bytes.size()); }
std::string hex16(uint16_t value);  // "04d9"
std::string quoted(const std::string &s);  // a JSON string literal
std::string trim(const std::string &s);
std::vector<std::string> split(const std::string &s, char separator);
// Whole-string unsigned parse; false on anything but digits of the base (an optional 0x for hex).
bool parseUnsigned(const std::string &s, int base, unsigned long &value);

// Builds one JSON object, member by member, in insertion order.
class JsonObject
{
public:
    JsonObject &add(const char *key, const std::string &value);
    JsonObject &add(const char *key, const char *value) { return add(key, std::string(value)); }
    JsonObject &add(const char *key, long long value);
    JsonObject &add(const char *key, int value) { return add(key, static_cast<long long>(value)); }
    JsonObject &add(const char *key, bool value);
    JsonObject &addSeconds(const char *key, double seconds);  // fixed, microsecond resolution
    JsonObject &addRaw(const char *key, const std::string &json);  // an already-encoded value
    std::string str() const { return body + "}"; }

private:
    void key(const char *k);
    std::string body = "{";
};

} // namespace emu::text
