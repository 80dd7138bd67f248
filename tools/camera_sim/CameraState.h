#pragma once

// What a camera holds and answers with: its present network settings, those written and waiting
// for the restart, and the other keys written or preset. No sockets, no interface: the HTTP side
// reads and writes it, the restart takes its pending settings onto the interface.

#include <map>
#include <string>

#include "camera_sim/CameraConfig.h"

class CameraState {
  public:
    explicit CameraState(const CameraConfig& cfg)
        : ip(cfg.ip),
          prefix(cfg.prefix),
          gateway(cfg.gateway),
          dhcp(cfg.dhcp),
          m_params(cfg.params) {}

    // The value of a readable key; false when the camera has no such key.
    bool Read(const CameraConfig& cfg, const std::string& key, std::string* value) const;

    enum class Write { Accepted, Bad, Restart };
    // A written key: the network settings wait for the restart, "network.interface.status=restart"
    // asks for it, any other key is kept as written. Bad: a network setting's value is no
    // address, mask or state, and nothing is kept.
    Write Take(const std::string& key, const std::string& value);

    // The network settings the restart brings: the address and prefix length the interface is to
    // get (taken over by the caller once the interface holds them); the gateway and DHCP state
    // are taken at once. The pending settings are cleared.
    struct Moved {
        std::string ip;
        int prefix = 24;
    };
    Moved TakePending();

    std::string ip;
    int prefix = 24;
    std::string gateway;
    bool dhcp = false;
    bool gone = false;  // fault "never-back" after its restart: answers nothing any more

  private:
    std::map<std::string, std::string> m_pending;  // network settings waiting for the restart
    std::map<std::string, std::string> m_params;   // other written or preset keys
};
