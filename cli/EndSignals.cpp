#include "cli/EndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGINT, SIGTERM, SIGHUP};

// What the handler sees; it reads and writes nothing else.
std::atomic<bool> g_holding{false};
std::atomic<int> g_received{0};
std::atomic<int> g_notifyFd{-1};
EndSignals* g_instance = nullptr;
struct sigaction g_previous[kEndSignals.size()];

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
    if (m_pipe[0] >= 0) m_watcher = std::thread([this] { Watch(); });
}

EndSignals::~EndSignals() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        ::sigaction(kEndSignals[i], &g_previous[i], nullptr);
    g_notifyFd.store(-1);
    if (m_pipe[1] >= 0) ::close(m_pipe[1]);  // the watcher reads the end of input and ends
    if (m_watcher.joinable()) m_watcher.join();
    if (m_pipe[0] >= 0) ::close(m_pipe[0]);
    g_instance = nullptr;
    g_holding.store(false);
    g_received.store(0);
}

int EndSignals::Received() {
    return g_received.load();
}

void EndSignals::SetStop(std::function<void(int)> stop) {
    const std::lock_guard lock(m_stopMutex);
    m_stop = std::move(stop);
}

void EndSignals::CallStop(int signal) {
    const std::lock_guard lock(m_stopMutex);
    if (m_stop) m_stop(signal);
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

SignalHold::SignalHold(std::function<void(int)> stop) {
    if (g_instance == nullptr) return;
    const int already = g_received.load();
    g_instance->SetStop(std::move(stop));
    g_holding.store(true);
    // A signal kept before this hold began stops its work at once.
    if (already != 0) {
        const std::lock_guard lock(g_instance->m_stopMutex);
        if (g_instance->m_stop) g_instance->m_stop(already);
    }
}

SignalHold::~SignalHold() {
    if (g_instance == nullptr) return;
    if (g_received.load() == 0) g_holding.store(false);
    g_instance->SetStop({});
}

SignalRelease::SignalRelease() {
    if (g_holding.load() && g_received.load() == 0) {
        g_holding.store(false);
        m_released = true;
    }
}

SignalRelease::~SignalRelease() {
    if (m_released) g_holding.store(true);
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
