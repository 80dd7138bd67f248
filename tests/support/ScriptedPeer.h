#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A camera's web server on 127.0.0.1 that answers from a script: for each connection it reads
// the request up to its empty line, sends the scripted pieces (each after its delay), then
// either closes its side, resets the connection or stays silent, and records every byte the client
// sent until the client closes.
class ScriptedPeer {
  public:
    struct Piece {
        std::string bytes;
        int delayMs = 0;
    };
    struct Reply {
        std::vector<Piece> pieces;
        bool silent = false;  // keep the connection open without a byte more
        bool reset = false;   // end the connection with a reset instead of a close
    };
    using Responder = std::function<Reply(const std::string& request)>;

    explicit ScriptedPeer(Responder responder) : m_responder(std::move(responder)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(m_listen, 8);
        socklen_t len = sizeof sa;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
        m_port = ntohs(sa.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    // Answers every connection with the same reply.
    explicit ScriptedPeer(Reply reply)
        : ScriptedPeer([reply](const std::string&) { return reply; }) {}

    // Answers the connections in order; connections beyond the list are closed at once.
    explicit ScriptedPeer(std::vector<Reply> replies)
        : ScriptedPeer([replies, next = std::make_shared<std::size_t>(0)](const std::string&) {
              return *next < replies.size() ? replies[(*next)++] : Reply{};
          }) {}

    ~ScriptedPeer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    std::uint16_t Port() const { return m_port; }

    // The requests received so far, one per connection, once every connection taken has ended.
    std::vector<std::string> Requests() {
        std::unique_lock lock(m_mutex);
        m_idle.wait_for(lock, std::chrono::seconds(10), [this] { return !m_busy; });
        return m_requests;
    }

  private:
    static bool WaitReadable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void Run() {
        while (!m_stop) {
            if (!WaitReadable(m_listen, 50)) continue;
            const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            {
                std::lock_guard lock(m_mutex);
                m_busy = true;
                m_requests.emplace_back();
            }
            Serve(c);
            ::close(c);
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idle.notify_all();
        }
    }

    // Appends what the client sent; false when it closed (or the peer is stopping).
    bool ReadSome(int c, int waitMs) {
        if (!WaitReadable(c, waitMs)) return !m_stop;
        char buffer[4096];
        const long n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        std::lock_guard lock(m_mutex);
        m_requests.back().append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    std::string Current() {
        std::lock_guard lock(m_mutex);
        return m_requests.back();
    }

    void Serve(int c) {
        while (!m_stop && Current().find("\r\n\r\n") == std::string::npos) {
            if (!ReadSome(c, 50)) return;
        }
        const Reply reply = m_responder(Current());
        for (const Piece& piece : reply.pieces) {
            if (piece.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(piece.delayMs));
            // A client that has gone ends the answer; so does the end of the test.
            if (m_stop || ::send(c, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0)
                return;
        }
        if (reply.reset) {
            // No lingering: the close that follows sends a reset.
            const linger abort{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
        if (!reply.silent) ::shutdown(c, SHUT_WR);
        // Whatever else the client sends (the page request's last empty line) is recorded
        // until it closes.
        while (!m_stop && ReadSome(c, 50)) {
        }
    }

    Responder m_responder;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_busy = false;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A loopback port that refuses connections: bound, never listening, held for the test.
class RefusingPort {
  public:
    RefusingPort() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&sa), &len);
        m_port = ntohs(sa.sin_port);
    }
    ~RefusingPort() { ::close(m_socket); }
    std::uint16_t Port() const { return m_port; }

  private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};
