#include "platform/ArpSocket.h"

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

class PacketArpSocket final : public ArpSocket {
  public:
    PacketArpSocket(int fd, int ifIndex, MacAddress mac)
        : m_fd(fd), m_ifIndex(ifIndex), m_mac(mac) {}
    ~PacketArpSocket() override { close(m_fd); }
    PacketArpSocket(const PacketArpSocket&) = delete;
    PacketArpSocket& operator=(const PacketArpSocket&) = delete;

    MacAddress InterfaceMac() const override { return m_mac; }

    bool Send(std::span<const std::uint8_t> frame) override {
        if (frame.size() < ETH_HLEN) return false;
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(ETH_P_ARP);
        to.sll_ifindex = m_ifIndex;
        to.sll_halen = ETH_ALEN;
        std::copy_n(frame.begin(), ETH_ALEN, to.sll_addr);
        const ssize_t sent = sendto(m_fd, frame.data(), frame.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return sent == static_cast<ssize_t>(frame.size());
    }

    int Receive(std::span<std::uint8_t> buffer, int timeoutMs) override {
        using Steady = std::chrono::steady_clock;
        const auto deadline = Steady::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
            pollfd fd{m_fd, POLLIN, 0};
            const int ready = poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return -1;
            if (ready == 0) return 0;
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0) return -1;
            // The socket also sees the frames this machine sends, its own probes among them.
            if (from.sll_pkttype == PACKET_OUTGOING) continue;
            return static_cast<int>(
                std::min<std::size_t>(static_cast<std::size_t>(n), buffer.size()));
        }
    }

  private:
    int m_fd;
    int m_ifIndex;
    MacAddress m_mac;
};

class PacketArpNetwork final : public ArpNetwork {
  public:
    std::unique_ptr<ArpSocket> Open(std::uint32_t ifIndex) override {
        char name[IF_NAMESIZE] = {};
        if (ifIndex == 0 || if_indextoname(ifIndex, name) == nullptr) return nullptr;
        const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ARP));
        if (fd < 0) return nullptr;

        ifreq request{};
        std::memcpy(request.ifr_name, name, sizeof name);
        if (ioctl(fd, SIOCGIFHWADDR, &request) != 0 ||
            request.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
            close(fd);
            return nullptr;
        }
        MacAddress mac{};
        std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());

        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ARP);
        at.sll_ifindex = static_cast<int>(ifIndex);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
            close(fd);
            return nullptr;
        }
        // Frames of every interface may have queued between socket() and bind(); only this
        // interface's own frames may speak about the address.
        std::uint8_t scratch[64];
        while (recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) >= 0) {
        }
        return std::make_unique<PacketArpSocket>(fd, static_cast<int>(ifIndex), mac);
    }
};

}  // namespace

ArpNetwork& SystemArpNetwork() {
    static PacketArpNetwork network;
    return network;
}
