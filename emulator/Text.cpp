/*
 * Small text helpers: hex encoding, JSON string quoting, trimming, splitting and a bounded
 * unsigned parse. JsonObject appends "key":value members to a body that starts as "{" and is
 * closed only in the string that str() returns, so an object can keep growing after str() is
 * called.
 */
#include "Text.h"

#include <cstdio>

namespace emu::text {

// Two lowercase digits per byte, high nibble first: {0x0c, 0xa0} gives "0ca0".
std::string hex(const uint8_t *bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string hex16(uint16_t value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", value);
    return buf;
}

std::string quoted(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// An empty or all-whitespace string gives an empty result.
std::string trim(const std::string &s)
{
    const char *ws = " \t\r\n";
    const size_t first = s.find_first_not_of(ws);
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

// Empty fields are kept: "a--b" split on '-' gives "a", "" and "b", and an empty string gives one
// empty part.
std::vector<std::string> split(const std::string &s, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(separator, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A "0x" prefix is dropped only in base 16 and only when digits follow it, so "0x" alone fails on
// its 'x'. "0x1F" in base 16 gives 31. More than nine digits are refused.
bool parseUnsigned(const std::string &text, int base, unsigned long &value)
{
    std::string s = text;
    if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = s.substr(2);
    if (s.empty() || s.size() > 9)
        return false;
    unsigned long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
    }
    value = v;
    return true;
}

// The body is just "{" until the first member, so only later members get a comma before them.
void JsonObject::key(const char *k)
{
    if (body.size() > 1)
        body += ',';
    body += quoted(k);
    body += ':';
}

JsonObject &JsonObject::add(const char *k, const std::string &value)
{
    key(k);
    body += quoted(value);
    return *this;
}

JsonObject &JsonObject::add(const char *k, long long value)
{
    key(k);
    body += std::to_string(value);
    return *this;
}

JsonObject &JsonObject::add(const char *k, bool value)
{
    key(k);
    body += value ? "true" : "false";
    return *this;
}

// Always six decimals, so 1.5 is written as 1.500000.
JsonObject &JsonObject::addSeconds(const char *k, double seconds)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6f", seconds);
    key(k);
    body += buf;
    return *this;
}

// The value is appended as given, so the caller must pass valid JSON.
JsonObject &JsonObject::addRaw(const char *k, const std::string &json)
{
    key(k);
    body += json;
    return *this;
}

} // namespace emu::text
