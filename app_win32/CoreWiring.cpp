#include "app_win32/CoreWiring.h"

CoreWiring::CoreWiring(CameraTable& table, NicTable& nics, CoreSink& sink, int lang,
                       const CoreServices& services)
    : m_api(table, sink, lang, services.clock),
      m_reach(services.tables, services.addresses, services.arp, services.clock),
      m_search(table, nics, sink, services.capture, m_api, services.clock, services.sockets),
      m_setting(table, sink, services.arp, services.clock, lang) {
    m_search.SetCameraReach(&m_reach);
    m_setting.m_nReturnWaitMs = services.cameraReturnWaitMs;
    m_setting.m_reach = &m_reach;
}

CoreWiring::~CoreWiring() {
    StopRequests();
    Shutdown();
}

void CoreWiring::StopRequests() {
    m_api.StopForClosing();
    m_reach.Stop();
}

void CoreWiring::Shutdown() {
    m_search.Shutdown();
    m_setting.Shutdown();
    // The PC's addresses and routes as they were before the program came.
    m_reach.ReleaseAll();
}
