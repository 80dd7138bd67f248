#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "window/PostedCalls.h"
#include "window/UiPort.h"

class QTreeWidget;

// The window port over the real widgets. Every call does its work on the window's thread: a
// call from another thread is posted there and the caller waits for its result. Once the
// window starts closing, waiting callers are released and new calls from other threads return
// at once with a neutral result (empty text, IDOK, -1, 0), so the window thread can wait for
// the search threads without either side waiting for the other.
class QLabel;

// A word-wrapping label keeps its font; a text that would not fit its fixed area shows the
// lines that fit, the last one ended by "…", and is whole in the tooltip and the accessible
// description.
void FitWrappedLabel(QLabel* label);
// Shows a text in a word-wrapping label as FitWrappedLabel does.
void ShowWrapped(QLabel* label, const QString& text);
// The whole text of a label, which shows only its start when the text does not fit.
QString FullText(const QLabel* label);

class WindowUiPort : public UiPort {
  public:
    // window owns the message boxes and runs the posted calls; controls maps IDC_ ids to
    // widgets (the list included).
    WindowUiPort(QWidget* window, QTreeWidget* list, std::map<int, QWidget*> controls);
    ~WindowUiPort() override;

    int ListItemCount() override;
    int ListColumnCount() override;
    std::string ListHeaderText(int column) override;
    std::string ListCellText(int item, int column) override;
    void ListSetCellText(int item, int column, const std::string& text) override;
    void ListInsertItem(int item, const std::string& text) override;
    void ListDeleteAllItems() override;
    int ListFirstSelected() override;
    std::vector<int> ListSelectedItems() override;
    void ListSelectAll() override;
    void ListFitColumn(int column) override;
    void FocusList() override;
    void EnableControl(int id, bool enabled) override;
    std::string ControlText(int id) override;
    void SetControlText(int id, const std::string& text) override;
    int ShowMessageBox(const std::string& text, const std::string& caption,
                       unsigned flags) override;
    int ShowBatchConfirmation(const BatchConfirmation& confirmation) override;
    void RunOnWindow(std::function<void()> work) override;
    void PostToWindow(std::function<void()> work) override;

    // Window thread, first step of closing.
    void BeginClosing();
    bool IsClosing() const { return m_calls.IsClosing(); }
    // Calls from other threads now waiting for the window thread.
    int PendingCallCount();

    // Inserting a column (window thread): the list's header, its width and the alignment of
    // the header and of every cell of the column.
    void InsertColumn(int column, const std::string& header, int width, Qt::Alignment align);
    // The result list as the window shows it (window thread): whole rows selected, several
    // at a time (Ctrl+click, Shift+click, Shift with the arrows, Home and End), and the eight
    // columns with their headers in `lang`. The widths are drawn for the classic dialog font; an
    // address or MAC column grows where the list's font is wider, so that no such cell is ever cut.
    void SetUpList(int lang);

  private:
    // Runs work on the window thread and hands back its result, or `neutral` when closing.
    template <class R>
    R OnWindowThread(std::function<R()> work, R neutral);

    bool IsWindowThread() const;
    int ItemCountHere() const;
    void ApplyColumnAlignment(int item) const;
    // A row is read as its camera: the first cell's accessible text (window thread).
    void UpdateRowReading(int item) const;

    QPointer<QWidget> m_window;
    QTreeWidget* m_list;
    std::map<int, QWidget*> m_controls;
    std::map<int, Qt::Alignment> m_columnAlign;
    int m_nColumns = 0;

    PostedCalls m_calls;
};
