#include "camera_sim/DiscoveryResponder.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "camera_sim/Camera.h"
#include "camera_sim/RecordFile.h"
#include "camera_sim/SimClock.h"
#include "camera_sim/SimText.h"

namespace {

constexpr std::int64_t kRoundGapMs = 500;  // queries closer together than this form one round

}  // namespace

std::int64_t DiscoveryResponder::NextDue(std::int64_t next) const {
    for (const DelayedReply& d : m_delayed) next = std::min(next, d.dueMs);
    return next;
}

void DiscoveryResponder::Answer(Camera& cam, const sockaddr_in& from) {
    // A boxed camera cannot route to a stranger: it answers to everybody on the segment.
    sockaddr_in to = from;
    if (cam.cfg.boxed && !cam.InSubnet(ntohl(from.sin_addr.s_addr)))
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const std::string model =
        cam.cfg.replyModel.empty() ? cam.cfg.model : PercentDecode(cam.cfg.replyModel);
    const std::string reply = "system.id=" + model + "(" + cam.cfg.text + "/" +
                              std::to_string(cam.state.prefix) + ")" + "&200 OK\r\n";
    iovec iov{const_cast<char*>(reply.data()), reply.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr_in*>(&to);
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = IPPROTO_IP;
    cm->cmsg_type = IP_PKTINFO;
    cm->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(cam.link.Index());
    inet_pton(AF_INET, cam.state.ip.c_str(), &info.ipi_spec_dst);
    std::memcpy(CMSG_DATA(cm), &info, sizeof info);
    const ssize_t n = sendmsg(cam.udpFd, &msg, 0);
    m_record.Line("udp-reply " + cam.Tag() + " to=" + AddrText(to) +
                  " len=" + std::to_string(reply.size()) +
                  (n < 0 ? std::string(" error=") + std::strerror(errno) : std::string()) +
                  " data=" + Escape(reply));
}

void DiscoveryResponder::OnReadable(Camera& cam) {
    for (int burst = 0; burst < 64; ++burst) {
        char buf[2048];
        sockaddr_in from{};
        alignas(cmsghdr) char control[256];
        iovec iov{buf, sizeof buf};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(cam.udpFd, &msg, MSG_DONTWAIT);
        if (n < 0) return;
        int ttl = -1;
        std::string to = "?";
        for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
            if (cm->cmsg_level != IPPROTO_IP) continue;
            if (cm->cmsg_type == IP_TTL && cm->cmsg_len >= CMSG_LEN(sizeof(int))) {
                std::memcpy(&ttl, CMSG_DATA(cm), sizeof ttl);
            } else if (cm->cmsg_type == IP_PKTINFO &&
                       cm->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(cm), sizeof info);
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                to = text;
            }
        }
        const std::string_view payload(buf, static_cast<std::size_t>(n));
        m_record.Line("udp " + cam.Tag() + " from=" + AddrText(from) + " to=" + to +
                      " ttl=" + std::to_string(ttl) + " len=" + std::to_string(n) +
                      " data=" + Escape(payload));

        const bool isQuery = payload == "system.id\r\n" || payload == "system.id";
        if (!isQuery) continue;
        const std::int64_t now = NowMs();
        if (cam.roundStartMs < 0 || now - cam.roundStartMs > kRoundGapMs) {
            ++cam.round;
            cam.roundStartMs = now;
        }
        if (cam.cfg.faults.count("no-discovery") || cam.state.gone) continue;
        if (cam.cfg.faults.count("second-query") && cam.round != 2) continue;
        if (cam.cfg.udpDelayMs > 0) {
            m_delayed.push_back({&cam, from, now + cam.cfg.udpDelayMs});
        } else {
            Answer(cam, from);
        }
    }
}

void DiscoveryResponder::OnTimers() {
    const std::int64_t now = NowMs();
    for (std::size_t i = 0; i < m_delayed.size();) {
        if (m_delayed[i].dueMs <= now) {
            const DelayedReply d = m_delayed[i];
            m_delayed.erase(m_delayed.begin() + static_cast<std::ptrdiff_t>(i));
            Answer(*d.cam, d.to);
        } else {
            ++i;
        }
    }
}
