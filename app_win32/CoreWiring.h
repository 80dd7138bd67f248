#pragma once

#include <memory>

#include "camera_api/CameraApi.h"
#include "camera_api/NetworkSetting.h"
#include "camera_api/SettingRun.h"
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

// The network services the core runs on; the window passes the machine's own, tests their own.
struct CoreServices {
    NetTables& tables;
    CaptureDriver& capture;
    Clock& clock;
    ArpNetwork& arp;
    DatagramSockets& sockets;
    TemporaryAddresses& addresses;
    // How long a moved camera is waited for at its new address.
    int cameraReturnWaitMs = kCameraReturnWaitMs;
};

// The core as the window uses it: the camera requests, the reach of cameras on foreign subnets,
// the search and the setting, over the window's camera table and interface table, reporting to
// the window's sink. Members in the order they are built; the setting and the search go first.
class CoreWiring {
  public:
    CoreWiring(CameraTable& table, NicTable& nics, CoreSink& sink, int lang,
               const CoreServices& services);
    ~CoreWiring();
    CoreWiring(const CoreWiring&) = delete;
    CoreWiring& operator=(const CoreWiring&) = delete;

    CameraApi& Api() { return m_api; }
    CameraReach& Reach() { return m_reach; }
    SearchRun& Search() { return m_search; }
    SettingRun& Setting() { return m_setting; }

    // Closing, first step: no request goes to a camera any more, the one in flight ends, and
    // no temporary address is added.
    void StopRequests();
    // Closing, once the window's port lets waiting workers go: the search and the setting end
    // and are joined, and the temporary addresses and routes go.
    void Shutdown();

  private:
    CameraApi m_api;
    CameraReach m_reach;
    SearchRun m_search;
    SettingRun m_setting;
};
