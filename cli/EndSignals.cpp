#include "cli/EndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "cli/EndSignalState.h"

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};

using end_signals::g_holding;
using end_signals::g_instance;
using end_signals::g_received;
// Where the handler tells the watcher; beside the shared state, the handler's only other data.
std::atomic<int> g_notifyFd{-1};
struct sigaction g_previous[kEndSignals.size()];
struct sigaction g_previousPipe;

extern "C" void OnEndSignal(int signal) {
    if (!g_holding.load()) {
        // Outside a hold the signal does what it always did.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    int expected = 0;
    if (!g_received.compare_exchange_strong(expected, signal)) return;
    const int fd = g_notifyFd.load();
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int saved = errno;
    if (fd >= 0) {
        while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
        }
    }
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    g_instance = this;
    if (::pipe2(m_pipe, O_CLOEXEC) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
    }
    g_notifyFd.store(m_pipe[1]);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        ::sigaction(kEndSignals[i], &action, &g_previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_previousPipe);
    if (m_pipe[0] >= 0) m_watcher = std::thread([this] { Watch(); });
}

EndSignals::~EndSignals() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        ::sigaction(kEndSignals[i], &g_previous[i], nullptr);
    ::sigaction(SIGPIPE, &g_previousPipe, nullptr);
    g_notifyFd.store(-1);
    if (m_pipe[1] >= 0) ::close(m_pipe[1]);  // the watcher reads the end of input and ends
    if (m_watcher.joinable()) m_watcher.join();
    if (m_pipe[0] >= 0) ::close(m_pipe[0]);
    g_instance = nullptr;
    g_holding.store(false);
    g_received.store(0);
}

void EndSignals::Watch() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(m_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const std::lock_guard lock(m_stopMutex);
        if (m_stop) m_stop(byte);
    }
}

const char* EndSignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

void DieOfSignal(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Only if the signal could not end the program.
    std::_Exit(128 + signal);
}
