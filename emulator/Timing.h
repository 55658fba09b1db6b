#pragma once
// When the mouse's input reports go out on USB. A reply that comes as input reports (the profile
// record of 8CH) is produced by the firmware after the reply's latency and leaves through the
// interrupt IN endpoint, one report per poll of the host. usbhid polls at the interval of the
// endpoint while at least one file has the interface open; while nothing polls, one report waits
// in the endpoint and the rest wait in the firmware. An `eager` firmware sends its reports back to
// back at the interval whether anyone polls or not (reports nobody takes are lost).
//
// Plain logic over a clock the caller passes in (microseconds, any origin); the drop-in library
// and the uhid mouse drive it and carry the reports to the handles or the kernel.
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace emu {

struct TimingConfig {
    int pollMs = 0;          // the poll interval; 0: from the report rate the mouse is set to
    int latencyMinMs = 0;    // a reply's reports exist this long after its command block,
    int latencyMaxMs = 0;    // or a random time up to this (seeded)
    uint32_t seed = 1;
    bool eager = false;
};

// Parses the `timing` key: blank-separated words "poll=MS" (1 … 1000), "latency=MS" or
// "latency=MIN-MAX" (0 … 10000), "seed=N" (up to 9 digits), "eager". False (and config unchanged) on any error.
bool parseTiming(const std::string &text, TimingConfig &config);

class ReportTiming
{
public:
    using Micros = int64_t;
    static constexpr Micros never = INT64_MAX;

    explicit ReportTiming(const TimingConfig &config = {});

    // The interval of the mouse's report rate (1, 2, 4 or 8 ms); a configured poll= wins.
    void setReportRateMs(int ms);
    int pollMs() const;

    // A reply's reports, in order.
    void reply(const std::vector<std::vector<uint8_t>> &reports, Micros now);
    // The firmware takes a new command block: reports it has not sent are dropped; one already
    // in the endpoint (waiting for a poll) stays there.
    void commandBlock(Micros now);
    // usbhid polls from the first open of the interface to the last close.
    void setPolled(bool polled, Micros now);
    bool polled() const { return polling; }

    // The next report that has gone out by now, if any; call until false.
    bool takeDue(Micros now, std::vector<uint8_t> &out);
    // When the next report goes out unless something changes; never when none will.
    Micros nextDue() const;
    size_t unsent() const { return queue.size(); }

    // Unplug: whatever was in the endpoint or the firmware is gone.
    void powerCycle();

private:
    struct Report {
        std::vector<uint8_t> bytes;
        Micros ready = 0;  // when the firmware has it
    };
    Micros interval() const { return Micros(pollMs()) * 1000; }

    TimingConfig cfg;
    int rateMs = 1;
    std::mt19937 random;
    std::deque<Report> queue;
    bool polling = false;
    Micros nextPoll = 0;          // the next poll of the host while polling
    Micros lastSent = never;      // eager: when the previous report went out
};

} // namespace emu
