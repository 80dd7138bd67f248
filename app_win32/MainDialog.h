#pragma once

#include <cstdint>
#include <memory>

#include "app_win32/Win32.h"
#include "app_win32/Win32UiPort.h"
#include "window/DialogPresenter.h"

// The main window: one dialog from the program's resources over the dialog's logic
// (DialogPresenter, which owns the camera table, the core and the three address fields); it maps
// every message to its handler and lays itself out. Its handlers run on the thread that created
// it.
class CTr_g2_ip_searchDlg : public DialogPresenter {
  public:
    explicit CTr_g2_ip_searchDlg(DialogServices services = {});
    ~CTr_g2_ip_searchDlg() override;
    CTr_g2_ip_searchDlg(const CTr_g2_ip_searchDlg&) = delete;
    CTr_g2_ip_searchDlg& operator=(const CTr_g2_ip_searchDlg&) = delete;

    // Creates the window (OnInitDialog runs inside) and runs its messages until it closes.
    int DoModal();
    // Creates the window without running its messages (tests pump them themselves).
    HWND Create();
    // One message of the window's loop: Enter and Escape are swallowed, F1 opens the help,
    // the rest goes to the dialog's own keyboard handling. True when it was handled here.
    bool PreTranslateMessage(MSG& message);
    // True once the closing path has run.
    bool Ended() const { return m_bEnded; }

    // The initialisation steps in order; false when the socket library failed to start (the
    // window then stays open with what had been set up so far).
    bool OnInitDialog();
    void DoDataExchangeToWindow();
    void DoDataExchangeFromWindow() override;

    // The window's own handlers (the rest are the presenter's).
    bool OnSysCommand(unsigned id);
    void OnPasswordChange();
    void OnSize(int cx, int cy);
    void OnListRightClick();
    // Shift+F10 or the menu key on the list: the popup at the selected camera.
    void OnListMenuKey();
    void OnCommand(int id);
    void ShowAbout();

    HWND Window() const { return m_hWnd; }
    HWND Control(int id) const { return GetDlgItem(m_hWnd, id); }
    Win32UiPort& Ui() { return *m_ui; }
    // The smallest frame the user may drag the window to, at the window's dialog font.
    SIZE MinimumFrameSize() const;
    // A pixel length of the layout, drawn at dialog base units of 6 x 13, at this window's.
    int ScaleX(int pixels) const;
    int ScaleY(int pixels) const;

    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;

  protected:
    void CloseMessageBoxes() override;
    void BeginClosingPort() override;
    void StartCopyNoticeTimer() override;
    void EndDialog() override;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnNotify(const NMHDR& header);
    void AppendSystemMenuEntries();
    void FitLabels();
    void SetUpList();
    void Centre();
    // The dialog font's base units (pixels per 4 x 8 dialog units) into m_baseUnits.
    void ReadBaseUnits();
    void ShowListPopup(POINT at);
    // The timer that ends the copy's status line.
    static constexpr UINT_PTR kCopyNoticeTimer = 1;

    HWND m_hWnd = nullptr;
    POINT m_baseUnits{6, 13};

    std::unique_ptr<Win32UiPort> m_ui;

    bool m_bEnded = false;
};

// The address field's value, first field most significant, 0 when empty.
std::uint32_t IpFieldValue(HWND field);
void SetIpFieldValue(HWND field, std::uint32_t value);
