#include "cli/PosixTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <memory>

#include "cli/Password.h"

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

// The controlling terminal, closed when the object goes.
class TtyFd {
  public:
    TtyFd() : m_fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~TtyFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    TtyFd(const TtyFd&) = delete;
    TtyFd& operator=(const TtyFd&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

}  // namespace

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

std::optional<bool> AskYesNoOn(int ttyFd, int endFd, const std::string& question) {
    if (!WriteAll(ttyFd, YesNoPrompt(question))) return std::nullopt;
    bool ended = false;
    const auto waitForByte = [&] {
        for (;;) {
            std::array<pollfd, 2> fds = {pollfd{ttyFd, POLLIN, 0}, pollfd{endFd, POLLIN, 0}};
            const int ready = ::poll(fds.data(), endFd >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return true;  // the read says what is wrong with the terminal
            if ((fds[1].revents & POLLIN) != 0) {
                ended = true;
                return false;
            }
            return true;
        }
    };
    // The same bounded line reader as the password's; a line too long is no "yes".
    const PasswordResult answer = ReadPasswordLine(ttyFd, waitForByte);
    if (ended) {
        WriteAll(ttyFd, "\n");
        return false;
    }
    return answer.status == PasswordStatus::Ok && IsYesAnswer(answer.password);
}

PosixTerminal::PosixTerminal() {
    if (::pipe2(m_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) m_endPipe[0] = m_endPipe[1] = -1;
}

PosixTerminal::~PosixTerminal() {
    for (const int fd : m_endPipe)
        if (fd >= 0) ::close(fd);
}

bool PosixTerminal::StdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool PosixTerminal::StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

int PosixTerminal::StdoutColumns() {
    if (::isatty(STDOUT_FILENO) != 1) return 0;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

PasswordResult PosixTerminal::PromptPassword(const std::string& prompt) {
    const TtyFd tty;
    if (tty.Get() < 0) return {};
    return PromptPasswordOn(tty.Get(), prompt);
}

std::optional<bool> PosixTerminal::AskYesNo(const std::string& question) {
    if (m_bQuestionsEnded.load()) return false;
    const TtyFd tty;
    if (tty.Get() < 0) return std::nullopt;
    return AskYesNoOn(tty.Get(), m_endPipe[0], question);
}

void PosixTerminal::EndQuestions() {
    m_bQuestionsEnded.store(true);
    // The byte is never read: the pipe stays readable for every later question.
    if (m_endPipe[1] >= 0) {
        const char byte = 0;
        while (::write(m_endPipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

std::unique_ptr<CliTerminal> MakeSystemTerminal() {
    return std::make_unique<PosixTerminal>();
}
