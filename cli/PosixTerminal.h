#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "cli/CliTerminal.h"

// The process's own terminal: isatty on the standard descriptors, and /dev/tty for what is
// asked, so that a prompt still reaches the user when stdout or stderr are redirected.
class PosixTerminal : public CliTerminal {
  public:
    PosixTerminal();
    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    bool StdinIsTerminal() override;
    bool StderrIsTerminal() override;
    int StdoutColumns() override;
    PasswordResult PromptPassword(const std::string& prompt) override;
    std::optional<bool> AskYesNo(const std::string& question) override;
    void EndQuestions() override;

  private:
    // Readable once the questions have ended: a question waits on it beside the terminal.
    int m_endPipe[2] = {-1, -1};
    std::atomic<bool> m_bQuestionsEnded{false};
};

// Writes `question` and " [y/N] " to terminal `ttyFd` and reads the answer from it; nothing when
// the question could not be written. The answer is no when `endFd` becomes readable first, also
// in the middle of a line; the line is then ended on the terminal, so that what comes next
// starts on a line of its own.
std::optional<bool> AskYesNoOn(int ttyFd, int endFd, const std::string& question);
