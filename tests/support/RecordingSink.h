#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/CoreSink.h"
#include "res/Messages.h"
#include "result_list/ListText.h"

// A sink that records everything the core reports and keeps the list a window would show from
// it (the same cell rule: compare, insert on a new number, write), the status line and the
// texts of the failures, in one language. Questions are answered from a queue (yes when it is
// empty). Safe from any thread, as the workers call it.
class RecordingSink : public CoreSink {
  public:
    explicit RecordingSink(int lang = 0) : m_lang(lang) {}

    void RowChanged(int index, const CAMERA_INFO& row) override {
        std::lock_guard lock(m_mutex);
        ++m_rowUpdates;
        m_rows[index] = row;
        for (int column = 0; column < kListColumnCount; ++column) {
            const std::string text =
                column == 0 ? NumberText(index) : CellText(row, column, m_lang);
            if (Cell(index, column) == text) continue;
            if (column == 0) {
                const auto at = static_cast<std::size_t>(index) < m_items.size()
                                    ? m_items.begin() + index
                                    : m_items.end();
                m_items.insert(at, std::vector<std::string>(kListColumnCount));
            }
            // As a list does: an item beyond its end takes no text.
            if (static_cast<std::size_t>(index) >= m_items.size()) continue;
            m_items[static_cast<std::size_t>(index)][static_cast<std::size_t>(column)] = text;
        }
    }
    void StateChanged(CoreState state) override {
        std::lock_guard lock(m_mutex);
        if (state == CoreState::Searching) m_items.clear();
        if (state == CoreState::Setting) m_statusBeforeSetting = m_statusLine;
        m_states.push_back(state);
    }
    void Status(const CoreStatus& status) override {
        std::lock_guard lock(m_mutex);
        m_statuses.push_back(status);
        m_statusLine =
            status.code == StatusCode::Restore ? m_statusBeforeSetting : StatusText(status, m_lang);
    }
    bool Confirm(const SettingQuestion& question) override {
        std::lock_guard lock(m_mutex);
        m_questions.push_back(question);
        if (m_answers.empty()) return true;
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void Failure(const CoreFailure& failure) override {
        std::lock_guard lock(m_mutex);
        m_failures.push_back(failure);
    }

    // Test side.
    void AnswerNextQuestion(bool yes) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(yes);
    }
    void SetStatusLine(const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_statusLine = text;
    }
    std::vector<std::vector<std::string>> Items() {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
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
    std::string StatusLine() {
        std::lock_guard lock(m_mutex);
        return m_statusLine;
    }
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
    std::string Cell(int index, int column) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return {};
        return m_items[static_cast<std::size_t>(index)][static_cast<std::size_t>(column)];
    }

    std::mutex m_mutex;
    int m_lang;
    int m_rowUpdates = 0;
    std::vector<std::vector<std::string>> m_items;
    std::map<int, CAMERA_INFO> m_rows;
    std::vector<CoreState> m_states;
    std::vector<CoreStatus> m_statuses;
    std::string m_statusLine;
    std::string m_statusBeforeSetting;
    std::vector<CoreFailure> m_failures;
    std::vector<SettingQuestion> m_questions;
    std::deque<bool> m_answers;
};
