#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "camera_api/CameraApi.h"
#include "discovery/Search.h"
#include "platform/CaptureDriver.h"
#include "platform/NetTables.h"
#include "support/RecordingSink.h"

// The program's whole search with the real capture, sockets, neighbour table and HTTP engine,
// run on the calling thread's network namespace, with the password (empty: no details).
// cancelAfterMs >= 0 presses Cancel then. Returns the number of query rounds sent.
inline int SearchWithRealStack(CameraTable& table, NicTable& nics, CameraApi& api,
                               RecordingSink& sink, const std::string& password,
                               int cancelAfterMs = -1) {
    SearchRun run(table, nics, sink, SystemCaptureDriver(), api, SystemClock(),
                  SystemDatagramSockets());
    SearchRequest request;
    request.password = password;
    run.OnSearch(request);
    if (cancelAfterMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfterMs));
        run.OnCancelSearch();
    }
    run.WaitForSearchEnd();
    return run.QueriesSent();
}

// Camera answers on a test LAN come within milliseconds; short bounds keep failures quick.
inline void UseLanTimeouts(CameraApi& api) {
    api.m_nConnectTimeoutMs = 2000;
    api.m_nReceiveTimeoutMs = 2000;
}
