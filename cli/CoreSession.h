#pragma once

#include <atomic>
#include <optional>

#include "camera_api/CameraApi.h"
#include "camera_api/NetworkSetting.h"
#include "discovery/CameraReach.h"
#include "discovery/NicTable.h"
#include "discovery/Search.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "platform/ArpSocket.h"
#include "platform/CaptureDriver.h"
#include "platform/Clock.h"
#include "platform/DatagramSockets.h"
#include "platform/NetTables.h"
#include "platform/TemporaryAddresses.h"

// The core without a window: one search or one setting at a time, each run to its end on the
// calling thread's behalf, everything reported to the sink. The platform services are passed
// in, so the same session runs on the machine's own or on fakes.
struct SessionServices {
    NetTables& tables;
    CaptureDriver& capture;
    Clock& clock;
    ArpNetwork& arp;
    DatagramSockets& sockets;
    TemporaryAddresses& addresses;
};

class CoreSession {
  public:
    CoreSession(CoreSink& sink, int lang, SessionServices services);
    ~CoreSession();
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // The same search as the window's Search button; returns when it has ended.
    void Search(const SearchRequest& request);
    // The same checks, writes and wait as the window's Setting command, on the rows of the last
    // search. Nothing when it was refused or not confirmed.
    std::optional<SettingOutcome> Setting(const SettingRequest& request);
    // Any thread: a running search ends as after Cancel, and so does every later one; a setting
    // is abandoned before its first write, its writes run to their end, its wait ends.
    void Cancel() {
        m_stop.store(true);
        m_search.OnCancelSearch();
    }

    const CameraTable& Table() const { return m_table; }
    const NicTable& Interfaces() const { return m_nics; }

  private:
    CoreSink& m_sink;
    int m_nLang;
    SessionServices m_services;
    CameraTable m_table;
    NicTable m_nics;
    CameraApi m_api;
    CameraReach m_reach;
    SearchRun m_search;
    std::vector<std::string> m_interfaces;
    std::atomic<bool> m_stop{false};
};
