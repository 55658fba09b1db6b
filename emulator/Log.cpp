#include "Log.h"

#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace emu::log {
namespace {

struct LogState {
    std::mutex mutex;
    int fd = -1;
    double (*clock)() = nullptr;
    std::chrono::steady_clock::time_point loaded = std::chrono::steady_clock::now();
};

// Never destroyed: the log may be written from threads still running at process exit.
LogState &state()
{
    static LogState *s = new LogState;
    return *s;
}

// Taken when the library is loaded (static initialisation), so t counts from load.
const bool loadTimeTaken = (state(), true);

} // namespace

double now()
{
    LogState &s = state();
    double (*clock)();
    {
        std::lock_guard lock(s.mutex);
        clock = s.clock;
    }
    if (clock)
        return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s.loaded).count();
}

void setClock(double (*secondsNow)())
{
    std::lock_guard lock(state().mutex);
    state().clock = secondsNow;
}

void setPath(const std::string &path)
{
    LogState &s = state();
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool enabled()
{
    std::lock_guard lock(state().mutex);
    return state().fd >= 0;
}

void writeLine(const std::string &line)
{
    LogState &s = state();
    const std::string whole = line + "\n";
    std::lock_guard lock(s.mutex);
    if (s.fd < 0)
        return;
    // O_APPEND makes the single write land as one piece, also against other processes.
    const ssize_t written = ::write(s.fd, whole.data(), whole.size());
    (void)written;
}

} // namespace emu::log
