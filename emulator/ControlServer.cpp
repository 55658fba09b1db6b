// The control socket: a Unix stream socket served by one thread; clients send command lines
// and get one reply line each.
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#pragma GCC visibility push(default)
#include "emulator.h"
#pragma GCC visibility pop

namespace emu {
namespace {

// A client whose unfinished line grows past this is told so and disconnected.
constexpr size_t maxLineLength = 4096;

struct Server {
    std::mutex mutex;  // guards starting and stopping
    std::thread thread;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::string path;
    pid_t owner = 0;  // a forked child shares the pipe and the socket file but not the thread
};

// Never destroyed: a running thread object must not be destroyed at exit.
Server &server()
{
    static Server *s = new Server;
    return *s;
}

// Sends until the whole reply is out, retrying after EINTR. MSG_NOSIGNAL turns a vanished client
// into an error instead of SIGPIPE, and any error drops the rest of the reply.
void sendAll(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void serve(int listenFd, int wakeFd)
{
    std::map<int, std::string> clients;  // fd → unfinished line
    for (;;) {
        // The poll set is rebuilt each round: slot 0 is the wake pipe, slot 1 the listening
        // socket, then one slot per client.
        std::vector<pollfd> fds = {{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
        for (const auto &[fd, buffer] : clients)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event on the wake pipe ends serving; the clients still open are closed below.
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            // A failed accept is ignored; a new client starts with an empty line buffer.
            if (c >= 0)
                clients[c];
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const int fd = fds[i].fd;
            char buf[1024];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // End of stream or a read error closes the client and forgets its buffer.
            if (n <= 0) {
                ::close(fd);
                clients.erase(fd);
                continue;
            }
            std::string &pending = clients[fd];
            pending.append(buf, size_t(n));
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                // A trailing carriage return is removed, so clients sending CRLF lines are
                // understood.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                sendAll(fd, control(line) + "\n");
            }
            // This is checked after all complete lines are answered, so only the unfinished
            // remainder counts: 5000 bytes without a newline end the connection.
            if (pending.size() > maxLineLength) {
                sendAll(fd, "error line too long\n");
                ::close(fd);
                clients.erase(fd);
            }
        }
    }
    for (const auto &[fd, buffer] : clients)
        ::close(fd);
}

void stopLocked(Server &s)
{
    // There is nothing to stop when no thread runs or when a forked child calls, since the thread
    // lives only in the process that started it; the child leaves the socket file to its parent.
    if (!s.thread.joinable() || s.owner != ::getpid())
        return;
    const char x = 'x';
    // One byte in the pipe wakes the poll; the thread is joined before its descriptors are closed.
    const ssize_t n = ::write(s.wakePipe[1], &x, 1);
    (void)n;
    s.thread.join();
    ::close(s.listenFd);
    ::close(s.wakePipe[0]);
    ::close(s.wakePipe[1]);
    ::unlink(s.path.c_str());
    s.listenFd = s.wakePipe[0] = s.wakePipe[1] = -1;
    s.path.clear();
}

} // namespace

bool startControl(const std::string &socketPath)
{
    Server &s = server();
    std::lock_guard lock(s.mutex);
    // Starting again stops a running server first, so the socket moves to the new path.
    stopLocked(s);

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must fit in sun_path together with its terminating zero byte.
    if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "quillon emulator: control socket path unusable: %s\n", socketPath.c_str());
        return false;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);

    // Replace a socket left by an earlier run, never any other kind of file.
    struct stat st;
    if (::lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(socketPath.c_str());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int wake[2];
    if (fd < 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
        if (fd >= 0)
            ::close(fd);
        std::fprintf(stderr, "quillon emulator: control socket: %s\n", std::strerror(errno));
        return false;
    }
    // Only the user may steer the emulated mouse.
    const mode_t oldMask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 8) != 0) {
        std::fprintf(stderr, "quillon emulator: control socket %s: %s\n", socketPath.c_str(), std::strerror(errno));
        ::close(fd);
        ::close(wake[0]);
        ::close(wake[1]);
        return false;
    }
    s.listenFd = fd;
    s.wakePipe[0] = wake[0];
    s.wakePipe[1] = wake[1];
    s.path = socketPath;
    s.owner = ::getpid();
    // The thread gets the descriptors by value; the Server fields are kept for stopLocked.
    s.thread = std::thread(serve, fd, wake[0]);
    return true;
}

void stopControl()
{
    Server &s = server();
    std::lock_guard lock(s.mutex);
    stopLocked(s);
}

void configureFromEnvironment()
{
    // A missing QUILLON_EMU_CONFIG is passed to reset as an empty string; logging and the control
    // socket start only when their variables are set.
    const char *config = std::getenv("QUILLON_EMU_CONFIG");
    reset(config ? config : "");
    if (const char *logPath = std::getenv("QUILLON_EMU_LOG"))
        setLogPath(logPath);
    if (const char *controlPath = std::getenv("QUILLON_EMU_CONTROL"))
        startControl(controlPath);
}

} // namespace emu
