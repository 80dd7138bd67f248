#include "cli/Password.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// What a signal handler needs to give the terminal its settings back. A signal handler can see
// nothing but globals; these are set only while a prompt has echo off.
volatile std::sig_atomic_t g_echoOffFd = -1;
termios g_savedTerminal{};

constexpr std::array<int, 4> kRestoringSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndDie(int signal) {
    const int fd = g_echoOffFd;
    if (fd >= 0) ::tcsetattr(fd, TCSANOW, &g_savedTerminal);
    // The handler was installed with SA_RESETHAND: the signal, blocked while this runs, takes
    // its default action as soon as the handler returns.
    ::raise(signal);
}

// Echo off for the life of the object, with the handlers that undo it on a fatal signal.
class EchoOff {
  public:
    explicit EchoOff(int fd) : m_fd(fd) {
        if (::tcgetattr(fd, &m_saved) != 0) return;
        g_savedTerminal = m_saved;
        g_echoOffFd = fd;
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndDie;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kRestoringSignals.size(); ++i)
            ::sigaction(kRestoringSignals[i], &action, &m_previous[i]);
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        quiet.c_lflag |= ICANON;
        m_ok = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        m_installed = true;
    }
    ~EchoOff() {
        if (!m_installed) return;
        ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        g_echoOffFd = -1;
        for (std::size_t i = 0; i < kRestoringSignals.size(); ++i)
            ::sigaction(kRestoringSignals[i], &m_previous[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    bool Ok() const { return m_ok; }

  private:
    int m_fd;
    termios m_saved{};
    std::array<struct sigaction, kRestoringSignals.size()> m_previous{};
    bool m_installed = false;
    bool m_ok = false;
};

}  // namespace

PasswordResult ReadPasswordLine(int fd) {
    PasswordResult result;
    std::string line;
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return result;  // Failed
        if (n == 0) {
            if (!any) {
                result.status = PasswordStatus::NoInput;
                return result;
            }
            break;
        }
        any = true;
        if (c == '\n') break;
        // One byte more than the limit is allowed for a CR that turns out to be a line end.
        if (line.size() > kMaxPasswordBytes) {
            result.status = PasswordStatus::TooLong;
            return result;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxPasswordBytes) {
        result.status = PasswordStatus::TooLong;
        return result;
    }
    result.status = PasswordStatus::Ok;
    result.password = std::move(line);
    return result;
}

PasswordResult PromptPasswordOn(int ttyFd, const std::string& prompt) {
    PasswordResult result;
    {
        const EchoOff echoOff(ttyFd);
        if (!echoOff.Ok() || !WriteAll(ttyFd, prompt)) return result;
        result = ReadPasswordLine(ttyFd);
    }
    WriteAll(ttyFd, "\n");
    return result;
}
