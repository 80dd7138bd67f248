#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliTerminal.h"

// A terminal answering from a script: whether stdin and stderr are terminals, the passwords
// typed (none left: no terminal to read) and the yes/no answers (none left: no terminal to ask
// on). What it was asked is recorded.
class FakeCliTerminal : public CliTerminal {
  public:
    bool stdinIsTerminal = false;
    bool stderrIsTerminal = false;
    std::deque<std::string> passwords;
    std::deque<bool> answers;

    bool StdinIsTerminal() override { return stdinIsTerminal; }
    bool StderrIsTerminal() override { return stderrIsTerminal; }
    std::optional<std::string> PromptPassword(const std::string& prompt) override {
        std::lock_guard lock(m_mutex);
        prompts.push_back(prompt);
        if (passwords.empty()) return std::nullopt;
        std::string password = passwords.front();
        passwords.pop_front();
        return password;
    }
    std::optional<bool> AskYesNo(const std::string& question) override {
        std::lock_guard lock(m_mutex);
        questions.push_back(question);
        if (answers.empty()) return std::nullopt;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<std::string> prompts;
    std::vector<std::string> questions;

  private:
    std::mutex m_mutex;
};
