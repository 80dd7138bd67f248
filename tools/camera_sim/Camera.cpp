/*
 * Brings a camera onto the network and later carries out its restart, leaving the system calls to
 * link and the stored settings to state. Open needs the interface found first, because the
 * discovery socket joins its group by the index that Find stores. Restart reuses the same link
 * calls to move the address, the listener and a boxed camera's routes, then records the outcome.
 */
#include "camera_sim/Camera.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camera_sim/RecordFile.h"
#include "camera_sim/SimText.h"

bool Camera::Open(std::string* error) {
    if (!link.Find()) {
        *error = "no interface " + cfg.ifname;
        return false;
    }
    if (cfg.boxed && !link.RouteOwnSubnetOnly(state.ip, state.prefix, state.gateway)) {
        *error = "own routes for " + cfg.ifname;
        return false;
    }
    udpFd = link.OpenUdpSocket();
    if (udpFd < 0) {
        *error = "udp socket for " + cfg.ifname + ": " + std::strerror(errno);
        return false;
    }
    if (!cfg.faults.count("no-http")) {
        tcpFd = link.OpenTcpListener(state.ip);
        if (tcpFd < 0) {
            *error = "tcp listener for " + cfg.ifname + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string Camera::Tag() const {
    return "cam=" + std::to_string(index) + " if=" + cfg.ifname + " ip=" + state.ip;
}

bool Camera::InSubnet(std::uint32_t host) const {
    const std::uint32_t mask = MaskOfPrefix(state.prefix);
    return (host & mask) == (HostAddress(state.ip) & mask);
}

void Camera::Restart(RecordFile& record) {
    // state.ip and state.prefix still hold the old values here; they change only after the
    // interface has moved, so a failed move is recorded under the old address.
    const CameraState::Moved moved = state.TakePending();
    bool ok = true;
    if (cfg.faults.count("never-back")) {
        // Fault "never-back": the camera takes the settings and drops off the network, at its
        // old address and its new one alike (a mask or gateway typed wrong on a real camera).
        ok = link.DropAddresses();
        if (tcpFd >= 0) close(tcpFd);
        // With -1 stored, a later restart does not close a descriptor number that may by then
        // belong to another socket.
        tcpFd = -1;
        state.gone = true;
        record.Line("restart " + Tag() + " prefix=" + std::to_string(moved.prefix) +
                    " gw=" + state.gateway + " dhcp=" + (state.dhcp ? "on" : "off") +
                    " result=" + (ok ? "gone" : "failed"));
        return;
    }
    if (moved.ip != state.ip || moved.prefix != state.prefix) {
        ok = link.MoveTo(moved.ip, moved.prefix);
        if (ok) {
            state.ip = moved.ip;
            state.prefix = moved.prefix;
            if (tcpFd >= 0) close(tcpFd);
            tcpFd = link.OpenTcpListener(state.ip);
            ok = tcpFd >= 0;
        }
    }
    // Comes after the move because the subnet route names the address as its source, which the
    // kernel accepts only once the address is held. It also runs when address and prefix stay the
    // same, so a new gateway alone takes effect.
    if (ok && cfg.boxed) ok = link.RouteOwnSubnetOnly(state.ip, state.prefix, state.gateway);
    record.Line("restart " + Tag() + " prefix=" + std::to_string(state.prefix) +
                " gw=" + state.gateway + " dhcp=" + (state.dhcp ? "on" : "off") +
                " result=" + (ok ? "ok" : "failed"));
}
