#include "cli/PosixTerminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>

#include "cli/Password.h"

namespace {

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

bool IsYesAnswer(const std::string& answer) {
    std::string lower;
    for (const char c : answer)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == "y" || lower == "yes";
}

bool PosixTerminal::StdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool PosixTerminal::StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> PosixTerminal::PromptPassword(const std::string& prompt) {
    const TtyFd tty;
    if (tty.Get() < 0) return std::nullopt;
    PasswordResult result = PromptPasswordOn(tty.Get(), prompt);
    if (result.status != PasswordStatus::Ok) return std::nullopt;
    return std::move(result.password);
}

std::optional<bool> PosixTerminal::AskYesNo(const std::string& question) {
    const TtyFd tty;
    if (tty.Get() < 0) return std::nullopt;
    if (!WriteAll(tty.Get(), question + " [y/N] ")) return std::nullopt;
    // The same bounded line reader as the password's; a line too long is no "yes".
    const PasswordResult answer = ReadPasswordLine(tty.Get());
    return answer.status == PasswordStatus::Ok && IsYesAnswer(answer.password);
}
