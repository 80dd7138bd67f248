#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app_win32/Win32.h"
#include "app_win32/Win32UiPort.h"
#include "camera_api/NetworkSetting.h"
#include "core/CoreSession.h"
#include "model/CameraInfo.h"
#include "platform/Clipboard.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "window/WindowSink.h"

// The message the setting's worker posts when it has ended.
inline constexpr UINT WM_NT_SETTING_END = WM_APP + 2;

// What the window works with besides its controls. Empty entries take the machine's own:
// IP Helper, wpcap, Winsock, the shell and the clipboard.
struct DialogServices {
    NetTables* netTables = nullptr;
    CaptureDriver* captureDriver = nullptr;
    Clock* clock = nullptr;
    ArpNetwork* arpNetwork = nullptr;
    DatagramSockets* sockets = nullptr;
    TemporaryAddresses* temporaryAddresses = nullptr;
    ShellLauncher* shell = nullptr;
    Clipboard* clipboard = nullptr;
    // The socket library the window starts.
    SocketLibrary* socketLibrary = nullptr;
    // How long a moved camera is waited for at its new address.
    int cameraReturnWaitMs = kCameraReturnWaitMs;
};

// The main window: one dialog from the program's resources that owns the camera table, the
// interface table, the search and the three address fields, and hands every user action to
// the code behind it. Its handlers run on the thread that created it.
class CTr_g2_ip_searchDlg {
  public:
    explicit CTr_g2_ip_searchDlg(DialogServices services = {});
    ~CTr_g2_ip_searchDlg();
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
    void DoDataExchangeFromWindow();

    // Handlers.
    bool OnSysCommand(unsigned id);
    void OnSearch();
    void OnCancelSearch();
    void OnListDoubleClick();
    void OnPasswordChange();
    void OnColumnClick(int column);
    void OnSize(int cx, int cy);
    void OnListRightClick();
    // Shift+F10 or the menu key on the list: the popup at the selected camera.
    void OnListMenuKey();
    void OnCommand(int id);
    void OnOpenWebPage();
    void OnSetting();
    bool OnListKeyDown(int key, bool controlDown);
    void OnOK();
    void OnCancel();
    void ShowHelp();
    void ShowAbout();

    HWND Window() const { return m_hWnd; }
    HWND Control(int id) const { return GetDlgItem(m_hWnd, id); }
    Win32UiPort& Ui() { return *m_ui; }
    WindowSink* Sink() { return m_sink.get(); }
    CoreSession* Core() { return m_core.get(); }
    // The smallest frame the user may drag the window to, at the window's dialog font.
    SIZE MinimumFrameSize() const;
    // A pixel length of the layout, drawn at dialog base units of 6 x 13, at this window's.
    int ScaleX(int pixels) const;
    int ScaleY(int pixels) const;

    int m_nLang = 0;
    CameraTable m_cameraTable;  // with m_nCameraCount and the seven sort states
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    std::string m_strPassword;
    std::uint32_t m_dwIpAddress = 0;
    std::uint32_t m_dwSubnetMask = 0;
    std::uint32_t m_dwGateway = 0;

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
    void OnSettingEnd();
    void ShowListPopup(POINT at);
    // The timer that ends the copy's status line.
    static constexpr UINT_PTR kCopyNoticeTimer = 1;

    DialogServices m_services;
    std::unique_ptr<ShellLauncher> m_ownShell;
    std::unique_ptr<Clipboard> m_ownClipboard;
    HWND m_hWnd = nullptr;
    POINT m_baseUnits{6, 13};

    std::unique_ptr<Win32UiPort> m_ui;
    std::unique_ptr<WindowSink> m_sink;
    std::unique_ptr<CoreSession> m_core;

    bool m_bClosed = false;
    bool m_bEnded = false;
    // Close was asked for while a setting ran: the window closes when it ends.
    bool m_bCloseAfterSetting = false;
};

// The address field's value, first field most significant, 0 when empty.
std::uint32_t IpFieldValue(HWND field);
void SetIpFieldValue(HWND field, std::uint32_t value);
