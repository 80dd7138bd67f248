#pragma once

// One simulated camera: its configuration, what it holds (CameraState), its interface and the
// two sockets it listens on. The HTTP side (HttpConnections, CameraHttpApi) and the discovery
// answer (DiscoveryResponder) work on it; the simulator's loop owns it.

#include <cstdint>
#include <string>

#include "camera_sim/CameraConfig.h"
#include "camera_sim/CameraInterface.h"
#include "camera_sim/CameraState.h"

class RecordFile;

struct Camera {
    Camera(CameraConfig config, int number)
        : cfg(std::move(config)), index(number), link(cfg.ifname, number), state(cfg) {}
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Finds the interface, gives a boxed camera its own routing and opens its sockets; false
    // with the reason in error.
    bool Open(std::string* error);

    // "cam=N if=NAME ip=ADDRESS", the camera's tag in the record.
    std::string Tag() const;
    // True when host (host order) is on the camera's present subnet.
    bool InSubnet(std::uint32_t host) const;

    // The camera takes the network settings written before "network.interface.status=restart":
    // its interface gets the new address (it answers ARP there and no longer at the old one,
    // whoever else still holds that), its listener moves there, a boxed camera's own routing
    // follows. The record gets a "restart" line.
    void Restart(RecordFile& record);

    CameraConfig cfg;
    int index = 0;  // 1-based, as the lines of the configuration
    CameraInterface link;
    int udpFd = -1;
    int tcpFd = -1;
    CameraState state;
    // The discovery queries' rounds: queries closer together than kRoundGapMs form one.
    int round = 0;
    std::int64_t roundStartMs = -1;
};
