#pragma once

#include <QDialog>
#include <QIcon>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/WindowUiPort.h"
#include "core/CoreSession.h"
#include "model/CameraInfo.h"
#include "platform/ArpSocket.h"
#include "platform/CaptureDriver.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DatagramSockets.h"
#include "platform/NetTables.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/TemporaryAddresses.h"
#include "window/WindowSink.h"

class FocusRing;
class QLineEdit;
class QTimer;
class QMenu;
class QToolButton;
class QTreeWidget;

// What the window works with besides its widgets. Empty entries take the machine's own:
// rtnetlink tables, libpcap, the system clock, sockets, the desktop's launcher and clipboard.
struct DialogServices {
    NetTables* netTables = nullptr;
    CaptureDriver* captureDriver = nullptr;
    Clock* clock = nullptr;
    ShellLauncher* shell = nullptr;
    Clipboard* clipboard = nullptr;
    ArpNetwork* arpNetwork = nullptr;
    TemporaryAddresses* temporaryAddresses = nullptr;
    DatagramSockets* datagramSockets = nullptr;
    // The socket library the window starts.
    SocketLibrary* socketLibrary = nullptr;
    // How long a moved camera is waited for at its new address.
    int cameraReturnWaitMs = kCameraReturnWaitMs;
};

// Window-system commands of the window menu, with the values the window system gives them.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

// The main window: one modal dialog that owns the camera table, the core that works on it and
// the three address fields, and hands every user action to the code behind it.
class CTr_g2_ip_searchDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CTr_g2_ip_searchDlg(QWidget* parent = nullptr, DialogServices services = {});
    ~CTr_g2_ip_searchDlg() override;

    // Initialises the window and runs it until it closes.
    int DoModal();

    // The initialisation steps in order; false when the socket library failed to start (the
    // window then stays open with what had been set up so far).
    bool OnInitDialog();
    void DoDataExchangeToWindow();
    void DoDataExchangeFromWindow();

    // Handlers, in the order of ConnectHandlers.
    void OnSysCommand(unsigned id);
    void OnSearch();
    void OnCancelSearch();
    void OnListDoubleClick();
    void OnPasswordChange();
    void OnColumnClick(int column);
    void OnSize(int cx, int cy);
    void OnListRightClick();
    // Shift+F10 or the menu key on the list: the popup at the selected row.
    void OnListMenuKey();
    void OnCommand(int id);
    void OnOpenWebPage();
    void OnSetting();
    bool OnListKeyDown(int key, bool controlDown);
    void OnOK();
    void OnCancel();
    void ShowHelp();

    // The help file beside the program: its folder, its name without extension + "Readme.txt".
    // F1 also looks in the installation's documentation folder (res/HelpFile.h).
    static std::string HelpFilePath(const std::string& programPath);

    QWidget* Control(int id) const;
    QTreeWidget* ListControl() const { return m_listCtrl; }
    QMenu* WindowMenu() const { return m_windowMenu; }
    WindowUiPort& Ui() { return *m_ui; }
    // The search, the setting and the interface table; exists from OnInitDialog on.
    CoreSession* Core() { return m_core.get(); }
    // The character the password edit shows for each typed character.
    QChar PasswordMaskChar() const;

    int m_nLang = 0;
    QTreeWidget* m_listCtrl = nullptr;
    CameraTable m_cameraTable;  // with m_nCameraCount and the seven sort states
    QIcon m_hIcon;
    std::string m_strPassword;
    std::uint32_t m_dwIpAddress = 0;
    std::uint32_t m_dwSubnetMask = 0;
    std::uint32_t m_dwGateway = 0;

  public slots:
    void accept() override;
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void CreateFromTemplate();
    void CreateWindowMenu();
    void FitLabels();
    // Accessible names from the labels (window thread, once the texts are in).
    void NameControls();
    void ShowListPopup(const QPoint& globalPos);
    void AppendWindowMenuEntries();
    void ConnectHandlers();
    void SetUpList();
    void UpdateMinimumSize();
    void Centre();
    QString T(int textId) const;
    // Window thread, after the setting's worker has ended.
    void OnSettingEnd();

    DialogServices m_services;
    std::unique_ptr<ShellLauncher> m_ownShell;
    std::unique_ptr<Clipboard> m_ownClipboard;

    std::map<int, QWidget*> m_controls;
    QLineEdit* m_password = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_windowMenu = nullptr;
    FocusRing* m_focusRing = nullptr;
    QTimer* m_copyNoticeTimer = nullptr;

    // Declared in this order so that the core goes first and the port last.
    std::unique_ptr<WindowUiPort> m_ui;
    std::unique_ptr<WindowSink> m_sink;
    std::unique_ptr<CoreSession> m_core;

    bool m_bClosed = false;
    // Close was asked for while a setting ran: the window closes when it ends.
    bool m_bCloseAfterSetting = false;
    bool m_bCentred = false;
    QPoint m_centredAt;
};
