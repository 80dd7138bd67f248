#include "core/CoreSession.h"

#include <cstring>
#include <utility>

#include "catalogue/ModelRules.h"
#include "catalogue/WebPage.h"

CoreSession::CoreSession(CameraTable& table, CoreSink& sink, CoreServices services,
                         CoreTiming timing)
    : m_table(table),
      m_sink(sink),
      m_services(services),
      m_timing(timing),
      m_nics(services.tables, services.debug),
      m_api(table, sink, services.clock,
            CameraApiOptions{.httpPort = timing.httpPort,
                             .connectTimeoutMs = timing.connectTimeoutMs,
                             .receiveTimeoutMs = timing.receiveTimeoutMs,
                             .exchangeDeadlineMs = timing.exchangeDeadlineMs,
                             .cameraDeadlineMs = timing.cameraDeadlineMs}),
      m_reach(services.tables, services.addresses, services.arp, services.clock,
              ReachTiming{.lifetimeSeconds = timing.temporaryAddressSeconds}, services.debug),
      m_search(table, m_nics, sink, services.capture, m_api, services.clock, services.sockets,
               services.debug),
      m_setting(table, sink, services.arp, services.clock,
                SettingRunOptions{
                    .returnWaitMs = timing.cameraReturnWaitMs, .reach = &m_reach, .nics = &m_nics}),
      m_batchSink(sink),
      m_batchApi(table, m_batchSink, services.clock,
                 CameraApiOptions{.httpPort = timing.httpPort,
                                  .connectTimeoutMs = timing.connectTimeoutMs,
                                  .receiveTimeoutMs = timing.receiveTimeoutMs,
                                  .exchangeDeadlineMs = timing.exchangeDeadlineMs,
                                  .cameraDeadlineMs = timing.cameraDeadlineMs}) {
    // What a killed run of the program (window or tool) left in the neighbour table goes
    // before anything is added.
    services.tables.TakeBackEntriesOfEndedRuns();
    m_search.SetCameraReach(&m_reach);
}

CoreSession::~CoreSession() {
    // The threads go before the state they use: requests and probes end first, then the search
    // and the setting are stopped and joined.
    BeginClose();
    m_search.Shutdown();
    m_setting.Shutdown();
    if (m_batchCheckWorker.joinable()) m_batchCheckWorker.join();
    if (m_batchWorker.joinable()) m_batchWorker.join();
}

void CoreSession::StartSearch(const SearchRequest& request) {
    if (m_bClosing.load() || m_bBatchBusy.load()) return;
    m_interfaces = request.interfaces;
    m_search.OnSearch(request);
    // A question asked while the search was set up may have been answered by closing: the
    // search then ends at once instead of running on. A stop that came before the search
    // cleared its cancel flag still ends it.
    if (m_bClosing.load())
        m_search.Shutdown();
    else if (m_stop.load())
        m_search.OnCancelSearch();
}

SearchOutcome CoreSession::Search(const SearchRequest& request) {
    if (m_bClosing.load()) return SearchOutcome::Failed;
    StartSearch(request);
    m_search.WaitForSearchEnd();
    return m_search.LastOutcome();
}

bool CoreSession::StartSetting(const SettingRequest& request, std::function<void()> onEnd) {
    return !BeginSetting(request, std::move(onEnd));
}

std::optional<SettingOutcome> CoreSession::BeginSetting(const SettingRequest& request,
                                                        std::function<void()> onEnd) {
    if (m_setting.IsRunning() || m_bClosing.load() || m_bBatchBusy.load())
        return SettingOutcome::Abandoned;
    const SettingPreparation prepared = PrepareNetworkSetting(m_table, m_sink, m_nics, request);
    if (!prepared.plan) return prepared.ending;
    // The session may have begun closing while its question was open: nothing is written then.
    if (m_bClosing.load()) return SettingOutcome::Abandoned;
    m_api.SetPassword(request.password);
    // A stop stays for every later setting: one asked before this one abandons it before its
    // first write, and one asked while it starts still reaches it.
    m_setting.Start(*prepared.plan, CameraWriter(m_api, prepared.plan->row), std::move(onEnd),
                    m_stop.load());
    if (m_stop.load()) m_setting.RequestStop();
    return std::nullopt;
}

SettingOutcome CoreSession::Setting(const SettingRequest& request) {
    if (const std::optional<SettingOutcome> ending = BeginSetting(request, {})) return *ending;
    m_setting.Join();
    return m_setting.LastOutcome();
}

namespace {

// A batch's worker before another is started: joined, unless the new one is started from the
// old one's own callback (a plan's onChecked that confirms it at once), which then ends by itself.
void EndWorker(std::thread& worker) {
    if (!worker.joinable()) return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

}  // namespace

bool CoreSession::ClaimBatch() {
    if (m_bClosing.load() || m_search.IsSearching() || m_setting.IsRunning()) return false;
    bool free = false;
    if (!m_bBatchBusy.compare_exchange_strong(free, true)) return false;
    // Closing may have begun meanwhile.
    if (m_bClosing.load()) {
        m_bBatchBusy.store(false);
        return false;
    }
    return true;
}

BatchCheckPorts CoreSession::CheckPorts() {
    return BatchCheckPorts{m_table, m_nics.PcAddresses(), m_services.arp, m_services.clock,
                           m_bClosing};
}

BatchReport CoreSession::NotStarted(const BatchPlan& plan) {
    BatchReport report;
    for (std::size_t i = 0; i < plan.lines.size(); ++i) {
        BatchCameraResult camera;
        camera.row = plan.lines[i].row;
        if (i < plan.verdicts.size()) camera.verdict = plan.verdicts[i];
        report.cameras.push_back(camera);
    }
    return report;
}

BatchPlan CoreSession::CheckBatch(const std::vector<BatchLine>& lines) {
    if (!ClaimBatch()) return {};
    BatchPlan plan = CheckBatchLines(lines, CheckPorts());
    m_bBatchBusy.store(false);
    return plan;
}

BatchPlan CoreSession::PlanRange(const BatchRange& range) {
    if (!ClaimBatch()) return {};
    BatchPlan plan = PlanBatchRange(range, CheckPorts());
    m_bBatchBusy.store(false);
    return plan;
}

bool CoreSession::StartBatchCheck(const std::vector<BatchLine>& lines,
                                  std::function<void(BatchPlan)> onChecked) {
    return StartCheckWorker([this, lines] { return CheckBatchLines(lines, CheckPorts()); },
                            std::move(onChecked));
}

bool CoreSession::StartRangePlan(const BatchRange& range,
                                 std::function<void(BatchPlan)> onChecked) {
    return StartCheckWorker([this, range] { return PlanBatchRange(range, CheckPorts()); },
                            std::move(onChecked));
}

bool CoreSession::StartCheckWorker(std::function<BatchPlan()> check,
                                   std::function<void(BatchPlan)> onChecked) {
    if (!ClaimBatch()) return false;
    EndWorker(m_batchCheckWorker);
    m_batchCheckWorker =
        std::thread([this, check = std::move(check), onChecked = std::move(onChecked)] {
            BatchPlan plan = check();
            m_bBatchBusy.store(false);
            if (onChecked) onChecked(std::move(plan));
        });
    return true;
}

bool CoreSession::StartBatch(const BatchPlan& plan, const std::string& password,
                             std::function<void()> onEnd) {
    if (!plan.Accepted() || !ClaimBatch()) return false;
    // The password is the batch's, checked once: its refusal is one failure, and every camera
    // of the report carries it, not started.
    if (const auto refusal = CheckSettingPassword(password)) {
        m_bBatchBusy.store(false);
        CoreFailure failure;
        failure.code = *refusal;
        m_sink.Failure(failure);
        BatchReport report = NotStarted(plan);
        for (BatchCameraResult& camera : report.cameras) {
            camera.hasFailure = true;
            camera.failure = failure;
            camera.failure.row = camera.row;
        }
        std::lock_guard lock(m_batchMutex);
        m_lastBatchReport = std::move(report);
        return false;
    }
    EndWorker(m_batchWorker);
    m_bBatchStop.store(false);
    // Closing that began since the claim keeps its stop.
    if (m_bClosing.load()) m_bBatchStop.store(true);
    m_bBatchRunning.store(true);
    m_batchApi.SetPassword(password);
    m_batchWorker = std::thread([this, plan, onEnd = std::move(onEnd)] {
        // A device may have taken an address since the plan was confirmed.
        const BatchPlan checked = CheckBatchLines(plan.lines, CheckPorts());
        BatchReport report;
        if (!checked.Accepted() || m_bBatchStop.load()) {
            m_sink.StateChanged(CoreState::Setting);
            report = NotStarted(checked);
            m_sink.StateChanged(CoreState::Idle);
        } else {
            BatchPorts ports{m_sink,
                             m_batchSink,
                             m_services.arp,
                             m_services.clock,
                             [this](int row) { return CameraWriter(m_batchApi, row); },
                             m_bBatchStop};
            ports.returnWaitMs = m_timing.cameraReturnWaitMs;
            ports.reach = &m_reach;
            ports.nics = &m_nics;
            report = RunBatch(checked, m_table, ports);
        }
        {
            std::lock_guard lock(m_batchMutex);
            m_lastBatchReport = std::move(report);
        }
        m_bBatchRunning.store(false);
        m_bBatchBusy.store(false);
        if (onEnd) onEnd();
    });
    return true;
}

BatchReport CoreSession::Batch(const BatchPlan& plan, const std::string& password) {
    if (!StartBatch(plan, password)) {
        std::lock_guard lock(m_batchMutex);
        // A refused password left its report; any other refusal started nothing.
        if (m_lastBatchReport.cameras.size() == plan.lines.size() && !plan.lines.empty() &&
            m_lastBatchReport.cameras[0].hasFailure)
            return m_lastBatchReport;
        return NotStarted(plan);
    }
    if (m_batchWorker.joinable()) m_batchWorker.join();
    return LastBatchReport();
}

bool CoreSession::IsBatchRunning() const {
    return m_bBatchRunning.load();
}

BatchReport CoreSession::LastBatchReport() const {
    std::lock_guard lock(m_batchMutex);
    return m_lastBatchReport;
}

void CoreSession::OpenCameraPage(int row, ShellLauncher& shell) {
    if (row < 0 || row >= m_table.m_nCameraCount || row >= kCameraRows) return;
    const CAMERA_INFO& camera = m_table.m_cameraTable[row];
    if (!HasWebPage(camera.szModel)) return;
    // The field is a NUL-terminated copy, so nothing reads past it.
    char ip[sizeof camera.szIp + 1] = {};
    std::memcpy(ip, camera.szIp, sizeof camera.szIp);
    m_nics.AddStaticArpEntryInTurn(camera.dwIp, camera.bMac, camera.dwIfIndex);
    shell.OpenWebPage(BuildWebPageTarget(camera.szModel, ip));
}

std::string CoreSession::InterfaceName(std::uint32_t ifIndex) const {
    const NIC_INFO* slot = m_nics.FindSlot(ifIndex);
    return slot != nullptr ? slot->strName : std::string();
}

void CoreSession::Stop() {
    m_stop.store(true);
    m_bBatchStop.store(true);
    m_search.OnCancelSearch();
    m_setting.RequestStop();
}

void CoreSession::BeginClose() {
    m_bClosing.store(true);
    // A batch starts no camera more; its writes under way run to their last (the batch's own
    // requests are not stopped), its waits end.
    m_bBatchStop.store(true);
    m_api.StopForClosing();
    m_reach.Stop();
}

void CoreSession::Close() {
    if (m_bClosed) return;
    m_bClosed = true;
    BeginClose();
    m_search.Shutdown();
    m_setting.Shutdown();
    if (m_batchCheckWorker.joinable()) m_batchCheckWorker.join();
    if (m_batchWorker.joinable()) m_batchWorker.join();
    m_batchApi.StopForClosing();
    // The PC's addresses, routes and neighbour entries as they were before the program came.
    m_reach.ReleaseAll();
    m_nics.RefreshNicTable(m_interfaces);
}
