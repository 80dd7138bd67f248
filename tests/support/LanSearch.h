#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "core/CoreSession.h"
#include "platform/ArpSocket.h"
#include "platform/CaptureDriver.h"
#include "platform/Clock.h"
#include "platform/DatagramSockets.h"
#include "platform/DebugLog.h"
#include "platform/NetTables.h"
#include "platform/TemporaryAddresses.h"

// The machine's own services: the real capture, sockets, neighbour table and addresses, in the
// network namespace of the thread that uses them.
// The core's debug lines go to `debug`.
inline CoreServices MachineServices(DebugLog& debug = SystemDebugLog()) {
    return CoreServices{
        SystemNetTables(),       SystemCaptureDriver(),      SystemClock(), SystemArpNetwork(),
        SystemDatagramSockets(), SystemTemporaryAddresses(), debug};
}

// Camera answers on a test LAN come within milliseconds; short bounds keep failures quick.
inline CoreTiming LanTiming() {
    CoreTiming timing;
    timing.connectTimeoutMs = 2000;
    timing.receiveTimeoutMs = 2000;
    return timing;
}

// The program's whole search on the core's session (made in the calling thread's network
// namespace), with the password (empty: no details), without temporary addresses: a camera on
// a subnet its interface has no address in is listed and not asked.
// cancelAfterMs >= 0 presses Cancel then. Returns the number of query rounds sent.
inline int SearchWithRealStack(CoreSession& core, const std::string& password,
                               int cancelAfterMs = -1) {
    SearchRequest request;
    request.password = password;
    request.temporaryAddresses = false;
    core.StartSearch(request);
    if (cancelAfterMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(cancelAfterMs));
        core.CancelSearch();
    }
    core.WaitForSearchEnd();
    return core.QueriesSent();
}
