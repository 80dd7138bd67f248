// lan-noise: background traffic on a test LAN segment, for the search benchmarks.
//
// Runs inside the cameras' namespace of a test LAN (tools/testlan.sh) and sends, at a fixed
// packet rate for a bounded time and count, a rotating mix of eight kinds of packets towards
// one address of that LAN (normally the PC, 10.77.0.1):
//   udp-small   UDP, 18 bytes of payload, to a changing port other than 80
//   udp-key     UDP, 200 bytes holding "system.id=" but no complete reply, other port
//   udp-large   UDP, 1400 bytes, other port
//   proto-253   raw IPv4 with the experimental protocol number 253
//   icmp        ICMP echo request (the PC answers with an echo reply)
//   tcp-syn     TCP SYN to a closed port (the PC answers with a reset)
//   ether       an Ethernet frame of the local experimental EtherType 0x88b5 (needs --ifname)
//   ether-udp   an IPv4/UDP frame to the destination address but to a MAC address that is not
//               the PC's: captured in promiscuous mode, dropped by the PC's stack (needs --ifname)
// None of them is a discovery reply, so none may ever become a camera row.
//
// Usage: lan-noise --dst A.B.C.D [--rate PPS] [--seconds S] [--count MAX] [--ifname IF]
//   --rate     packets per second, 1 to 1000000 (default 1000)
//   --seconds  how long to send, 0.1 to 600 (default 10)
//   --count    at most this many packets (default rate x seconds)
//   --ifname   interface for the two Ethernet kinds (default lan1; left out when missing)
// The destination must lie in a subnet of one of this namespace's own non-loopback interfaces;
// IP sockets use SO_DONTROUTE and TTL 1, so nothing leaves the segment. SIGTERM or SIGINT end
// the run early. At the end one line goes to stdout:
//   lan-noise: sent=N udp=N other=N errors=N seconds=S rate=PPS

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

struct Options {
    std::string dst;
    double rate = 1000;
    double seconds = 10;
    long long count = -1;
    std::string ifname = "lan1";
};

bool ParseNumber(const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        double v = 0;
        if (arg == "--dst") {
            o->dst = value;
        } else if (arg == "--rate") {
            if (!ParseNumber(value, 1, 1e6, &o->rate)) return false;
        } else if (arg == "--seconds") {
            if (!ParseNumber(value, 0.1, 600, &o->seconds)) return false;
        } else if (arg == "--count") {
            if (!ParseNumber(value, 1, 1e9, &v)) return false;
            o->count = static_cast<long long>(v);
        } else if (arg == "--ifname") {
            o->ifname = value;
            if (o->ifname.empty() || o->ifname.size() >= IFNAMSIZ) return false;
        } else {
            return false;
        }
    }
    return !o->dst.empty();
}

// The source address this namespace uses towards dst, when dst lies in the subnet of one of its
// own non-loopback interfaces; 0 otherwise.
std::uint32_t LocalSourceFor(std::uint32_t dst) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    std::uint32_t source = 0;
    for (ifaddrs* a = list; a != nullptr && source == 0; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_netmask == nullptr) continue;
        if (a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const std::uint32_t ip = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        const std::uint32_t mask = reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
        if (mask != 0 && (ip & mask) == (dst & mask) && ip != dst) source = ip;
    }
    freeifaddrs(list);
    return source;
}

std::uint16_t Checksum(const std::uint8_t* data, std::size_t length, std::uint32_t sum = 0) {
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += (data[i] << 8) | data[i + 1];
    if (length & 1) sum += data[length - 1] << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// A port other than 80 that changes from packet to packet.
std::uint16_t NoisePort(long long n) {
    const auto port = static_cast<std::uint16_t>(1024 + (n * 7919) % 60000);
    return port == 80 ? 81 : port;
}

int OpenIpSocket(int type, int protocol) {
    const int fd = socket(AF_INET, type, protocol);
    if (fd < 0) return -1;
    const int one = 1, ttl = 1;
    setsockopt(fd, SOL_SOCKET, SO_DONTROUTE, &one, sizeof one);
    setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    return fd;
}

class Sender {
  public:
    bool Open(const Options& o, std::string* error) {
        if (inet_pton(AF_INET, o.dst.c_str(), &m_dst.sin_addr) != 1) {
            *error = "not an IPv4 address: " + o.dst;
            return false;
        }
        m_dst.sin_family = AF_INET;
        m_source = LocalSourceFor(m_dst.sin_addr.s_addr);
        if (m_source == 0) {
            *error = o.dst + " is not in a subnet of this namespace's interfaces";
            return false;
        }
        m_udp = OpenIpSocket(SOCK_DGRAM, 0);
        m_proto253 = OpenIpSocket(SOCK_RAW, 253);
        m_icmp = OpenIpSocket(SOCK_RAW, IPPROTO_ICMP);
        m_tcp = OpenIpSocket(SOCK_RAW, IPPROTO_TCP);
        if (m_udp < 0 || m_proto253 < 0 || m_icmp < 0 || m_tcp < 0) {
            *error = std::string("socket: ") + std::strerror(errno) + " (needs root)";
            return false;
        }
        const unsigned index = if_nametoindex(o.ifname.c_str());
        if (index != 0) {
            m_packet = socket(AF_PACKET, SOCK_RAW, 0);
            m_link.sll_family = AF_PACKET;
            m_link.sll_ifindex = static_cast<int>(index);
            m_link.sll_halen = 6;
        } else {
            std::fprintf(stderr, "lan-noise: no interface %s, Ethernet kinds left out\n",
                         o.ifname.c_str());
        }
        for (std::size_t i = 0; i < m_payload.size(); ++i)
            m_payload[i] = static_cast<std::uint8_t>('a' + i % 26);
        // A key without a complete reply behind it: the parser has to look and let it go.
        std::memcpy(m_payload.data() + 40, "system.id=NOISE(x/24)", 21);
        return true;
    }

    ~Sender() {
        for (int fd : {m_udp, m_proto253, m_icmp, m_tcp, m_packet})
            if (fd >= 0) close(fd);
    }

    // Sends packet number n of the rotation; true when the kernel took it.
    bool Send(long long n, bool* udp) {
        *udp = false;
        sockaddr_in to = m_dst;
        switch (n % 8) {
            case 0:
            case 1:
            case 2: {
                static constexpr std::size_t kSizes[] = {18, 200, 1400};
                const std::size_t size = kSizes[n % 8];
                const std::uint8_t* data = size == 200 ? m_payload.data() : m_payload.data() + 100;
                to.sin_port = htons(NoisePort(n));
                *udp = true;
                return SendTo(m_udp, data, size, to);
            }
            case 3:
                return SendTo(m_proto253, m_payload.data() + 100, 100, to);
            case 4: {
                std::uint8_t icmp[64] = {8, 0};
                Put16(icmp + 4, 0x4e54);
                Put16(icmp + 6, static_cast<std::uint16_t>(n));
                std::memcpy(icmp + 8, m_payload.data() + 100, sizeof icmp - 8);
                Put16(icmp + 2, Checksum(icmp, sizeof icmp));
                return SendTo(m_icmp, icmp, sizeof icmp, to);
            }
            case 5:
                return SendSyn(n, to);
            case 6:
                return SendEther(n, false);
            default:
                if (!SendEther(n, true)) return false;
                *udp = true;
                return true;
        }
    }

  private:
    static bool SendTo(int fd, const std::uint8_t* data, std::size_t size, const sockaddr_in& to) {
        return sendto(fd, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(size);
    }

    bool SendSyn(long long n, const sockaddr_in& to) {
        std::uint8_t tcp[20] = {};
        Put16(tcp, static_cast<std::uint16_t>(40000 + n % 20000));
        Put16(tcp + 2, 9);  // discard: nothing listens on it
        tcp[4] = static_cast<std::uint8_t>(n >> 24);
        tcp[7] = static_cast<std::uint8_t>(n);
        tcp[12] = 5 << 4;
        tcp[13] = 0x02;  // SYN
        Put16(tcp + 14, 1024);
        // Pseudo header: source, destination, protocol, TCP length.
        std::uint8_t pseudo[12] = {};
        std::memcpy(pseudo, &m_source, 4);
        std::memcpy(pseudo + 4, &to.sin_addr.s_addr, 4);
        pseudo[9] = IPPROTO_TCP;
        Put16(pseudo + 10, sizeof tcp);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < sizeof pseudo; i += 2) sum += (pseudo[i] << 8) | pseudo[i + 1];
        Put16(tcp + 16, Checksum(tcp, sizeof tcp, sum));
        return SendTo(m_tcp, tcp, sizeof tcp, to);
    }

    bool SendEther(long long n, bool ipv4Udp) {
        if (m_packet < 0) return false;
        // Locally administered unicast addresses that belong to no interface of the LAN.
        static constexpr std::uint8_t kDstMac[6] = {0x02, 0x4e, 0x54, 0x00, 0xff, 0xfe};
        static constexpr std::uint8_t kSrcMac[6] = {0x02, 0x4e, 0x54, 0x00, 0xff, 0xfd};
        std::uint8_t frame[14 + 20 + 8 + 1000] = {};
        std::memcpy(frame, kDstMac, 6);
        std::memcpy(frame + 6, kSrcMac, 6);
        std::size_t size = 64;
        if (!ipv4Udp) {
            Put16(frame + 12, 0x88b5);
            std::memcpy(frame + 14, m_payload.data() + 100, size - 14);
        } else {
            size = sizeof frame;
            Put16(frame + 12, 0x0800);
            std::uint8_t* ip = frame + 14;
            ip[0] = 0x45;
            Put16(ip + 2, static_cast<std::uint16_t>(size - 14));
            Put16(ip + 4, static_cast<std::uint16_t>(n));
            ip[8] = 1;
            ip[9] = IPPROTO_UDP;
            std::memcpy(ip + 12, &m_source, 4);
            std::memcpy(ip + 16, &m_dst.sin_addr.s_addr, 4);
            Put16(ip + 10, Checksum(ip, 20));
            std::uint8_t* udp = ip + 20;
            Put16(udp, NoisePort(n + 1));
            Put16(udp + 2, NoisePort(n));
            Put16(udp + 4, static_cast<std::uint16_t>(size - 14 - 20));
            std::memcpy(udp + 8, m_payload.data(), size - 14 - 28);  // holds the lone key
        }
        sockaddr_ll link = m_link;
        std::memcpy(link.sll_addr, kDstMac, 6);
        return sendto(m_packet, frame, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&link),
                      sizeof link) == static_cast<ssize_t>(size);
    }

    sockaddr_in m_dst{};
    std::uint32_t m_source = 0;
    int m_udp = -1, m_proto253 = -1, m_icmp = -1, m_tcp = -1, m_packet = -1;
    sockaddr_ll m_link{};
    std::array<std::uint8_t, 1600> m_payload{};
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: lan-noise --dst A.B.C.D [--rate PPS] [--seconds S] [--count MAX] "
                     "[--ifname IF]\n");
        return 2;
    }
    const long long limit = std::min<long long>(
        o.count > 0 ? o.count : std::llround(o.rate * o.seconds), std::llround(o.rate * o.seconds));

    Sender sender;
    std::string error;
    if (!sender.Open(o, &error)) {
        std::fprintf(stderr, "lan-noise: %s\n", error.c_str());
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long long attempted = 0, sent = 0, udp = 0, errors = 0;
    double elapsed = 0;
    while (!g_stop && attempted < limit) {
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= o.seconds) break;
        // Catch up to the schedule, at most one millisecond's worth of a burst behind it.
        long long due = std::min<long long>(static_cast<long long>(elapsed * o.rate) + 1, limit);
        if (due - attempted > 1000) attempted = due - 1000;
        for (; attempted < due && !g_stop; ++attempted) {
            bool isUdp = false;
            if (sender.Send(attempted, &isUdp)) {
                ++sent;
                if (isUdp) ++udp;
            } else {
                ++errors;
            }
        }
        const timespec pause{0, 200000};  // 0.2 ms
        nanosleep(&pause, nullptr);
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("lan-noise: sent=%lld udp=%lld other=%lld errors=%lld seconds=%.3f rate=%.0f\n",
                sent, udp, sent - udp, errors, elapsed,
                elapsed > 0 ? static_cast<double>(sent) / elapsed : 0.0);
    return 0;
}
