#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliTerminal.h"

// A terminal answering from a script: whether stdin and stderr are terminals, the password
// prompts' results (none left: no terminal to read) and the yes/no answers (none left: no
// terminal to ask on). What it was asked is recorded. Once its questions are ended, every question
// is answered no, as the real terminal answers it.
class FakeCliTerminal : public CliTerminal {
  public:
    bool stdinIsTerminal = false;
    bool stderrIsTerminal = false;
    int stdoutColumns = 0;
    std::deque<PasswordResult> passwords;
    std::deque<bool> answers;
    // Run inside each question, before it is answered: what happens while the user thinks.
    std::function<void()> duringQuestion;

    bool StdinIsTerminal() override { return stdinIsTerminal; }
    bool StderrIsTerminal() override { return stderrIsTerminal; }
    int StdoutColumns() override { return stdoutColumns; }
    PasswordResult PromptPassword(const std::string& prompt) override {
        std::lock_guard lock(m_mutex);
        prompts.push_back(prompt);
        if (passwords.empty()) return {};
        PasswordResult typed = passwords.front();
        passwords.pop_front();
        return typed;
    }
    std::optional<bool> AskYesNo(const std::string& question) override {
        {
            std::lock_guard lock(m_mutex);
            questions.push_back(question);
        }
        if (duringQuestion) duringQuestion();
        std::lock_guard lock(m_mutex);
        if (m_bQuestionsEnded) return false;
        if (answers.empty()) return std::nullopt;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Any thread, as the tool's signal watcher calls it.
    void EndQuestions() override {
        std::lock_guard lock(m_mutex);
        m_bQuestionsEnded = true;
        m_questionsEnded.notify_all();
    }
    // Waits (5 s at most) until EndQuestions was called; true when it was.
    bool WaitForQuestionsEnded() {
        std::unique_lock lock(m_mutex);
        return m_questionsEnded.wait_for(lock, std::chrono::seconds(5),
                                         [this] { return m_bQuestionsEnded; });
    }

    // A password typed and read as it was typed.
    static PasswordResult Typed(std::string password) {
        return {PasswordStatus::Ok, std::move(password)};
    }

    std::vector<std::string> prompts;
    std::vector<std::string> questions;

  private:
    std::mutex m_mutex;
    std::condition_variable m_questionsEnded;
    bool m_bQuestionsEnded = false;
};
