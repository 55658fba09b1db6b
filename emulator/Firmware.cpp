/*
 * Emulates the mouse's command handling. featureReport deciphers each 8-byte block when the device
 * scrambles, checks its checksum and looks its code up in the family's table in Commands. A valid
 * command then either runs at once or opens a pending payload, which outputReport fills from later
 * output reports and runs once it is complete. Handlers change the FirmwareState that factoryState
 * built, and they may set the 8-byte reply or queue input reports on the ReportTiming. Each
 * rejected input is counted and returned as a message, and powerCycle drops transfer state but
 * keeps the settings.
 */
#include "Firmware.h"
#include "Scrambling.h"
#include "Text.h"

#include <algorithm>
#include <cstring>

namespace emu {
namespace {

// The key matrix a new mouse ships with, as the device stores it: left, right, middle, back
// and forward buttons, DPI+ and DPI−, double click, six unassigned buttons, two built-in
// functions.
constexpr uint8_t factoryKeyMatrix[64] = {
    0x01, 0x00, 0xf0, 0x00,  0x01, 0x00, 0xf1, 0x00,  0x01, 0x00, 0xf2, 0x00,  0x01, 0x00, 0xf3, 0x00,
    0x01, 0x00, 0xf4, 0x00,  0x07, 0x00, 0x01, 0x00,  0x07, 0x00, 0x02, 0x00,  0x01, 0xf0, 0x1e, 0x02,
    0x01, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00,  0x01, 0x00, 0x00, 0x00,  0x04, 0x00, 0x01, 0x00,  0x04, 0x00, 0x02, 0x00,
};

// Eight colours, R, G, B each: red, orange, yellow, green, cyan, blue, purple, white.
constexpr uint8_t factoryColours[24] = {
    0xff, 0x00, 0x00,  0xff, 0x80, 0x00,  0xff, 0xff, 0x00,  0x00, 0xff, 0x00,
    0x00, 0xff, 0xff,  0x00, 0x00, 0xff,  0x80, 0x00, 0xff,  0xff, 0xff, 0xff,
};

// Sensor register values of 400, 800, 1600, 3200, 6400, 8000, 12000 and 16000 DPI.
constexpr uint8_t factoryStages[8] = {0x03, 0x07, 0x0f, 0x1f, 0x60, 0x68, 0x7c, 0xd0};
constexpr uint8_t factoryActiveStages = 4;
constexpr uint8_t factoryCurrentStage = 2;       // counted from 1, as the mouse reports it
constexpr uint8_t factoryReportRate = 1;         // 1000 Hz
constexpr uint8_t factoryLighting[3] = {0x01, 0xff, 0x00};  // steady light, full brightness

// Bytes of the 128-byte profile records.
constexpr size_t recColoursFull = 24, recFlags = 65, recLighting = 71, recStagesX = 84, recStagesY = 92,
                 recStageMask = 100, recColoursSingle = 104;

// Returns nullptr when value lies in the closed range low..high, else the message what, so a check
// that returns this result directly accepts on nullptr. For example, inRange(5, 1, 4, "...")
// returns the message and inRange(4, 1, 4, "...") returns nullptr.
const char *inRange(int value, int low, int high, const char *what)
{
    return value >= low && value <= high ? nullptr : what;
}

} // namespace

// Fills the members of both families whatever the family, and only the key matrix length depends
// on it. Every matrix starts with the same 64 factory bytes, and the twelve macros start as 128
// zero bytes.
FirmwareState factoryState(int family)
{
    FirmwareState s;
    // Any family other than 560 gets 64-byte matrices. For 560 the factory bytes fill the first
    // half and the second half stays zero.
    const size_t matrixSize = family == 560 ? 128 : 64;
    for (auto &m : s.keyMatrices) {
        m.assign(matrixSize, 0);
        std::copy(std::begin(factoryKeyMatrix), std::end(factoryKeyMatrix), m.begin());
    }
    for (auto &m : s.macros)
        m.assign(128, 0);

    s.reportRate = factoryReportRate;
    s.currentKeyMatrix = 0;
    s.currentDpiStage = factoryCurrentStage;
    s.fixColor = {0x00, 0x80, 0xff};
    std::copy(std::begin(factoryLighting), std::end(factoryLighting), s.rgbEffect.begin());
    // Only colour type 0 exists at first, and command 0x10 adds other types as it writes them.
    s.ledColors[0].assign(std::begin(factoryColours), std::end(factoryColours));
    s.dpiCount = factoryActiveStages;
    // With four active stages the table becomes 03 07 0f 1f 80 80 80 80.
    for (size_t i = 0; i < 8; ++i)
        s.dpiTable[i] = i < factoryActiveStages ? factoryStages[i] : 0x80;  // 80H: stage disabled

    s.currentProfile = 1;
    s.reportRates.fill(factoryReportRate);
    s.currentDpiStages.fill(factoryCurrentStage);
    // Record 0 gets only the 24 colour bytes, at 24..47. Records 1..4 get the flags, lighting and
    // stage bytes below.
    std::copy(std::begin(factoryColours), std::end(factoryColours), s.profiles[0].begin() + recColoursFull);
    for (size_t r = 1; r <= 4; ++r) {
        auto &rec = s.profiles[r];
        rec[recFlags] = 0x04;
        std::copy(std::begin(factoryLighting), std::end(factoryLighting), rec.begin() + recLighting);
        std::copy(std::begin(factoryStages), std::end(factoryStages), rec.begin() + recStagesX);
        std::copy(std::begin(factoryStages), std::end(factoryStages), rec.begin() + recStagesY);
        // One bit per active stage: (1 << 4) - 1 = 0x0f marks the first four stages.
        rec[recStageMask] = uint8_t((1u << factoryActiveStages) - 1);
    }
    // Only record 1 gets the single colours. 104 + 24 = 128, so they fill the record to its end.
    std::copy(std::begin(factoryColours), std::end(factoryColours), s.profiles[1].begin() + recColoursSingle);
    return s;
}

// The command tables of the two families. A command with a payload runs once the payload is
// complete; the block must announce exactly the payload length the command takes (p2).
struct Commands {
    using Check = const char *(*)(const uint8_t *b);
    using PayloadLength = size_t (*)(const uint8_t *b);
    using Run = void (*)(Firmware &fw, const uint8_t *b, const std::vector<uint8_t> &payload);

    // One table entry. find matches entries by code with find_if, so if a code appeared twice only
    // the first entry would ever run.
    struct Command {
        uint8_t code;
        Check check;            // nullptr: every parameter is accepted
        PayloadLength payload;  // nullptr: no payload
        // Receives the decoded block and the whole payload, which is empty for commands without
        // one.
        Run run;
    };

    // Handlers reach the private state through this friend accessor.
    static FirmwareState &st(Firmware &fw) { return fw.st; }

    // Stores nothing and echoes p1..p4 back under reply code 0x00.
    static void getSecrecyCode(Firmware &fw, const uint8_t *b, const std::vector<uint8_t> &)
    {
        fw.setReply(0x00, {b[1], b[2], b[3], b[4]});
    }

    static constexpr size_t payload128(const uint8_t *) { return 128; }

    // Commands without a check store their parameters unchecked. For example, 0x01 keeps any rate
    // byte, and followReportRate later leaves the timing alone unless the byte is 1, 2, 4 or 8.
    static constexpr Command family553[] = {
        {0x00, nullptr, nullptr, getSecrecyCode},
        {0x01, nullptr, nullptr, [](Firmware &fw, const uint8_t *b, const auto &) { st(fw).reportRate = b[1]; }},
        {0x02, nullptr, nullptr, [](Firmware &fw, const uint8_t *b, const auto &) { st(fw).currentKeyMatrix = b[1]; }},
        {0x03, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) { std::copy(b + 1, b + 5, st(fw).keyboardOption.begin()); }},
        {0x04, [](const uint8_t *b) { return inRange(b[5], 0, 2, "fire mode (p5) not 0..2"); }, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) { st(fw).gunData[b[5]] = {b[2], b[3], b[4]}; }},
        {0x0B, nullptr, nullptr, [](Firmware &fw, const uint8_t *b, const auto &) { st(fw).currentDpiStage = b[1]; }},
        {0x0C, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) { std::copy(b + 1, b + 4, st(fw).fixColor.begin()); }},
        {0x0D, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) { std::copy(b + 1, b + 4, st(fw).rgbEffect.begin()); }},
        {0x10, nullptr, [](const uint8_t *b) -> size_t { return b[1] == 2 ? 4 : 24; },
         [](Firmware &fw, const uint8_t *b, const auto &p) { st(fw).ledColors[b[1]] = p; }},
        {0x11, nullptr, [](const uint8_t *) -> size_t { return 8; },
         [](Firmware &fw, const uint8_t *b, const auto &p) {
             // The stage count is stored as given, and the eight payload bytes replace the whole
             // table.
             st(fw).dpiCount = b[1];
             std::copy(p.begin(), p.end(), st(fw).dpiTable.begin());
         }},
        {0x12, [](const uint8_t *b) { return inRange(b[1], 1, 4, "key matrix (p1) not 1..4"); },
         [](const uint8_t *) -> size_t { return 64; },
         [](Firmware &fw, const uint8_t *b, const auto &p) { st(fw).keyMatrices[b[1] - 1] = p; }},
        {0x13, [](const uint8_t *b) { return inRange(b[1], 1, 12, "macro id (p1) not 1..12"); }, payload128,
         [](Firmware &fw, const uint8_t *b, const auto &p) { st(fw).macros[b[1] - 1] = p; }},
        {0x83, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *, const auto &) {
             // Reads back all four option bytes stored by 0x03.
             const auto &o = st(fw).keyboardOption;
             fw.setReply(0x83, {o[0], o[1], o[2], o[3]});
         }},
        {0x8B, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *, const auto &) { fw.setReply(0x8B, {st(fw).currentDpiStage}); }},
    };

    // Shared by the commands whose p1 is a profile counted from 1 that indexes the four
    // per-profile arrays.
    static const char *profileNumber(const uint8_t *b) { return inRange(b[1], 1, 4, "profile (p1) not 1..4"); }

    static constexpr Command family560[] = {
        {0x00, nullptr, nullptr, getSecrecyCode},
        {0x01, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) {
             // Family 560 keeps only the first two option bytes, and 0x81 reads just these two
             // back.
             st(fw).keyboardOption[0] = b[1];
             st(fw).keyboardOption[1] = b[2];
         }},
        {0x02, nullptr, nullptr, [](Firmware &fw, const uint8_t *b, const auto &) { st(fw).currentProfile = b[1]; }},
        {0x03, profileNumber, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) { st(fw).reportRates[b[1] - 1] = b[2]; }},
        {0x04, profileNumber, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) { st(fw).currentDpiStages[b[1] - 1] = b[2]; }},
        {0x0C, [](const uint8_t *b) { return inRange(b[1], 0, 4, "profile record (p1) not 0..4"); }, payload128,
         [](Firmware &fw, const uint8_t *b, const auto &p) {
             // The 128 payload bytes replace record p1 whole. Record 0 is allowed here, unlike in
             // the per-profile commands.
             std::copy(p.begin(), p.end(), st(fw).profiles[b[1]].begin());
         }},
        {0x0D, [](const uint8_t *b) { return inRange(b[1], 1, 4, "key matrix (p1) not 1..4"); }, payload128,
         [](Firmware &fw, const uint8_t *b, const auto &p) { st(fw).keyMatrices[b[1] - 1] = p; }},
        {0x0F, [](const uint8_t *b) { return inRange(b[1], 1, 12, "macro id (p1) not 1..12"); }, payload128,
         [](Firmware &fw, const uint8_t *b, const auto &p) { st(fw).macros[b[1] - 1] = p; }},
        {0x81, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *, const auto &) {
             fw.setReply(0x81, {st(fw).keyboardOption[0], st(fw).keyboardOption[1]});
         }},
        {0x82, nullptr, nullptr,
         [](Firmware &fw, const uint8_t *, const auto &) { fw.setReply(0x82, {st(fw).currentProfile}); }},
        {0x84, profileNumber, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) {
             // The reply echoes the profile number, then that profile's current stage.
             fw.setReply(0x84, {b[1], st(fw).currentDpiStages[b[1] - 1]});
         }},
        {0x8C, [](const uint8_t *b) { return inRange(b[1], 0, 4, "profile record (p1) not 0..4"); }, nullptr,
         [](Firmware &fw, const uint8_t *b, const auto &) {
             // The reply block only acknowledges the record number, and the data goes out as input
             // reports.
             fw.setReply(0x8C, {b[1]});
             // The record follows as input reports on the command interface.
             const auto &rec = st(fw).profiles[b[1]];
             // The record is cut into reports of reportLength bytes. For example, 64 gives two
             // reports of 64 bytes, and 60 gives reports of 60, 60 and 8 bytes.
             const size_t chunk = size_t(fw.cfg.reportLength);
             std::vector<std::vector<uint8_t>> out;
             for (size_t off = 0; off < rec.size(); off += chunk) {
                 const size_t n = std::min(chunk, rec.size() - off);
                 out.emplace_back(rec.begin() + off, rec.begin() + off + n);
             }
             // The reports are stamped with the block's arrival time, so the drawn latency counts
             // from when the host sent the request.
             fw.reports.reply(out, fw.blockTime);
         }},
    };

    // Any family other than 560 uses the 553 table. Returns nullptr for a code the table lacks.
    static const Command *find(int family, uint8_t code)
    {
        const Command *begin = family == 560 ? std::begin(family560) : std::begin(family553);
        const Command *end = family == 560 ? std::end(family560) : std::end(family553);
        const Command *c = std::find_if(begin, end, [code](const Command &c) { return c.code == code; });
        return c == end ? nullptr : c;
    }
};

// Loads the key, then applies the factory report rate, so the timing has the family's rate before
// the first block.
Firmware::Firmware(const DeviceConfig &config)
    : cfg(config), st(factoryState(config.family)), reports(config.timing)
{
    scrambling::loadSecrecyCode(secrecyCode, cfg.sCode.data(), int(cfg.sCode.size()));
    followReportRate();
}

// The report rate is milliseconds per report (1, 2, 4, 8); family 560 runs the current profile's.
void Firmware::followReportRate()
{
    // An out-of-range current profile, which 0x02 can store from any byte, falls back to profile
    // 1. For example, a current profile of 7 uses reportRates[0].
    if (cfg.family == 560) {
        const int p = st.currentProfile >= 1 && st.currentProfile <= 4 ? st.currentProfile : 1;
        reports.setReportRateMs(st.reportRates[size_t(p - 1)]);
    } else {
        reports.setReportRateMs(st.reportRate);
    }
}

// lastViolation keeps only the newest message, while the count covers all of them.
void Firmware::countViolation(const std::string &what)
{
    ++violationCount;
    lastViolation = what;
}

// The stored reply stays plain and is scrambled only when it is read. Bytes not given stay zero:
// setReply(0x82, {1}) gives 82 01 00 00 00 00 00 followed by the checksum in byte 7.
void Firmware::setReply(uint8_t code, std::initializer_list<uint8_t> values)
{
    reply.fill(0);
    reply[0] = code;
    std::copy(values.begin(), values.end(), reply.begin() + 1);
    reply[7] = scrambling::checksum(reply.data());
}

// Scrambles a copy, so the stored reply can be read any number of times.
std::array<uint8_t, 8> Firmware::replyOnWire() const
{
    std::array<uint8_t, 8> r = reply;
    if (cfg.isEncode)
        scrambling::encrypt(r.data(), secrecyCode);
    return r;
}

// The override is used once. Moving it out and clearing the flag makes the next read return the
// real reply block again.
std::vector<uint8_t> Firmware::takeReplyOnWire()
{
    if (overrideSet) {
        overrideSet = false;
        return std::move(replyOverride);
    }
    const std::array<uint8_t, 8> r = replyOnWire();
    return {r.begin(), r.end()};
}

// Order of steps: mute, decode, checksum, cancel any pending payload, reset timing, look up,
// check, then run or announce a payload. Each failure stops at its own step.
std::vector<std::string> Firmware::featureReport(const uint8_t *wire, ReportTiming::Micros now)
{
    std::vector<std::string> found;
    auto violation = [&](const std::string &what) {
        countViolation(what);
        found.push_back(what);
    };

    // A muted block leaves no trace: it is not counted as a violation, does not reset the timing
    // and does not cancel a pending payload.
    if (muted > 0) {
        --muted;
        return found;
    }
    // Deciphering works in place, and wire is const, so a local copy is used.
    uint8_t b[8];
    std::memcpy(b, wire, 8);
    if (cfg.isEncode)
        scrambling::decipher(b, secrecyCode);
    // A corrupt block returns before the pending check, so it does not cancel a payload that is
    // still being collected.
    if (b[7] != scrambling::checksum(b)) {
        violation("bad checksum: block " + text::hex(b, 8) + " (as decoded)");
        return found;
    }

    if (pendingActive) {
        // The unfinished payload is lost; the new command is served so the host can recover.
        violation("command block while a payload is incomplete (" + std::to_string(pending.data.size()) + " of "
                  + std::to_string(pending.expected) + " bytes)");
        pendingActive = false;
    }
    // Every block with a valid checksum resets the report queue and blockTime, even one with an
    // unknown code or bad parameters.
    reports.commandBlock(now);
    blockTime = now;

    const Commands::Command *c = Commands::find(cfg.family, b[0]);
    if (!c) {
        violation("unknown command " + text::hex(b, 1) + " for family " + std::to_string(cfg.family));
        return found;
    }
    if (c->check) {
        if (const char *bad = c->check(b)) {
            violation("command " + text::hex(b, 1) + ": " + bad);
            return found;
        }
    }
    // Commands without a payload run at once with an empty payload. The rate is then reapplied,
    // because 0x01, 0x02 and 0x03 can change it.
    if (!c->payload) {
        c->run(*this, b, {});
        followReportRate();
        return found;
    }
    const size_t expected = c->payload(b);
    // p2 must equal the command's length. For example, 0x10 with p1 = 2 takes 4, so a block
    // announcing 24 is rejected and nothing is stored.
    if (b[2] != expected) {
        violation("command " + text::hex(b, 1) + " announces " + std::to_string(b[2]) + " payload bytes, takes "
                  + std::to_string(expected));
        return found;
    }
    // The block is kept so outputReport can run the command later with its parameters.
    pendingActive = true;
    std::memcpy(pending.block, b, 8);
    pending.expected = expected;
    pending.data.clear();
    return found;
}

// Each report adds at most reportLength bytes and never more than still remain. Expecting 128 with
// 64-byte reports takes two reports, and expecting 24 takes 24 bytes of a 64-byte report and
// ignores the rest.
std::vector<std::string> Firmware::outputReport(const uint8_t *payload, size_t count)
{
    if (!pendingActive) {
        const std::string what = "payload report without an announced payload";
        countViolation(what);
        return {what};
    }
    const size_t take = std::min({pending.expected - pending.data.size(), size_t(cfg.reportLength), count});
    pending.data.insert(pending.data.end(), payload, payload + take);
    if (pending.data.size() == pending.expected) {
        pendingActive = false;
        // The lookup succeeded when the payload was announced and the family is fixed, so find
        // returns an entry here. The report rate is not reapplied after payload commands.
        Commands::find(cfg.family, pending.block[0])->run(*this, pending.block, pending.data);
    }
    return {};
}

// The stage is stored as given. Family 560 stores it in the current profile, or in profile 1 when
// the current profile is out of range.
std::vector<uint8_t> Firmware::dpiSwitched(uint8_t stage)
{
    if (cfg.family == 560) {
        const int p = st.currentProfile >= 1 && st.currentProfile <= 4 ? st.currentProfile : 1;
        st.currentDpiStages[p - 1] = stage;
    } else {
        st.currentDpiStage = stage;
    }
    return {0x06, 0x07, 0x00, stage};
}

// The settings in st and the violation count and message are left untouched. The override bytes
// stay but are no longer used.
void Firmware::powerCycle()
{
    pendingActive = false;
    pending = {};
    reply.fill(0);
    reports.powerCycle();
    muted = 0;
    overrideSet = false;
}

// Writes the fields shared by both families first, then only the members of the device's own
// family.
std::string Firmware::stateJson(int dev, bool plugged, const std::vector<size_t> &queued,
                                const std::vector<size_t> &handles) const
{
    using text::JsonObject;
    // Each array becomes one quoted hex string, and the list becomes a JSON array of them.
    auto hexList = [](const auto &arrays) {
        std::string out = "[";
        for (const auto &a : arrays) {
            // A comma goes in only once something follows the opening bracket.
            if (out.size() > 1)
                out += ',';
            out += text::quoted(text::hex(a.data(), a.size()));
        }
        return out + "]";
    };
    auto numList = [](const auto &values) {
        std::string out = "[";
        for (auto v : values) {
            if (out.size() > 1)
                out += ',';
            out += std::to_string(int(v));
        }
        return out + "]";
    };

    JsonObject j;
    j.add("dev", dev)
        .add("family", std::to_string(cfg.family))
        .add("vid", text::hex16(cfg.vid))
        .add("pid", text::hex16(cfg.pid))
        .add("reportLength", cfg.reportLength)
        .add("isEncode", cfg.isEncode)
        .add("sCode", cfg.sCode)
        .add("plugged", plugged)
        .add("violations", violationCount)
        .add("lastViolation", lastViolation)
        .add("payloadPending", int(pendingActive ? pending.expected - pending.data.size() : 0))
        .add("pollMs", reports.pollMs())
        .add("reportsUnsent", int(reports.unsent()));
    j.addRaw("inputQueued", numList(queued)).addRaw("openHandles", numList(handles));

    if (cfg.family == 560) {
        j.add("keyboardOption", text::hex(st.keyboardOption.data(), 2))
            .add("currentProfile", int(st.currentProfile))
            .addRaw("reportRates", numList(st.reportRates))
            .addRaw("currentDpiStages", numList(st.currentDpiStages))
            .addRaw("keyMatrices", hexList(st.keyMatrices))
            .addRaw("macros", hexList(st.macros))
            .addRaw("profiles", hexList(st.profiles));
    } else {
        // The colour map becomes an object keyed by colour type as a string, because JSON keys
        // must be strings. std::map gives the keys in ascending order.
        std::string leds = "{";
        for (const auto &[type, bytes] : st.ledColors)
            leds += (leds.size() > 1 ? "," : "") + text::quoted(std::to_string(type)) + ":"
                    + text::quoted(text::hex(bytes));
        j.add("reportRate", int(st.reportRate))
            .add("currentKeyMatrix", int(st.currentKeyMatrix))
            .add("keyboardOption", text::hex(st.keyboardOption.data(), 4))
            .addRaw("gunData", hexList(st.gunData))
            .add("currentDpiStage", int(st.currentDpiStage))
            .add("fixColor", text::hex(st.fixColor.data(), 3))
            .add("rgbEffect", text::hex(st.rgbEffect.data(), 3))
            .addRaw("ledColors", leds + "}")
            .add("dpiCount", int(st.dpiCount))
            .add("dpiTable", text::hex(st.dpiTable.data(), 8))
            .addRaw("keyMatrices", hexList(st.keyMatrices))
            .addRaw("macros", hexList(st.macros));
    }
    return j.str();
}

} // namespace emu
