/*
 * Stands in for the window behind UiPort: the code under test writes list cells, control texts and
 * enabled states into memory, and the test reads them back as copies. Selections and answers
 * travel the other way, set by the test before the code asks for them. One non-recursive mutex
 * guards the state that changes, so work handed in from outside runs only after it is released.
 * Work for the window runs at once on the calling thread, and the counters tell waiting calls from
 * posted ones.
 */
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Resource.h"
#include "window/UiPort.h"

// A window without a window: an in-memory list and controls, and message boxes that are
// recorded and answered from a queue (IDOK when the queue is empty). Safe to call from any
// thread, as the search worker does.
class FakeUi : public UiPort {
  public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned flags;
    };

    explicit FakeUi(int columns = 8) : m_columns(columns) {}

    int ListItemCount() override {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_items.size());
    }
    int ListColumnCount() override { return m_columns; }
    std::string ListHeaderText(int column) override {
        std::lock_guard lock(m_mutex);
        // A column without a header set gives an empty text, so a test may set fewer headers than
        // there are columns.
        return column < static_cast<int>(m_headers.size()) ? m_headers[column] : std::string();
    }
    std::string ListCellText(int item, int column) override {
        std::lock_guard lock(m_mutex);
        if (item < 0 || item >= static_cast<int>(m_items.size()) || column < 0 ||
            column >= m_columns)
            return {};
        return m_items[item][column];
    }
    void ListSetCellText(int item, int column, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        // Counted before the range check, so a write outside the list shows in CellWrites()
        // although it changes nothing.
        ++m_cellWrites;
        if (item < 0 || item >= static_cast<int>(m_items.size()) || column < 0 ||
            column >= m_columns)
            return;
        m_items[item][column] = text;
    }
    void ListInsertItem(int item, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        ++m_inserts;
        // Positions outside the list are moved to its ends: with 3 items, 10 inserts at 3 and -4
        // inserts at 0.
        if (item > static_cast<int>(m_items.size())) item = static_cast<int>(m_items.size());
        if (item < 0) item = 0;
        // Every row gets all its cells here, which is what lets the cell methods check only
        // against `m_columns`. The column count must be at least 1 for the first cell to exist.
        std::vector<std::string> row(m_columns);
        row[0] = text;
        m_items.insert(m_items.begin() + item, row);
    }
    void ListDeleteAllItems() override {
        std::lock_guard lock(m_mutex);
        // The selection is left as it is; its readers skip indexes past the end. If item 2 was
        // selected, it is reported again once the list has three items.
        m_items.clear();
    }
    int ListFirstSelected() override {
        std::lock_guard lock(m_mutex);
        // The set is in ascending order, so the first index within the list is the lowest one
        // selected.
        for (const int item : m_selected)
            if (item < static_cast<int>(m_items.size())) return item;
        return -1;
    }
    std::vector<int> ListSelectedItems() override {
        std::lock_guard lock(m_mutex);
        std::vector<int> items;
        for (const int item : m_selected)
            if (item < static_cast<int>(m_items.size())) items.push_back(item);
        return items;
    }
    void ListSelectAll() override {
        std::lock_guard lock(m_mutex);
        m_selected.clear();
        for (int item = 0; item < static_cast<int>(m_items.size()); ++item) m_selected.insert(item);
    }
    void ListFitColumn(int column) override {
        std::lock_guard lock(m_mutex);
        m_fittedColumns.push_back(column);
    }
    void FocusList() override {
        std::lock_guard lock(m_mutex);
        ++m_listFocuses;
    }
    void EnableControl(int id, bool enabled) override {
        std::lock_guard lock(m_mutex);
        m_enabled[id] = enabled;
    }
    std::string ControlText(int id) override {
        std::lock_guard lock(m_mutex);
        // An id never written gives an empty text.
        return m_texts[id];
    }
    void SetControlText(int id, const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_texts[id] = text;
        // Only writes through this method are logged; a text the test places with SetText() does
        // not appear in TextWrites().
        m_textWrites.emplace_back(id, text);
    }
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       unsigned flags) override {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({text, caption, flags});
        // Answers are used up in the order they were queued, one for each box or confirmation.
        if (m_answers.empty()) return IDOK;
        int answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    }

    // Recorded, and answered from the same queue as the boxes.
    int ShowBatchConfirmation(const BatchConfirmation& confirmation) override {
        std::function<void()> during;
        int answer = IDOK;
        {
            std::lock_guard lock(m_mutex);
            m_confirmations.push_back(confirmation);
            if (!m_answers.empty()) {
                // Taken before the work below runs, so an answer queued by that work goes to the
                // next question, not to this one.
                answer = m_answers.front();
                m_answers.erase(m_answers.begin());
            }
            // Swapping with an empty function makes the work run for one confirmation only, and
            // lets it be called after the lock has ended. Under the lock, any call it made back
            // into this object would try to take the mutex again.
            during.swap(m_duringConfirmation);
        }
        // What the user does while it is open (closing the window, say).
        if (during) during();
        return answer;
    }

    void RunOnWindow(std::function<void()> work) override {
        {
            std::lock_guard lock(m_mutex);
            ++m_windowCalls;
        }
        // Called without the lock because the work usually calls the list and control methods,
        // which take it themselves.
        work();
    }
    // Runs at once, as a window with nothing else queued would run it.
    void PostToWindow(std::function<void()> work) override {
        {
            std::lock_guard lock(m_mutex);
            ++m_windowCalls;
            // A posted call counts in both totals, so WindowCalls() minus PostedCalls() gives the
            // calls made through RunOnWindow: 5 and 2 mean 3.
            ++m_postedCalls;
        }
        work();
    }

    // Test side.
    // Calls that went to the window in one go (RunOnWindow or PostToWindow).
    int WindowCalls() {
        std::lock_guard lock(m_mutex);
        return m_windowCalls;
    }
    // Of those, the ones handed over without waiting (PostToWindow).
    int PostedCalls() {
        std::lock_guard lock(m_mutex);
        return m_postedCalls;
    }
    void SetHeaders(std::vector<std::string> headers) {
        std::lock_guard lock(m_mutex);
        m_headers = std::move(headers);
    }
    // One item selected alone (-1: none).
    void Select(int item) {
        std::lock_guard lock(m_mutex);
        m_selected.clear();
        if (item >= 0) m_selected.insert(item);
    }
    // Several, as Ctrl+click leaves them (in any order given; the list keeps its own).
    void SelectItems(const std::vector<int>& items) {
        std::lock_guard lock(m_mutex);
        // The set sorts the items and drops repeats: {4, 1, 4} is kept as 1, 4.
        m_selected = std::set<int>(items.begin(), items.end());
    }
    std::vector<BatchConfirmation> Confirmations() {
        std::lock_guard lock(m_mutex);
        return m_confirmations;
    }
    // Runs while the next confirmation is open, before it is answered.
    void DuringNextConfirmation(std::function<void()> work) {
        std::lock_guard lock(m_mutex);
        // There is one slot: setting it again before a confirmation opens replaces the earlier
        // work.
        m_duringConfirmation = std::move(work);
    }
    void SetText(int id, const std::string& text) {
        std::lock_guard lock(m_mutex);
        // Sets the text as if the user had typed it, without adding to the write log.
        m_texts[id] = text;
    }
    void AnswerNextBox(int answer) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }
    std::vector<Box> Boxes() {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    bool IsEnabled(int id) {
        std::lock_guard lock(m_mutex);
        auto it = m_enabled.find(id);
        // A control that was never enabled or disabled counts as enabled.
        return it == m_enabled.end() || it->second;
    }
    std::vector<std::vector<std::string>> Items() {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
    std::vector<std::pair<int, std::string>> TextWrites() {
        std::lock_guard lock(m_mutex);
        return m_textWrites;
    }
    int CellWrites() {
        std::lock_guard lock(m_mutex);
        return m_cellWrites;
    }
    int Inserts() {
        std::lock_guard lock(m_mutex);
        return m_inserts;
    }
    // The columns fitted to their texts, in order.
    std::vector<int> FittedColumns() {
        std::lock_guard lock(m_mutex);
        return m_fittedColumns;
    }
    // Times the list was given the focus.
    int ListFocuses() {
        std::lock_guard lock(m_mutex);
        return m_listFocuses;
    }

  private:
    std::mutex m_mutex;
    // Set only by the constructor, which is why ListColumnCount() reads it without the lock.
    int m_columns;
    // Holds item positions, not rows: inserting above a selected item does not move the selection
    // with it.
    std::set<int> m_selected;
    std::vector<BatchConfirmation> m_confirmations;
    std::function<void()> m_duringConfirmation;
    int m_cellWrites = 0;
    int m_inserts = 0;
    int m_listFocuses = 0;
    std::vector<int> m_fittedColumns;
    int m_windowCalls = 0;
    int m_postedCalls = 0;
    std::vector<std::string> m_headers;
    std::vector<std::vector<std::string>> m_items;
    std::map<int, bool> m_enabled;
    std::map<int, std::string> m_texts;
    std::vector<std::pair<int, std::string>> m_textWrites;
    std::vector<Box> m_boxes;
    std::vector<int> m_answers;
};
