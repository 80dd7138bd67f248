#include "camera_sim/HttpConnections.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "camera_sim/Camera.h"
#include "camera_sim/RecordFile.h"
#include "camera_sim/SimClock.h"
#include "camera_sim/SimText.h"

namespace {

constexpr std::size_t kMaxRequestBytes = 8192;
constexpr std::int64_t kDrainMs = 3000;        // how long a finished connection waits for the close
constexpr std::int64_t kSilentMaxMs = 600000;  // a silent connection is dropped after this

}  // namespace

void HttpConnections::Accept(Camera& cam) {
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const int fd = accept4(cam.tcpFd, reinterpret_cast<sockaddr*>(&from), &len,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->cam = &cam;
        c->peer = AddrText(from);
        m_conns.push_back(std::move(c));
    }
}

pollfd HttpConnections::PollEntry(std::size_t i) const {
    const Connection& c = *m_conns[i];
    short events = POLLIN;
    if (c.state == ConnState::Sending && c.dueMs <= NowMs() && c.sent < c.pieceEnds[c.piece]) {
        events |= POLLOUT;
    }
    return {c.fd, events, 0};
}

std::int64_t HttpConnections::NextDue(std::int64_t next) const {
    for (const auto& c : m_conns) {
        if (c->state != ConnState::Reading && c->dueMs >= 0) next = std::min(next, c->dueMs);
    }
    return next;
}

void HttpConnections::RecordRequest(Connection& c) {
    const std::string_view fresh =
        std::string_view(c.in).substr(std::min(c.recordedBytes, c.in.size()));
    if (fresh.empty()) return;
    m_record.Line(std::string(c.recorded ? "http-more " : "http ") + c.cam->Tag() + " from=" +
                  c.peer + " len=" + std::to_string(fresh.size()) + " data=" + Escape(fresh));
    c.recorded = true;
    c.recordedBytes = c.in.size();
}

void HttpConnections::Finish(Connection& c) {
    c.state = ConnState::Draining;
    c.dueMs = -1;
}

void HttpConnections::BeginAnswer(Connection& c) {
    c.answer = AnswerHttpRequest(*c.cam, c.in);
    const auto& faults = c.cam->cfg.faults;
    if (c.answer.closeAtOnce) {
        m_record.Line("http-close " + c.cam->Tag() + " from=" + c.peer);
        Finish(c);
        return;
    }
    if (c.answer.silent) {
        c.state = ConnState::Silent;
        c.dueMs = NowMs() + kSilentMaxMs;
        return;
    }
    m_record.Line("http-answer " + c.cam->Tag() + " from=" + c.peer +
                  " status=" + std::to_string(c.answer.status) + " len=" +
                  std::to_string(c.answer.bytes.size()) + " data=" + Escape(c.answer.bytes));
    c.pieceEnds.clear();
    c.gapMs = c.cam->cfg.pieceGapMs;
    if (faults.count("trickle")) {
        // One byte at a time, at the configured rate.
        for (std::size_t end = 1; end < c.answer.bytes.size(); ++end) c.pieceEnds.push_back(end);
        c.gapMs = 1000 / c.cam->cfg.trickleBps;
    } else if (faults.count("pieces")) {
        c.pieceEnds.push_back(c.answer.headerBytes);
        const std::size_t step = c.cam->cfg.pieceBytes > 0
                                     ? static_cast<std::size_t>(c.cam->cfg.pieceBytes)
                                     : c.answer.bytes.size();
        for (std::size_t end = c.answer.headerBytes + step; end < c.answer.bytes.size();
             end += step) {
            c.pieceEnds.push_back(end);
        }
    }
    c.pieceEnds.push_back(c.answer.bytes.size());
    c.piece = 0;
    c.sent = 0;
    c.restartAfter = c.answer.restart;
    c.state = ConnState::Sending;
    c.dueMs = NowMs() + c.cam->cfg.latencyMs + (faults.count("slow") ? c.cam->cfg.delayMs : 0);
    SendPieces(c);
}

void HttpConnections::SendPieces(Connection& c) {
    while (c.state == ConnState::Sending && c.dueMs <= NowMs()) {
        const std::size_t end = c.pieceEnds[c.piece];
        while (c.sent < end) {
            const ssize_t n =
                send(c.fd, c.answer.bytes.data() + c.sent, end - c.sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                Finish(c);
                return;
            }
            c.sent += static_cast<std::size_t>(n);
        }
        if (++c.piece >= c.pieceEnds.size()) {
            // Answer complete: the camera closes its side and waits for the client.
            shutdown(c.fd, SHUT_WR);
            c.state = ConnState::Draining;
            c.dueMs = NowMs() + kDrainMs;
            return;
        }
        c.dueMs = NowMs() + c.gapMs;
    }
}

void HttpConnections::OnReady(std::size_t i, short revents) {
    Connection& c = *m_conns[i];
    if (c.state == ConnState::Draining && c.dueMs < 0) return;
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            if (c.state == ConnState::Reading || c.state == ConnState::Silent) {
                RecordRequest(c);
                m_record.Line("http-eof " + c.cam->Tag() + " from=" + c.peer);
            }
            if (c.state == ConnState::Draining) RecordRequest(c);
            Finish(c);
            return;
        }
        if (n > 0) {
            if (c.in.size() < kMaxRequestBytes) {
                c.in.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n),
                                                       kMaxRequestBytes - c.in.size()));
            }
            if (c.state == ConnState::Reading) {
                if (Contains(c.in, "\r\n\r\n")) {
                    RecordRequest(c);
                    BeginAnswer(c);
                } else if (c.in.size() >= kMaxRequestBytes) {
                    RecordRequest(c);
                    Finish(c);
                }
            } else if (c.state == ConnState::Silent || c.state == ConnState::Draining ||
                       c.state == ConnState::Sending) {
                RecordRequest(c);
            }
        }
    }
    if ((revents & POLLOUT) && c.state == ConnState::Sending) SendPieces(c);
}

void HttpConnections::OnTimers() {
    const std::int64_t now = NowMs();
    for (auto& c : m_conns) {
        if (c->state == ConnState::Sending) {
            SendPieces(*c);
        } else if ((c->state == ConnState::Draining || c->state == ConnState::Silent) &&
                   c->dueMs >= 0 && c->dueMs <= now) {
            Finish(*c);
        }
    }
}

std::vector<Camera*> HttpConnections::CloseFinished() {
    std::vector<Camera*> restarts;
    for (std::size_t i = 0; i < m_conns.size();) {
        Connection& c = *m_conns[i];
        if (c.state == ConnState::Draining && c.dueMs < 0) {
            close(c.fd);
            if (c.restartAfter) restarts.push_back(c.cam);
            m_conns.erase(m_conns.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return restarts;
}
