#pragma once

#include "cli/CliTerminal.h"

// The process's own terminal: isatty on the standard descriptors, and /dev/tty for what is
// asked, so that a prompt still reaches the user when stdout or stderr are redirected.
class PosixTerminal : public CliTerminal {
  public:
    bool StdinIsTerminal() override;
    bool StderrIsTerminal() override;
    std::optional<std::string> PromptPassword(const std::string& prompt) override;
    std::optional<bool> AskYesNo(const std::string& question) override;
};
