#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "model/AddressText.h"

// IPv4 sockets. Addresses are 32-bit values in network byte order, ports in host order.
// A socket is the system's own handle: a descriptor here, a Winsock handle on Windows (declared
// as Winsock declares it, so that the adapter's own include of Winsock agrees).
#if defined(_WIN32)
using SOCKET = std::uintptr_t;
#ifndef INVALID_SOCKET
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
#endif
#else
using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
#endif
inline constexpr std::uint32_t INADDR_NONE_VALUE = 0xFFFFFFFFu;

// Winsock numbering of socket errors, so that messages read the same on every platform.
int WinsockErrorFromErrno(int err);

// Between the host order the core computes in and the network order of these calls (the two
// are each other's inverse).
inline std::uint32_t NetworkOrder(std::uint32_t host) {
    const unsigned char b[4] = {
        static_cast<unsigned char>(host >> 24), static_cast<unsigned char>(host >> 16),
        static_cast<unsigned char>(host >> 8), static_cast<unsigned char>(host)};
    std::uint32_t network = 0;
    std::memcpy(&network, b, sizeof network);
    return network;
}
inline std::uint32_t HostOrder(std::uint32_t network) {
    unsigned char b[4];
    std::memcpy(b, &network, sizeof b);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

// "192.168.0.10" -> address; INADDR_NONE_VALUE when the text is no dotted address.
inline std::uint32_t InetAddr(const char* text) {
    if (text == nullptr) return INADDR_NONE_VALUE;
    const std::optional<std::uint32_t> address = ParseIpv4(text);
    return address ? NetworkOrder(*address) : INADDR_NONE_VALUE;
}
inline std::string InetNtoa(std::uint32_t address) {
    return Ipv4Text(HostOrder(address));
}

// UDP side; every call returns false or -1 on failure and never blocks.
SOCKET UdpSocket();
bool SetNonBlocking(SOCKET s);
bool SetBroadcast(SOCKET s);
bool SetMulticastTtl(SOCKET s, int ttl);
// 0 when bound, otherwise the Winsock code of the reason (10048: the address and port are held).
int BindIpv4(SOCKET s, std::uint32_t address, std::uint16_t port);
bool JoinGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress);
bool LeaveGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress);
long SendTo(SOCKET s, const void* data, std::size_t size, std::uint32_t address,
            std::uint16_t port);
// At most one waiting datagram; -1 at once when nothing waits. from gets the sender.
long RecvFrom(SOCKET s, void* buffer, std::size_t size, std::uint32_t* from);
void CloseSocket(SOCKET s);

// Raised from any thread, a waker ends at once every socket wait that watches it, the one in
// progress and every later one, until it is lowered again.
class SocketWaker {
  public:
    SocketWaker();
    ~SocketWaker();
    SocketWaker(const SocketWaker&) = delete;
    SocketWaker& operator=(const SocketWaker&) = delete;

    void Raise();
    void Lower();
    bool IsRaised() const { return m_raised.load(); }
    // What a wait polls; readable while the waker is raised.
    SOCKET Descriptor() const { return m_fd; }

  private:
    SOCKET m_fd = INVALID_SOCKET;
    std::atomic<bool> m_raised{false};
};

// The bounds of one wait of a TCP exchange: at most waitMs (< 0: no bound of its own), never
// past the deadline (on SystemClock().MonotonicMs()), and no wait at all while a watched waker
// is raised.
struct TcpWait {
    static constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();
    int waitMs = -1;
    std::int64_t deadlineMs = kNoDeadline;
    const SocketWaker* wakers[2] = {nullptr, nullptr};
};

// The Winsock code of a connect that a raised waker ended.
inline constexpr int kWsaInterrupted = 10004;

// TCP client side, blocking with bounds.
SOCKET TcpSocket();
// Before the connect: the socket's traffic goes through interface ifIndex alone, whatever the
// routes say, so that a connect fails rather than leave by another interface (an uplink that
// holds the same subnet, or the routes left once the interface is unplugged).
enum class InterfaceBinding {
    Bound,
    Gone,         // no interface has that index (any more); interface 0 is none either
    Unsupported,  // the system does not bind sockets to interfaces here
};
InterfaceBinding TcpBindToInterface(SOCKET s, std::uint32_t ifIndex);
// 0 when connected, otherwise the Winsock error code: 10060 when the wait or the deadline
// passes, kWsaInterrupted when a waker ends it.
int TcpConnect(SOCKET s, std::uint32_t address, std::uint16_t port, const TcpWait& wait);
int TcpConnect(SOCKET s, std::uint32_t address, std::uint16_t port, int timeoutMs);
// All bytes sent, or -1 (failure, the wait or the deadline passed, a waker raised).
long TcpSend(SOCKET s, const void* data, std::size_t size, const TcpWait& wait);
long TcpSend(SOCKET s, const void* data, std::size_t size);
// > 0 bytes received; 0 when the peer closed, nothing came within the wait, the deadline passed
// or a waker was raised; -1 on failure.
long TcpRecv(SOCKET s, void* buffer, std::size_t size, const TcpWait& wait);
long TcpRecv(SOCKET s, void* buffer, std::size_t size, int timeoutMs);
