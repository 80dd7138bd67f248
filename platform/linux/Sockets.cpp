#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/common/TcpExchange.h"
#include "platform/common/WinsockErrors.h"

namespace {

// The Winsock names the connection error box shows come from these numbers.
constexpr ErrnoMapping kErrnoTable[] = {
    {EINTR, 10004},           {EBADF, 10038},           {EACCES, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},
    {EWOULDBLOCK, 10035},     {EAGAIN, 10035},          {EINPROGRESS, 10036},
    {EALREADY, 10037},        {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},        {ENETUNREACH, 10051},
    {ENETRESET, 10052},       {ECONNABORTED, 10053},    {ECONNRESET, 10054},
    {ENOBUFS, 10055},         {EISCONN, 10056},         {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061},    {ELOOP, 10062},           {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},
};

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

}  // namespace

int WinsockErrorFromErrno(int err) {
    return WinsockErrorFromTable(kErrnoTable, err);
}

SOCKET UdpSocket() {
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

bool SetNonBlocking(SOCKET s) {
    const int flags = ::fcntl(s, F_GETFL, 0);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool SetBroadcast(SOCKET s) {
    const int on = 1;
    return ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool SetMulticastTtl(SOCKET s, int ttl) {
    return ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0;
}

int BindIpv4(SOCKET s, std::uint32_t address, std::uint16_t port) {
    const sockaddr_in sa = MakeAddress(address, port);
    return ::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0
               ? 0
               : WinsockErrorFromErrno(errno);
}

bool JoinGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = group;
    m.imr_interface.s_addr = interfaceAddress;
    return ::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
}

bool LeaveGroup(SOCKET s, std::uint32_t group, std::uint32_t interfaceAddress) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = group;
    m.imr_interface.s_addr = interfaceAddress;
    return ::setsockopt(s, IPPROTO_IP, IP_DROP_MEMBERSHIP, &m, sizeof m) == 0;
}

long SendTo(SOCKET s, const void* data, std::size_t size, std::uint32_t address,
            std::uint16_t port) {
    const sockaddr_in sa = MakeAddress(address, port);
    return ::sendto(s, data, size, MSG_NOSIGNAL | MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

long RecvFrom(SOCKET s, void* buffer, std::size_t size, std::uint32_t* from) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const long n =
        ::recvfrom(s, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n >= 0 && from != nullptr) *from = sa.sin_family == AF_INET ? sa.sin_addr.s_addr : 0;
    return n;
}

void CloseSocket(SOCKET s) {
    if (s != INVALID_SOCKET) ::close(s);
}

SocketWaker::SocketWaker() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SocketWaker::~SocketWaker() {
    if (m_fd >= 0) ::close(m_fd);
}

void SocketWaker::Raise() {
    // The flag first: a wait that checks it after this sees the waker raised even if the
    // descriptor could not be written.
    m_raised.store(true);
    if (m_fd < 0) return;
    const std::uint64_t one = 1;
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void SocketWaker::Lower() {
    m_raised.store(false);
    if (m_fd < 0) return;
    std::uint64_t count = 0;
    while (::read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

SOCKET TcpSocket() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

InterfaceBinding TcpBindToInterface(SOCKET s, std::uint32_t ifIndex) {
    if (ifIndex == 0) return InterfaceBinding::Gone;
    // By the name: binding by the index alone takes an index that names no device without a
    // word.
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(ifIndex, name) == nullptr) return InterfaceBinding::Gone;
    if (::setsockopt(s, SOL_SOCKET, SO_BINDTODEVICE, name,
                     static_cast<socklen_t>(std::strlen(name) + 1)) == 0)
        return InterfaceBinding::Bound;
    return errno == ENODEV ? InterfaceBinding::Gone : InterfaceBinding::Unsupported;
}

int TcpConnect(SOCKET s, std::uint32_t address, std::uint16_t port, const TcpWait& wait) {
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0) return WinsockErrorFromErrno(errno);
    if (tcp_exchange::AnyRaised(wait)) return kWsaInterrupted;
    if (::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return WinsockErrorFromErrno(errno);

    const sockaddr_in sa = MakeAddress(address, port);
    int result = 0;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        result = errno != EINPROGRESS ? WinsockErrorFromErrno(errno)
                                      : tcp_exchange::AwaitConnect(s, wait);
    // The rest of the exchange runs on a blocking socket.
    ::fcntl(s, F_SETFL, flags);
    return result;
}

long TcpSend(SOCKET s, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        const long n = ::send(s, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<long>(sent);
}

// The bounded exchange's calls on this system: poll over descriptors, errno in Winsock's numbers.
namespace tcp_exchange {

Polled PollSocket(SOCKET s, WaitFor what, const TcpWait& wait, const WaitEnd& end) {
    pollfd p[3] = {{s, static_cast<short>(what == WaitFor::Read ? POLLIN : POLLOUT), 0}};
    nfds_t count = 1;
    for (const SocketWaker* waker : wait.wakers) {
        if (waker != nullptr && waker->Descriptor() >= 0)
            p[count++] = pollfd{waker->Descriptor(), POLLIN, 0};
    }
    const int r = ::poll(p, count, end.LeftMs());
    if (r < 0) return errno == EINTR ? Polled::Interrupted : Polled::Failed;
    if (p[0].revents != 0) return Polled::Ready;
    return r == 0 ? Polled::Quiet : Polled::Other;
}

int LastSocketError() {
    return WinsockErrorFromErrno(errno);
}

int PendingConnectError(SOCKET s) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    return WinsockErrorFromErrno(err);
}

long SendSome(SOCKET s, const char* data, std::size_t size) {
    return ::send(s, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

long ReceiveSome(SOCKET s, void* buffer, std::size_t size) {
    return ::recv(s, buffer, size, MSG_DONTWAIT);
}

bool WouldBlock() {
    return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
}

}  // namespace tcp_exchange
