#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
#include "window/UiPort.h"
#include "window/WindowSink.h"

// What the window works with besides its controls. Empty entries take the machine's own: its
// neighbour and interface tables, its capture library, the system clock, its sockets, and the
// desktop's launcher and clipboard of the window's toolkit.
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

// The launcher and the clipboard of the window's toolkit, made only where the services name
// none.
struct ToolkitServices {
    std::function<std::unique_ptr<ShellLauncher>()> makeShell;
    std::function<std::unique_ptr<Clipboard>()> makeClipboard;
};

// The main window's logic, written once for every window toolkit: the handlers of the user's
// actions and the closing path, over the window port (UiPort), the shell, the clipboard and the
// core. A window derives from it, creates its controls, maps its toolkit's events to these
// handlers and lays itself out; it gives the few things only it can do through the virtual
// functions below. Every handler runs on the window's thread.
class DialogPresenter {
  public:
    DialogPresenter(DialogServices services, const ToolkitServices& toolkit);
    virtual ~DialogPresenter();
    DialogPresenter(const DialogPresenter&) = delete;
    DialogPresenter& operator=(const DialogPresenter&) = delete;

    // The handlers.
    void OnSearch();
    void OnCancelSearch();
    void OnListDoubleClick();
    // The password edit's text is now `password` (a window's OnPasswordChange reads it).
    void PasswordChanged(const std::string& password);
    void OnColumnClick(int column);
    void OnOpenWebPage();
    // An entry of the list's popup chosen: the camera's page, or a sort as the column's header
    // click gives it.
    void OnListPopupCommand(int id);
    void OnSetting();
    // A key pressed on the list; true when it was the copy's (and so consumed).
    bool OnListKeyDown(int key, bool controlDown);
    // The copy notice's time is up: the status line it replaced comes back.
    void OnCopyNoticeEnd();
    // Every way of closing ends here; the closing path runs once.
    void OnOK();
    void OnCancel();
    void ShowHelp();

    // The help file beside the program: its folder, its name without extension + "Readme.txt".
    // F1 also looks in the installation's documentation folder (res/HelpFile.h).
    static std::string HelpFilePath(const std::string& programPath);

    // The search, the setting and the interface table; exists from OnInitDialog on.
    CoreSession* Core() { return m_core.get(); }
    WindowSink* Sink() { return m_sink.get(); }

    int m_nLang = 0;
    CameraTable m_cameraTable;  // with m_nCameraCount and the seven sort states
    std::string m_strPassword;
    std::uint32_t m_dwIpAddress = 0;
    std::uint32_t m_dwSubnetMask = 0;
    std::uint32_t m_dwGateway = 0;

  protected:
    // OnInitDialog's steps that are the same in every window.
    // 2. The user's language, the sink over the window's port and the core.
    void CreateCore(UiPort& ui);
    // 5, 6. The socket library, version 1.1; false (after its box) when it did not start.
    bool StartSocketLibrary();
    // 8. Nothing sorted yet.
    void ResetSort();
    // Before the window goes without having closed: the core's threads go before the state they
    // use, and their pending window calls return at once.
    void ReleaseCore();

    // Window thread, after the setting's worker has ended.
    void OnSettingEnd();
    // Window thread: the addresses of a range are chosen and checked; the plan's one
    // confirmation, or the box that refuses it.
    void OnRangePlanned(const BatchPlan& plan);
    // Window thread, after the batch's worker has ended: its one box.
    void OnBatchEnd();

    // What only the window itself can do.
    // The address fields into m_dwIpAddress, m_dwSubnetMask and m_dwGateway.
    virtual void DoDataExchangeFromWindow() = 0;
    // Every open message box closes (each returns as Cancel once the handler has returned).
    virtual void CloseMessageBoxes() = 0;
    // The window port's first step of closing: waiting callers are released. Also called when
    // the window closes before CreateCore.
    virtual void BeginClosingPort() = 0;
    // The copy's notice in the status line ends in kCopyNoticeMs.
    virtual void StartCopyNoticeTimer() = 0;
    // The last step of the closing path: the window ends.
    virtual void EndDialog() = 0;

    DialogServices m_services;

  private:
    std::unique_ptr<ShellLauncher> m_ownShell;
    std::unique_ptr<Clipboard> m_ownClipboard;
    UiPort* m_port = nullptr;
    // Declared in this order so that the core goes before the sink it reports to.
    std::unique_ptr<WindowSink> m_sink;
    std::unique_ptr<CoreSession> m_core;

    // Setting with several cameras selected: their addresses chosen from the typed one.
    void StartRange(const std::vector<int>& rows);
    // The controls a run disables, back or not (window thread).
    void EnableRunControls(bool enabled);

    bool m_bClosed = false;
    // Close was asked for while a setting ran: the window closes when it ends.
    bool m_bCloseAfterSetting = false;
    // A range's addresses are being chosen and checked on the core's worker.
    bool m_bPlanning = false;
    std::string m_statusBeforePlanning;
    // A batch runs, from its start until its end reaches the window thread.
    bool m_bBatchRunning = false;
    // The plan of the batch that runs, for its end box.
    BatchPlan m_batchPlan;
};
