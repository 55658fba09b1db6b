/*
 * The signal handler only writes a byte into one end of a socket pair. A notifier on the other end
 * then runs onQuit in the event loop.
 */
#include "QuitSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeFds[2] = {-1, -1};

void onSignal(int number)
{
    // write may change errno, and the interrupted code may be reading it.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] ssize_t n = ::write(pipeFds[0], &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
} // namespace

namespace QuitSignals {

bool install(QObject *context, std::function<void()> onQuit)
{
    // The pair is made only on the first install; later calls reuse it.
    if (pipeFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0)
        return false;
    auto *notifier = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, onQuit = std::move(onQuit)] {
        char bytes[16];
        while (::read(pipeFds[1], bytes, sizeof bytes) > 0) {
        }
        // After the first signal, a second one neither calls onQuit again nor is caught, so its
        // default action ends the program.
        notifier->setEnabled(false);
        setHandler(SIG_DFL);
        onQuit();
    });
    setHandler(onSignal);
    return true;
}

} // namespace QuitSignals
