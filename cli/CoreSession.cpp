#include "cli/CoreSession.h"

CoreSession::CoreSession(CoreSink& sink, int lang, SessionServices services)
    : m_sink(sink),
      m_nLang(lang),
      m_services(services),
      m_nics(services.tables),
      m_api(m_table, sink, lang, services.clock),
      m_reach(services.tables, services.addresses, services.arp, services.clock),
      m_search(m_table, m_nics, sink, services.capture, m_api, services.clock, services.sockets) {
    m_search.SetCameraReach(&m_reach);
}

CoreSession::~CoreSession() {
    m_api.StopForClosing();
    m_reach.Stop();
    m_search.Shutdown();
    m_reach.ReleaseAll();
    // As the window does when it closes: the interfaces are taken once more, which flushes the
    // neighbour entries the search and the setting wrote.
    m_nics.RefreshNicTable(m_interfaces);
}

void CoreSession::Search(const SearchRequest& request) {
    m_interfaces = request.interfaces;
    m_reach.SetEnabled(request.temporaryAddresses);
    m_search.OnSearch(request);
    // A stop that came before the search cleared its cancel flag still ends it.
    if (m_stop.load()) m_search.OnCancelSearch();
    m_search.WaitForSearchEnd();
}

std::optional<SettingOutcome> CoreSession::Setting(const SettingRequest& request) {
    return RunNetworkSetting(m_api, m_table, m_sink, m_nics, m_services.arp, m_services.clock,
                             m_nLang, request, kCameraReturnWaitMs, &m_reach, &m_stop);
}
