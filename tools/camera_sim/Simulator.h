#pragma once

// Many simulated cameras in one process and one thread: a poll loop over every camera's
// discovery socket and listener and every open HTTP connection, which hands each ready socket to
// the discovery answer (DiscoveryResponder) or the HTTP side (HttpConnections), runs their timers,
// and restarts a camera (Camera::Restart) once its client has taken the restart's answer.

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "camera_sim/Camera.h"
#include "camera_sim/CameraConfig.h"
#include "camera_sim/DiscoveryResponder.h"
#include "camera_sim/HttpConnections.h"

class RecordFile;

class Simulator {
  public:
    explicit Simulator(RecordFile& record)
        : m_record(record), m_discovery(record), m_http(record) {}

    // Opens every camera (its interface, own routing and sockets); false with the reason.
    bool Start(std::vector<CameraConfig> configs, std::string* error);
    // Serves until stop is set (by a signal).
    void Run(const volatile std::sig_atomic_t& stop);

  private:
    int NextTimeout() const;

    RecordFile& m_record;
    std::vector<std::unique_ptr<Camera>> m_cameras;
    DiscoveryResponder m_discovery;
    HttpConnections m_http;
};
