/*
 * Gives a camera its place in the kernel's network setup: sockets through system calls, addresses
 * and routes through the ip command. Find must succeed before OpenUdpSocket, which joins the group
 * by the stored index. The address and routing calls change kernel state that outlives the call,
 * so RouteOwnSubnetOnly first clears what an earlier run left under the camera's number.
 */
#include "camera_sim/CameraInterface.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "camera_sim/SimText.h"

extern char** environ;

namespace {

constexpr std::uint16_t kPort = 80;
constexpr const char* kGroup = "239.0.255.255";

// Starts ip directly, with no shell, so the arguments need no quoting. It waits for the exit,
// which lets callers rely on one command being finished before the next. True means a normal exit
// with code 0.
bool RunIp(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ip"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ip", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // The stop signals are installed without SA_RESTART and can interrupt the wait; without the
    // retry the child would be left unreaped and its status unknown.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Ties a socket to the interface and binds it to port 80 of the given address.
bool BindToInterface(int fd, const std::string& ifname, const char* ip) {
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, ifname.c_str(),
                   static_cast<socklen_t>(ifname.size())) != 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kPort);
    return inet_pton(AF_INET, ip, &a.sin_addr) == 1 &&
           bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

}  // namespace

bool CameraInterface::Find() {
    m_ifindex = if_nametoindex(m_name.c_str());
    return m_ifindex != 0;
}

int CameraInterface::OpenTcpListener(const std::string& ip) const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Lets the bind succeed even if the address is not, or not yet, held by the host.
    setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &one, sizeof one);
    // The accepted connections inherit the device, so every answer leaves through the
    // camera's own interface with the camera's own MAC address.
    if (!BindToInterface(fd, m_name, ip.c_str()) || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int CameraInterface::OpenUdpSocket() const {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    // These two make the kernel hand over the destination address, the arrival interface and the
    // TTL with a received datagram.
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one);
    setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &one, sizeof one);
    // Without this the kernel refuses to send to a broadcast address, as a boxed camera's answer
    // does.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Bound to any address, because a socket bound to the camera's own would not receive multicast
    // or broadcast queries.
    if (!BindToInterface(fd, m_name, "0.0.0.0")) {
        close(fd);
        return -1;
    }
    ip_mreqn mreq{};
    inet_pton(AF_INET, kGroup, &mreq.imr_multiaddr);
    mreq.imr_ifindex = static_cast<int>(m_ifindex);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool CameraInterface::MoveTo(const std::string& ip, int prefix) const {
    // The old address goes first; if that fails, nothing is added.
    return DropAddresses() &&
           RunIp({"-4", "addr", "add", ip + "/" + std::to_string(prefix), "dev", m_name});
}

bool CameraInterface::DropAddresses() const {
    return RunIp({"-4", "addr", "flush", "dev", m_name});
}

bool CameraInterface::RouteOwnSubnetOnly(const std::string& ip, int prefix,
                                         const std::string& gatewayText) const {
    // The rule's priority is the table's number.
    const std::string table = std::to_string(1000 + m_index);
    const std::string& priority = table;
    // The results of both clean-up commands are ignored, since on the first call there may be
    // nothing to remove.
    RunIp({"-4", "rule", "del", "priority", priority});
    RunIp({"-4", "route", "flush", "table", table});
    const std::uint32_t address = HostAddress(ip);
    const std::uint32_t mask = MaskOfPrefix(prefix);
    const std::uint32_t net = address & mask;
    std::uint32_t gateway = HostAddress(gatewayText);
    if (gateway == 0 || (gateway & mask) != net) gateway = net + 1 == address ? net + 2 : net + 1;
    const std::string subnet = AddressString(net) + "/" + std::to_string(prefix);
    // Camera 3 uses table and priority 1003. "onlink" makes the kernel take the gateway as
    // directly reachable without checking it against the routes.
    return RunIp({"-4", "rule", "add", "from", ip, "oif", m_name, "lookup", table, "priority",
                  priority}) &&
           RunIp({"-4", "route", "add", subnet, "dev", m_name, "src", ip, "table", table}) &&
           RunIp({"-4", "route", "add", "default", "via", AddressString(gateway), "dev", m_name,
                  "onlink", "table", table});
}
