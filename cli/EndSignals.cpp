#include "cli/EndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "cli/EndSignalState.h"

namespace {

// Every signal whose default action ends the process, is sent from outside (by a user, a
// session, a timer or a limit) and can be caught: the tool holds them all alike. Left as they
// are: SIGKILL and SIGSTOP, which nothing can catch; SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS and SIGABRT, which tell of a fault of the tool itself (or its debugger), where going on
// with the writes would run on a broken state; and SIGPIPE, ignored below.
std::vector<int> EndSignalList() {
    std::vector<int> signals = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGSTKFLT, SIGPWR};
    // The real-time signals end the process by default too; the C library keeps those below
    // SIGRTMIN for itself.
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) signals.push_back(rt);
    return signals;
}

constexpr int kMaxSignal = 65;

using end_signals::g_holding;
using end_signals::g_instance;
using end_signals::g_received;
// Where the handler tells the watcher; beside the shared state, the handler's only other data.
std::atomic<int> g_notifyFd{-1};
struct sigaction g_previous[kMaxSignal];
// The signals this EndSignals catches: those the tool was not started with ignored.
std::vector<int> g_caught;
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
    // One signal at a time: a second one waits until the handler of the first has returned.
    for (const int signal : EndSignalList()) sigaddset(&action.sa_mask, signal);
    g_caught.clear();
    for (const int signal : EndSignalList()) {
        if (signal <= 0 || signal >= kMaxSignal) continue;
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0) continue;
        // A signal the tool was started with ignored (nohup's SIGHUP, a parent's choice) stays
        // ignored: caught, it would end the tool outside a hold.
        if (previous.sa_handler == SIG_IGN && (previous.sa_flags & SA_SIGINFO) == 0) continue;
        if (::sigaction(signal, &action, &g_previous[signal]) == 0) g_caught.push_back(signal);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_previousPipe);
    if (m_pipe[0] >= 0) m_watcher = std::thread([this] { Watch(); });
}

EndSignals::~EndSignals() {
    for (const int signal : g_caught) ::sigaction(signal, &g_previous[signal], nullptr);
    g_caught.clear();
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
        case SIGQUIT:
            return "SIGQUIT";
        case SIGUSR1:
            return "SIGUSR1";
        case SIGUSR2:
            return "SIGUSR2";
        case SIGALRM:
            return "SIGALRM";
        case SIGVTALRM:
            return "SIGVTALRM";
        case SIGPROF:
            return "SIGPROF";
        case SIGXCPU:
            return "SIGXCPU";
        case SIGXFSZ:
            return "SIGXFSZ";
        case SIGPOLL:
            return "SIGPOLL";
        case SIGSTKFLT:
            return "SIGSTKFLT";
        case SIGPWR:
            return "SIGPWR";
        default:
            break;
    }
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "a real-time signal";
    return "a signal";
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
