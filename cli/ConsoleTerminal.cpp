#include <atomic>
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
        if (m_bQuestionsEnded.load()) return false;
        // The same bound as the password's; a line too long is no "yes".
        const std::optional<std::string> answer =
            ReadConsoleLine(question + " [y/N] ", true, kMaxPasswordBytes);
        // Ctrl+C ends the console's read; the tool's end came with it.
        if (m_bQuestionsEnded.load()) return false;
        if (!answer) return std::nullopt;
        return IsYesAnswer(*answer);
    }
    void EndQuestions() override { m_bQuestionsEnded.store(true); }

  private:
    std::atomic<bool> m_bQuestionsEnded{false};
};

}  // namespace

std::unique_ptr<CliTerminal> MakeSystemTerminal() {
    return std::make_unique<ConsoleTerminal>();
}
