#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app_win32/Win32.h"
#include "window/PostedCalls.h"
#include "window/UiPort.h"

// The message the window handles for a call posted from another thread; lParam carries it.
inline constexpr UINT WM_NT_RUN_CALL = WM_APP + 1;

// The window port over the dialog's controls. Every call does its work on the window's thread:
// a call from another thread is posted to the window (WM_NT_RUN_CALL) and the caller waits for
// its result. Once the window starts closing, waiting callers are released and new calls from
// other threads return at once with a neutral result (empty text, IDOK, -1, 0), so the window
// thread can wait for the search threads without either side waiting for the other.
class Win32UiPort : public UiPort {
  public:
    // window is the dialog; it owns the message boxes and runs the posted calls on the thread
    // that creates this port.
    explicit Win32UiPort(HWND window);
    ~Win32UiPort() override;
    Win32UiPort(const Win32UiPort&) = delete;
    Win32UiPort& operator=(const Win32UiPort&) = delete;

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

    // Window thread: inserts a list column (LVCFMT_ format, width in pixels).
    void InsertColumn(int column, const std::string& header, int width, int format);
    // Window thread, on WM_NT_RUN_CALL.
    static void RunPosted(LPARAM call);
    // Window thread, first step of closing; also drops the calls still queued.
    void BeginClosing();
    bool IsClosing() const { return m_calls.IsClosing(); }
    // Calls from other threads now waiting for the window thread.
    int PendingCallCount();

  private:
    template <class R>
    R OnWindowThread(std::function<R()> work, R neutral);
    HWND List() const;
    int ItemCountHere() const;

    HWND m_window;
    DWORD m_windowThread;
    PostedCalls m_calls;
};
