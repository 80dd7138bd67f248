#include <memory>

#include "cli/CliTerminal.h"
#include "cli/Password.h"
#include "platform/Console.h"

namespace {

// The terminal as the system's console adapter offers it.
class ConsoleTerminal final : public CliTerminal {
  public:
    bool StdinIsTerminal() override { return StdinIsConsole(); }
    bool StderrIsTerminal() override { return StderrIsConsole(); }
    std::optional<std::string> PromptPassword(const std::string& prompt) override {
        return ReadConsoleLine(prompt, false, kMaxPasswordBytes);
    }
    std::optional<bool> AskYesNo(const std::string& question) override {
        // The same bound as the password's; a line too long is no "yes".
        const std::optional<std::string> answer =
            ReadConsoleLine(question + " [y/N] ", true, kMaxPasswordBytes);
        if (!answer) return std::nullopt;
        return IsYesAnswer(*answer);
    }
};

}  // namespace

std::unique_ptr<CliTerminal> MakeSystemTerminal() {
    return std::make_unique<ConsoleTerminal>();
}
