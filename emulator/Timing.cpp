/*
 * Parses timing options into TimingConfig and schedules a device's queued input reports. reply
 * queues reports with a latency drawn once per reply, and commandBlock trims the queue when a
 * command block arrives. nextDue and takeDue release one report at a time: on the host's poll grid
 * once setPolled has started polling, or no sooner than one interval after the last send when
 * eager.
 */
#include "Timing.h"
#include "Text.h"

#include <algorithm>
#include <sstream>

namespace emu {

// Works on a copy, so one bad word leaves config unchanged and returns false. Words are separated
// by whitespace: "poll=4 latency=2-6" sets a 4 ms poll and a latency of 2 to 6 ms.
bool parseTiming(const std::string &text, TimingConfig &config)
{
    TimingConfig c = config;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        const size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        unsigned long n = 0, m = 0;
        if (word == "eager") {
            c.eager = true;
        } else if (name == "poll" && text::parseUnsigned(value, 10, n) && n >= 1 && n <= 1000) {
            c.pollMs = int(n);
        } else if (name == "seed" && text::parseUnsigned(value, 10, n) && n <= 0xffffffffUL) {
            c.seed = uint32_t(n);
        } else if (name == "latency") {
            // "latency=3" gives one part that serves as both the minimum and the maximum. An empty
            // value gives one empty part, which the parse refuses.
            const std::vector<std::string> range = text::split(value, '-');
            if (range.empty() || range.size() > 2 || !text::parseUnsigned(range.front(), 10, n)
                || !text::parseUnsigned(range.back(), 10, m) || n > m || m > 10000)
                return false;
            c.latencyMinMs = int(n);
            c.latencyMaxMs = int(m);
        } else {
            return false;
        }
    }
    config = c;
    return true;
}

ReportTiming::ReportTiming(const TimingConfig &config) : cfg(config), random(config.seed) {}

void ReportTiming::setReportRateMs(int ms)
{
    // The rates the mouse offers; another value leaves the rate as it was.
    if (ms == 1 || ms == 2 || ms == 4 || ms == 8)
        rateMs = ms;
}

// A configured poll interval overrides the device's rate, and 0 means the device's rate is used.
int ReportTiming::pollMs() const
{
    return cfg.pollMs > 0 ? cfg.pollMs : rateMs;
}

// All reports of one reply share one drawn latency, from the inclusive range. For example, 2-6
// gives between 2000 and 6000 µs.
void ReportTiming::reply(const std::vector<std::vector<uint8_t>> &reports, Micros now)
{
    Micros latency = Micros(cfg.latencyMinMs) * 1000;
    if (cfg.latencyMaxMs > cfg.latencyMinMs)
        latency = std::uniform_int_distribution<Micros>(latency, Micros(cfg.latencyMaxMs) * 1000)(random);
    for (const auto &bytes : reports)
        queue.push_back({bytes, now + latency});
}

void ReportTiming::commandBlock(Micros now)
{
    // An eager firmware pushes everything out itself; the endpoint holds nothing back for a poll.
    if (!cfg.eager && !queue.empty() && queue.front().ready <= now)
        queue.resize(1);
    else
        queue.clear();
}

// nextPoll is set only when polling starts, so repeated calls with true keep the poll grid where
// it is.
void ReportTiming::setPolled(bool polled, Micros now)
{
    // The first poll comes one interval after usbhid starts polling.
    if (polled && !polling)
        nextPoll = now + interval();
    polling = polled;
}

// Outside eager mode the report waits for the first poll at or after its ready time. With nextPoll
// 1000, ready 3500 and step 1000, that is 1000 + 3 × 1000 = 4000.
ReportTiming::Micros ReportTiming::nextDue() const
{
    if (queue.empty())
        return never;
    const Micros ready = queue.front().ready;
    if (cfg.eager)
        return lastSent == never ? ready : std::max(ready, lastSent + interval());
    if (!polling)
        return never;
    if (nextPoll >= ready)
        return nextPoll;
    const Micros step = interval();
    return nextPoll + (ready - nextPoll + step - 1) / step * step;
}

// Releases at most one report per call. The next time counts from due rather than now, so a late
// call does not shift the poll grid.
bool ReportTiming::takeDue(Micros now, std::vector<uint8_t> &out)
{
    const Micros due = nextDue();
    if (due > now)
        return false;
    out = std::move(queue.front().bytes);
    queue.pop_front();
    if (cfg.eager)
        lastSent = due;
    else
        nextPoll = due + interval();
    return true;
}

// nextPoll is left as it is, because setPolled(true) sets it again once polling has been switched
// off here.
void ReportTiming::powerCycle()
{
    queue.clear();
    polling = false;
    lastSent = never;
}

} // namespace emu
