// Winsock 2 first: it declares SOCKET and INVALID_SOCKET as the shared header expects.
#include "platform/Sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/common/TcpExchange.h"
#include "platform/common/WinsockErrors.h"
#include "platform/windows/Winsock.h"

namespace {

// The C library's numbers, for the few callers that hold one; Winsock's own calls report
// their codes through WSAGetLastError, already in this numbering.
constexpr ErrnoMapping kErrnoTable[] = {
    {EINTR, 10004},        {EBADF, 10038},        {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},       {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036},
    {EALREADY, 10037},     {ENOTSOCK, 10038},     {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},     {ENETUNREACH, 10051},  {ECONNABORTED, 10053}, {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {EISCONN, 10056},      {ENOTCONN, 10057},     {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
};

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

bool SetBlocking(SOCKET s, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

// True when the socket has a datagram waiting.
bool Readable(SOCKET s) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval none{};
    return ::select(0, &readable, nullptr, nullptr, &none) == 1;
}

}  // namespace

void EnsureWinsockStarted() {
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        // The process keeps the library to its end; Windows releases it with the process.
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

int WinsockErrorFromErrno(int err) {
    return WinsockErrorFromTable(kErrnoTable, err);
}

SOCKET UdpSocket() {
    EnsureWinsockStarted();
    return ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
}

bool SetNonBlocking(SOCKET s) {
    return SetBlocking(s, false);
}

bool SetBroadcast(SOCKET s) {
    const BOOL on = TRUE;
    return ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                        sizeof on) == 0;
}

bool SetMulticastTtl(SOCKET s, int ttl) {
    const DWORD value = static_cast<DWORD>(ttl);
    return ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&value),
                        sizeof value) == 0;
}

int BindIpv4(SOCKET s, std::uint32_t address, std::uint16_t port) {
    const sockaddr_in sa = MakeAddress(address, port);
    return ::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0
                                                                             : ::WSAGetLastError();
}

bool JoinGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = group;
    m.imr_interface.s_addr = interfaceAddress;
    return ::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m),
                        sizeof m) == 0;
}

bool LeaveGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = group;
    m.imr_interface.s_addr = interfaceAddress;
    return ::setsockopt(s, IPPROTO_IP, IP_DROP_MEMBERSHIP, reinterpret_cast<const char*>(&m),
                        sizeof m) == 0;
}

long SendTo(SOCKET s, const void* data, std::size_t size, std::uint32_t address,
            std::uint16_t port) {
    const sockaddr_in sa = MakeAddress(address, port);
    return ::sendto(s, static_cast<const char*>(data), static_cast<int>(size), 0,
                    reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

long RecvFrom(SOCKET s, void* buffer, std::size_t size, std::uint32_t* from) {
    // Never waits, also on a socket left blocking.
    if (!Readable(s)) return -1;
    sockaddr_in sa{};
    int len = sizeof sa;
    const long n = ::recvfrom(s, static_cast<char*>(buffer), static_cast<int>(size), 0,
                              reinterpret_cast<sockaddr*>(&sa), &len);
    if (n >= 0 && from != nullptr) *from = sa.sin_family == AF_INET ? sa.sin_addr.s_addr : 0;
    return n;
}

void CloseSocket(SOCKET s) {
    if (s != INVALID_SOCKET) ::closesocket(s);
}

// Winsock waits on sockets only: the waker is a datagram socket on the loopback address that
// sends itself a byte when raised, readable until lowered.
SocketWaker::SocketWaker() {
    EnsureWinsockStarted();
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return;
    sockaddr_in self = MakeAddress(htonl(INADDR_LOOPBACK), 0);
    int len = sizeof self;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&self), &len) != 0 ||
        ::connect(s, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
        !SetBlocking(s, false)) {
        ::closesocket(s);
        return;
    }
    m_fd = s;
}

SocketWaker::~SocketWaker() {
    if (m_fd != INVALID_SOCKET) ::closesocket(m_fd);
}

void SocketWaker::Raise() {
    // The flag first: a wait that checks it after this sees the waker raised even if the byte
    // could not be sent.
    m_raised.store(true);
    if (m_fd == INVALID_SOCKET) return;
    const char one = 1;
    ::send(m_fd, &one, 1, 0);
}

void SocketWaker::Lower() {
    m_raised.store(false);
    if (m_fd == INVALID_SOCKET) return;
    char scratch[16];
    while (::recv(m_fd, scratch, sizeof scratch, 0) > 0) {
    }
}

SOCKET TcpSocket() {
    EnsureWinsockStarted();
    return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}

InterfaceBinding TcpBindToInterface(SOCKET s, std::uint32_t ifIndex) {
    if (ifIndex == 0) return InterfaceBinding::Gone;
    // The interface index in network byte order, as the option takes it for IPv4. A refusal
    // does not tell a missing interface from a missing option: the camera's reach has looked
    // for its interface already.
    const DWORD index = htonl(ifIndex);
    return ::setsockopt(s, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index),
                        sizeof index) == 0
               ? InterfaceBinding::Bound
               : InterfaceBinding::Unsupported;
}

// The exchange runs on a non-blocking socket from the connect on; every send and receive
// waits for its socket within the bounds it is given.
int TcpConnect(SOCKET s, std::uint32_t address, std::uint16_t port, const TcpWait& wait) {
    if (tcp_exchange::AnyRaised(wait)) return kWsaInterrupted;
    if (!SetBlocking(s, false)) return ::WSAGetLastError();
    const sockaddr_in sa = MakeAddress(address, port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return 0;
    const int started = ::WSAGetLastError();
    if (started != WSAEWOULDBLOCK) return started;
    return tcp_exchange::AwaitConnect(s, wait);
}

long TcpSend(SOCKET s, const void* data, std::size_t size) {
    return TcpSend(s, data, size, TcpWait{});
}

// The bounded exchange's calls on this system: select over sockets (the wakers are sockets
// too), errors already in Winsock's numbers.
namespace tcp_exchange {

// A connect that failed shows in the exception set, and counts as ready: its error is read
// with SO_ERROR.
Polled PollSocket(SOCKET s, WaitFor what, const TcpWait& wait, const WaitEnd& end) {
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (what == WaitFor::Read) {
        FD_SET(s, &readable);
    } else {
        FD_SET(s, &writable);
        FD_SET(s, &failed);
    }
    for (const SocketWaker* waker : wait.wakers) {
        if (waker != nullptr && waker->Descriptor() != INVALID_SOCKET)
            FD_SET(waker->Descriptor(), &readable);
    }
    timeval limit{};
    if (end.Bounded()) {
        const int left = end.LeftMs();
        limit.tv_sec = left / 1000;
        limit.tv_usec = (left % 1000) * 1000;
    }
    const int r = ::select(0, &readable, &writable, &failed, end.Bounded() ? &limit : nullptr);
    if (r == SOCKET_ERROR) return Polled::Failed;
    if (FD_ISSET(s, &readable) || FD_ISSET(s, &writable) || FD_ISSET(s, &failed))
        return Polled::Ready;
    // A waker's leftover byte wakes select again and again; the wait still ends at its end.
    return r == 0 || (end.Bounded() && end.LeftMs() == 0) ? Polled::Quiet : Polled::Other;
}

int LastSocketError() {
    return ::WSAGetLastError();
}

int PendingConnectError(SOCKET s) {
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        err = ::WSAGetLastError();
    return err;
}

long SendSome(SOCKET s, const char* data, std::size_t size) {
    return ::send(s, data, static_cast<int>(size), 0);
}

long ReceiveSome(SOCKET s, void* buffer, std::size_t size) {
    return ::recv(s, static_cast<char*>(buffer), static_cast<int>(size), 0);
}

bool WouldBlock() {
    return ::WSAGetLastError() == WSAEWOULDBLOCK;
}

}  // namespace tcp_exchange
