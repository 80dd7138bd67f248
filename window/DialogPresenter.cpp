#include "window/DialogPresenter.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/System.h"
#include "res/HelpFile.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "result_list/Csv.h"
#include "result_list/ListText.h"
#include "window/BatchText.h"
#include "window/ControlIds.h"

namespace {

constexpr std::uint16_t kSocketVersion = 0x0101;

}  // namespace

DialogPresenter::DialogPresenter(DialogServices services, const ToolkitServices& toolkit)
    : m_services(services) {
    if (m_services.netTables == nullptr) m_services.netTables = &SystemNetTables();
    if (m_services.captureDriver == nullptr) m_services.captureDriver = &SystemCaptureDriver();
    if (m_services.clock == nullptr) m_services.clock = &SystemClock();
    if (m_services.arpNetwork == nullptr) m_services.arpNetwork = &SystemArpNetwork();
    if (m_services.temporaryAddresses == nullptr)
        m_services.temporaryAddresses = &SystemTemporaryAddresses();
    if (m_services.datagramSockets == nullptr)
        m_services.datagramSockets = &SystemDatagramSockets();
    if (m_services.socketLibrary == nullptr) m_services.socketLibrary = &SystemSocketLibrary();
    if (m_services.shell == nullptr) {
        m_ownShell = toolkit.makeShell();
        m_services.shell = m_ownShell.get();
    }
    if (m_services.clipboard == nullptr) {
        m_ownClipboard = toolkit.makeClipboard();
        m_services.clipboard = m_ownClipboard.get();
    }
}

DialogPresenter::~DialogPresenter() = default;

void DialogPresenter::CreateCore(UiPort& ui) {
    m_nLang = LocaleTest(UserLanguageEnglishName());
    m_port = &ui;
    m_sink = std::make_unique<WindowSink>(ui, m_nLang);
    CoreTiming timing;
    timing.cameraReturnWaitMs = m_services.cameraReturnWaitMs;
    m_core = std::make_unique<CoreSession>(
        m_cameraTable, *m_sink,
        CoreServices{*m_services.netTables, *m_services.captureDriver, *m_services.clock,
                     *m_services.arpNetwork, *m_services.datagramSockets,
                     *m_services.temporaryAddresses},
        timing);
    m_core->SetPassword(m_strPassword);
}

bool DialogPresenter::StartSocketLibrary() {
    std::uint16_t granted = 0;
    if (m_services.socketLibrary->Startup(kSocketVersion, &granted) != 0) {
        m_port->ShowMessageBox(Text(TXT_WINSOCK_INIT_ERROR, m_nLang), Text(TXT_APP_NAME, m_nLang),
                               kBoxOk | kBoxExclamation);
        return false;
    }
    if (granted != kSocketVersion) {
        m_port->ShowMessageBox(Text(TXT_WINSOCK_VERSION_ERROR, m_nLang),
                               Text(TXT_APP_NAME, m_nLang), kBoxOk | kBoxExclamation);
        m_services.socketLibrary->Cleanup();
        return false;
    }
    return true;
}

void DialogPresenter::ResetSort() {
    m_cameraTable.m_nSortModel = -1;
    m_cameraTable.m_nSortIp = -1;
    m_cameraTable.m_nSortMask = -1;
    m_cameraTable.m_nSortVersion = -1;
    m_cameraTable.m_nSortMac = -1;
    m_cameraTable.m_nSortGateway = -1;
    m_cameraTable.m_nSortDhcp = -1;
}

void DialogPresenter::ReleaseCore() {
    if (m_core) m_core->BeginClose();
    BeginClosingPort();
    m_core.reset();
}

void DialogPresenter::OnSearch() {
    DoDataExchangeFromWindow();
    SearchRequest request;
    request.password = m_strPassword;
    // A box shown while the search is set up may be closed with the window: the core then ends
    // the search at once instead of running it on behind a closed window.
    m_core->StartSearch(request);
}

void DialogPresenter::OnCancelSearch() {
    // During a batch the button stops it: no camera starts after, none is left half set.
    if (m_bBatchRunning) {
        m_core->CancelBatch();
        return;
    }
    m_core->CancelSearch();
}

void DialogPresenter::OnListDoubleClick() {
    OnOpenWebPage();
}

void DialogPresenter::PasswordChanged(const std::string& password) {
    m_strPassword = password;
    // A password typed while a search runs counts for its detail queries.
    if (m_core) m_core->SetPassword(m_strPassword);
}

void DialogPresenter::OnColumnClick(int column) {
    ::OnColumnClick(m_cameraTable, *m_sink, column);
}

void DialogPresenter::OnOpenWebPage() {
    DoDataExchangeFromWindow();
    // With several cameras selected, the first of them.
    m_core->OpenCameraPage(m_port->ListFirstSelected(), *m_services.shell);
}

void DialogPresenter::OnListPopupCommand(int id) {
    if (id == kCommandOpenWebPage) OnOpenWebPage();
    if (id > kCommandSortFirst && id < kCommandSortFirst + kListColumnCount)
        OnColumnClick(id - kCommandSortFirst);
}

void DialogPresenter::OnSetting() {
    DoDataExchangeFromWindow();
    if (m_core->IsSettingRunning() || m_bBatchRunning || m_bPlanning) return;
    const std::vector<int> selected = m_port->ListSelectedItems();
    if (selected.size() > 1) {
        StartRange(selected);
        return;
    }
    SettingRequest request;
    request.row = m_port->ListFirstSelected();
    request.address = m_dwIpAddress;
    request.mask = m_dwSubnetMask;
    request.gateway = m_dwGateway;
    request.password = m_strPassword;
    // The checks and the question run here; the writes and the wait on the setting's worker.
    // The window may close while its question is open: nothing is written then. The window
    // hears of the end through its port (the call is dropped once the window is closing).
    m_core->StartSetting(request, [this] { m_port->PostToWindow([this] { OnSettingEnd(); }); });
}

void DialogPresenter::OnSettingEnd() {
    if (!m_core) return;
    m_core->WaitForSettingEnd();
    if (m_bCloseAfterSetting) OnOK();
}

void DialogPresenter::EnableRunControls(bool enabled) {
    m_port->EnableControl(kControlSearch, enabled);
    m_port->EnableControl(kControlSetting, enabled);
    m_port->EnableControl(kControlList, enabled);
}

void DialogPresenter::StartRange(const std::vector<int>& rows) {
    // The password is wanted before anything else is asked, as for one camera.
    if (m_strPassword.empty()) {
        CoreFailure failure;
        failure.code = FailureCode::NoPassword;
        m_port->ShowMessageBox(FailureText(failure, m_nLang), Text(TXT_APP_NAME, m_nLang),
                               kBoxExclamation);
        return;
    }
    BatchRange range;
    range.rows = rows;
    range.first = m_dwIpAddress;
    range.mask = m_dwSubnetMask;
    range.gateway = m_dwGateway;
    // The addresses are chosen and probed on the core's worker, about a second: the window
    // goes on painting, says what it waits for, and takes no other run meanwhile.
    m_statusBeforePlanning = m_port->ControlText(kControlStatus);
    m_port->SetControlText(kControlStatus,
                           BatchCheckingText(static_cast<int>(rows.size()), m_nLang));
    EnableRunControls(false);
    m_bPlanning = true;
    const bool started = m_core->StartRangePlan(range, [this](BatchPlan plan) {
        m_port->PostToWindow([this, plan = std::move(plan)] { OnRangePlanned(plan); });
    });
    if (!started && m_bPlanning) {
        m_bPlanning = false;
        m_port->SetControlText(kControlStatus, m_statusBeforePlanning);
        EnableRunControls(true);
    }
}

void DialogPresenter::OnRangePlanned(const BatchPlan& plan) {
    if (!m_core || !m_bPlanning) return;
    m_bPlanning = false;
    m_port->SetControlText(kControlStatus, m_statusBeforePlanning);
    EnableRunControls(true);
    // Close was asked for meanwhile: nothing is written, the window goes.
    if (m_bCloseAfterSetting) {
        OnOK();
        return;
    }
    // Any refusal writes nothing; the box names each camera and why.
    if (!plan.Accepted()) {
        m_port->ShowMessageBox(BatchRefusalText(plan, m_cameraTable, m_nLang),
                               Text(TXT_APP_NAME, m_nLang), kBoxExclamation);
        return;
    }
    const int answer =
        m_port->ShowBatchConfirmation(MakeBatchConfirmation(plan, m_cameraTable, m_nLang));
    // The window may have closed while the confirmation was open.
    if (m_bClosed || m_bCloseAfterSetting || answer != kAnswerOk) return;
    m_batchPlan = plan;
    m_sink->SetBatchRunning(true);
    m_bBatchRunning = true;
    // The writes and the verification on the batch's worker; the window hears of the end
    // through its port (the call is dropped once the window is closing).
    if (!m_core->StartBatch(plan, m_strPassword,
                            [this] { m_port->PostToWindow([this] { OnBatchEnd(); }); })) {
        m_bBatchRunning = false;
        m_sink->SetBatchRunning(false);
    }
}

void DialogPresenter::OnBatchEnd() {
    if (!m_core || !m_bBatchRunning) return;
    m_bBatchRunning = false;
    m_sink->SetBatchRunning(false);
    if (m_bCloseAfterSetting) {
        OnOK();
        return;
    }
    const BatchReport report = m_core->LastBatchReport();
    const int waitSeconds = (m_services.cameraReturnWaitMs + 999) / 1000;
    m_port->ShowMessageBox(
        BatchReportText(report, m_batchPlan, m_cameraTable, waitSeconds, m_nLang),
        Text(TXT_APP_NAME, m_nLang), report.AllVerified() ? kBoxOk : kBoxOk | kBoxExclamation);
}

bool DialogPresenter::OnListKeyDown(int key, bool controlDown) {
    // Ctrl+A selects every camera, for a batch.
    if (controlDown && key == 'A') {
        m_port->ListSelectAll();
        return true;
    }
    if (!IsCopyShortcut(controlDown, key)) return false;
    // The status line says so for a few seconds.
    if (CopyListAsCsv(m_cameraTable, m_nLang, *m_services.clipboard)) {
        m_sink->ListCopied(m_cameraTable.m_nCameraCount);
        StartCopyNoticeTimer();
    }
    return true;
}

void DialogPresenter::OnCopyNoticeEnd() {
    if (m_sink) m_sink->CopyNoticeEnded();
}

void DialogPresenter::OnCancel() {
    OnOK();
}

void DialogPresenter::OnOK() {
    // Every way of closing comes here; the closing path runs once.
    if (m_bClosed) return;
    // A camera is never left half set: a running setting ends first (its writes are bounded;
    // a wait for the camera ends at once), and the window closes when it has.
    if (m_core && (m_core->IsSettingRunning() || m_bBatchRunning || m_bPlanning)) {
        m_bCloseAfterSetting = true;
        // A batch's checks write nothing and end within about a second; its writes stop.
        if (!m_bPlanning) m_core->Stop();
        // A box the setting shows would hold it, and the closing with it.
        CloseMessageBoxes();
        return;
    }
    m_bClosed = true;
    // Open boxes go first: each returns (as Cancel) once this handler has returned, and the
    // thread that waits for it is let go below in any case.
    CloseMessageBoxes();
    // The core's threads are let go before anything they use: no request goes to a camera
    // any more and the one in flight ends, their pending window calls return at once, then
    // they are stopped and joined, and the PC's addresses, routes and neighbour entries are as
    // they were before the program came. Requests stop first, since a password read after the
    // window port has begun closing reads as empty.
    if (m_core) m_core->BeginClose();
    BeginClosingPort();
    if (m_core) m_core->Close();
    DoDataExchangeFromWindow();
    EndDialog();
}

std::string DialogPresenter::HelpFilePath(const std::string& programPath) {
    return HelpFileCandidates(programPath).front();
}

void DialogPresenter::ShowHelp() {
    const std::string program = ProgramFilePath();
    const std::optional<std::string> found = FindHelpFile(program, [](const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    });
    if (found) {
        m_services.shell->OpenTextFile(*found);
        return;
    }
    // The message names the place beside the program, where a build tree keeps the file.
    const std::string text =
        std::string(Text(TXT_FILE_NOT_FOUND, m_nLang)) + "\n(" + HelpFilePath(program) + ")";
    m_port->ShowMessageBox(text, Text(TXT_APP_NAME, m_nLang), kBoxOk | kBoxExclamation);
}
