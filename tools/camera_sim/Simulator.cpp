#include "camera_sim/Simulator.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "camera_sim/SimClock.h"

bool Simulator::Start(std::vector<CameraConfig> configs, std::string* error) {
    int index = 0;
    for (CameraConfig& cfg : configs) {
        auto cam = std::make_unique<Camera>(std::move(cfg), ++index);
        if (!cam->Open(error)) return false;
        m_cameras.push_back(std::move(cam));
    }
    return true;
}

int Simulator::NextTimeout() const {
    const std::int64_t next = m_http.NextDue(m_discovery.NextDue(NowMs() + 1000));
    return static_cast<int>(std::max<std::int64_t>(0, next - NowMs()));
}

void Simulator::Run(const volatile std::sig_atomic_t& stop) {
    enum Kind { Udp, Listener, Connection };
    std::vector<pollfd> fds;
    std::vector<std::pair<Kind, std::size_t>> owners;
    while (!stop) {
        fds.clear();
        owners.clear();
        for (std::size_t i = 0; i < m_cameras.size(); ++i) {
            fds.push_back({m_cameras[i]->udpFd, POLLIN, 0});
            owners.push_back({Udp, i});
            if (m_cameras[i]->tcpFd >= 0) {
                fds.push_back({m_cameras[i]->tcpFd, POLLIN, 0});
                owners.push_back({Listener, i});
            }
        }
        for (std::size_t i = 0; i < m_http.Count(); ++i) {
            fds.push_back(m_http.PollEntry(i));
            owners.push_back({Connection, i});
        }
        const int timeout = NextTimeout();
        const int n = poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR) break;
        if (n > 0) {
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                const auto [kind, idx] = owners[i];
                if (kind == Udp) {
                    m_discovery.OnReadable(*m_cameras[idx]);
                } else if (kind == Listener) {
                    m_http.Accept(*m_cameras[idx]);
                } else {
                    m_http.OnReady(idx, fds[i].revents);
                }
            }
        }
        m_discovery.OnTimers();
        m_http.OnTimers();
        // The camera restarts its interface once the client has taken the answer.
        for (Camera* cam : m_http.CloseFinished()) cam->Restart(m_record);
    }
}
