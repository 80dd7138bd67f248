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
            CameraApiOptions{.connectTimeoutMs = timing.connectTimeoutMs,
                             .receiveTimeoutMs = timing.receiveTimeoutMs,
                             .exchangeDeadlineMs = timing.exchangeDeadlineMs,
                             .cameraDeadlineMs = timing.cameraDeadlineMs}),
      m_reach(services.tables, services.addresses, services.arp, services.clock,
              ReachTiming{.lifetimeSeconds = timing.temporaryAddressSeconds}, services.debug),
      m_search(table, m_nics, sink, services.capture, m_api, services.clock, services.sockets,
               services.debug),
      m_setting(
          table, sink, services.arp, services.clock,
          SettingRunOptions{
              .returnWaitMs = timing.cameraReturnWaitMs, .reach = &m_reach, .nics = &m_nics}) {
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
}

void CoreSession::StartSearch(const SearchRequest& request) {
    if (m_bClosing.load()) return;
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
    if (m_setting.IsRunning() || m_bClosing.load()) return SettingOutcome::Abandoned;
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

void CoreSession::OpenCameraPage(int row, ShellLauncher& shell) {
    if (row < 0 || row >= m_table.m_nCameraCount || row >= kCameraRows) return;
    const CAMERA_INFO& camera = m_table.m_cameraTable[row];
    if (!HasWebPage(camera.szModel)) return;
    // The fields are NUL-terminated copies, so nothing reads past a field.
    char ip[sizeof camera.szIp + 1] = {};
    char mac[sizeof camera.szMac + 1] = {};
    std::memcpy(ip, camera.szIp, sizeof camera.szIp);
    std::memcpy(mac, camera.szMac, sizeof camera.szMac);
    m_nics.AddStaticArpEntryInTurn(ip, mac, camera.dwIfIndex);
    shell.OpenWebPage(BuildWebPageTarget(camera.szModel, ip));
}

std::string CoreSession::InterfaceName(std::uint32_t ifIndex) const {
    const NIC_INFO* slot = m_nics.FindSlot(ifIndex);
    return slot != nullptr ? slot->strName : std::string();
}

void CoreSession::Stop() {
    m_stop.store(true);
    m_search.OnCancelSearch();
    m_setting.RequestStop();
}

void CoreSession::BeginClose() {
    m_bClosing.store(true);
    m_api.StopForClosing();
    m_reach.Stop();
}

void CoreSession::Close() {
    if (m_bClosed) return;
    m_bClosed = true;
    BeginClose();
    m_search.Shutdown();
    m_setting.Shutdown();
    // The PC's addresses, routes and neighbour entries as they were before the program came.
    m_reach.ReleaseAll();
    m_nics.RefreshNicTable(m_interfaces);
}
