#include <atomic>
#include <memory>
#include <utility>

#include "cli/CliTerminal.h"
#include "cli/Password.h"
#include "platform/Console.h"

namespace {

// The terminal as the system's console adapter offers it.
class ConsoleTerminal final : public CliTerminal {
  public:
    bool StdinIsTerminal() override { return StdinIsConsole(); }
    bool StderrIsTerminal() override { return StderrIsConsole(); }
    int StdoutColumns() override { return StdoutConsoleColumns(); }
    PasswordResult PromptPassword(const std::string& prompt) override {
        ConsoleLine line = ReadConsoleLine(prompt, false, kMaxPasswordBytes);
        PasswordResult result;
        switch (line.status) {
            case ConsoleLineStatus::Ok:
                result = PasswordFromLine(std::move(line.text));
                break;
            case ConsoleLineStatus::TooLong:
                result.status = PasswordStatus::TooLong;
                break;
            case ConsoleLineStatus::Failed:
                result.status = PasswordStatus::Failed;
                break;
        }
        return result;
    }
    std::optional<bool> AskYesNo(const std::string& question) override {
        if (m_bQuestionsEnded.load()) return false;
        // The same bound as the password's; a line too long is no "yes".
        const ConsoleLine answer = ReadConsoleLine(YesNoPrompt(question), true, kMaxPasswordBytes);
        // Ctrl+C ends the console's read; the tool's end came with it.
        if (m_bQuestionsEnded.load()) return false;
        if (answer.status == ConsoleLineStatus::Failed) return std::nullopt;
        return answer.status == ConsoleLineStatus::Ok && IsYesAnswer(answer.text);
    }
    void EndQuestions() override { m_bQuestionsEnded.store(true); }

  private:
    std::atomic<bool> m_bQuestionsEnded{false};
};

}  // namespace

std::unique_ptr<CliTerminal> MakeSystemTerminal() {
    return std::make_unique<ConsoleTerminal>();
}
