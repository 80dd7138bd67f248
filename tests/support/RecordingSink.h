#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/CoreSink.h"
#include "res/Messages.h"
#include "result_list/ListText.h"
#include "support/FakeUi.h"
#include "window/ControlIds.h"
#include "window/WindowSink.h"

// A sink that records everything the core reports, and passes each report on to the windows'
// own sink over a fake window: the list, the status line and the boxes are the window's, in one
// language. Questions are answered from a queue (yes when it is empty). Safe from any thread, as
// the workers call it: the reports reach the window one at a time, as on the window's thread.
class RecordingSink : public CoreSink {
  public:
    explicit RecordingSink(int lang = 0) : m_lang(lang), m_window(m_ui, lang) {}

    void RowChanged(int index, const CAMERA_INFO& row) override {
        std::lock_guard lock(m_mutex);
        ++m_rowUpdates;
        m_rows[index] = row;
        m_window.RowChanged(index, row);
    }
    void StateChanged(CoreState state) override {
        std::lock_guard lock(m_mutex);
        m_states.push_back(state);
        m_window.StateChanged(state);
    }
    void Status(const CoreStatus& status) override {
        std::lock_guard lock(m_mutex);
        m_statuses.push_back(status);
        m_window.Status(status);
    }
    bool Confirm(const SettingQuestion& question) override {
        std::lock_guard lock(m_mutex);
        m_questions.push_back(question);
        bool answer = true;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        m_ui.AnswerNextBox(answer ? kAnswerOk : IDCANCEL);
        return m_window.Confirm(question);
    }
    void Failure(const CoreFailure& failure) override {
        std::lock_guard lock(m_mutex);
        m_failures.push_back(failure);
        m_window.Failure(failure);
    }

    // Test side.
    void AnswerNextQuestion(bool yes) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(yes);
    }
    void SetStatusLine(const std::string& text) { m_ui.SetText(kControlStatus, text); }
    // The list as the window shows it.
    std::vector<std::vector<std::string>> Items() { return m_ui.Items(); }
    std::map<int, CAMERA_INFO> Rows() {
        std::lock_guard lock(m_mutex);
        return m_rows;
    }
    int RowUpdates() {
        std::lock_guard lock(m_mutex);
        return m_rowUpdates;
    }
    std::vector<CoreState> States() {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    std::vector<CoreStatus> Statuses() {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }
    std::string StatusLine() { return m_ui.ControlText(kControlStatus); }
    std::vector<CoreFailure> Failures() {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }
    // The texts of the failures' boxes, in the sink's language.
    std::vector<std::string> FailureTexts() {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const CoreFailure& failure : m_failures) texts.push_back(FailureText(failure, m_lang));
        return texts;
    }
    std::vector<SettingQuestion> Questions() {
        std::lock_guard lock(m_mutex);
        return m_questions;
    }

  private:
    std::mutex m_mutex;
    int m_lang;
    FakeUi m_ui{kListColumnCount};
    WindowSink m_window;
    int m_rowUpdates = 0;
    std::map<int, CAMERA_INFO> m_rows;
    std::vector<CoreState> m_states;
    std::vector<CoreStatus> m_statuses;
    std::vector<CoreFailure> m_failures;
    std::vector<SettingQuestion> m_questions;
    std::deque<bool> m_answers;
};
