// Devices on the camera segment that answer the search from addresses that are not theirs to
// have, on a laptop-shaped PC (uplink 192.0.2.10/24 with its router at 192.0.2.1, camera
// segment 10.77.0.1/24, a container bridge 172.17.0.1/16): the uplink's router and the PC's own
// addresses. And the office network that holds the cameras' factory subnet, every candidate
// address taken there. In none of them does the PC give the camera interface an address or a
// route, and no request, the password in it, goes to the router, to the PC itself, or out of the
// uplink.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreSession.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "support/LanSearch.h"
#include "support/RecordingSink.h"
#include "support/TestLan.h"

namespace {

// The uplink's router, as a device on the camera segment claims it.
constexpr const char* kForgedRouter =
    "model=TR-Y81 mac=02:00:5e:00:53:21 ip=192.0.2.1 gw=192.0.2.254 version=6.66 password=secret "
    "boxed=on";
// The PC's own addresses: the uplink's and the container bridge's.
constexpr const char* kForgedUplink =
    "model=TR-Y81 mac=02:00:5e:00:53:22 ip=192.0.2.10 gw=192.0.2.254 version=6.66 password=secret "
    "boxed=on";
constexpr const char* kForgedBridge =
    "model=TR-Y81 mac=02:00:5e:00:53:23 ip=172.17.0.1 prefix=16 version=6.66 password=secret "
    "boxed=on";
constexpr const char* kAtHome =
    "model=TR-Y81 mac=02:00:5e:00:53:11 ip=10.77.0.11 gw=10.77.0.1 version=1.23 password=secret";
constexpr const char* kFactory =
    "model=TR-Y81 mac=02:00:5e:00:53:90 ip=192.168.0.90 gw=192.168.0.1 version=2.10 "
    "password=secret boxed=on";

// A socket that owns its descriptor.
struct Fd {
    int fd = -1;
    explicit Fd(int d) : fd(d) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// A TCP listener on address:80 in the calling thread's namespace, non-blocking; -1 on failure.
int ListenOnPort80(const char* address) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(80);
    inet_pton(AF_INET, address, &sa.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Connections that reached a listener (accepted here, so a second call counts only new ones).
int Accepted(int listener) {
    int n = 0;
    for (;;) {
        const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return n;
        ::close(c);
        ++n;
    }
}

// Every frame the interface `name` carries, both ways, from its opening on; non-blocking.
int WatchInterface(const char* name) {
    const int s = ::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (s < 0) return -1;
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_protocol = htons(ETH_P_ALL);
    sll.sll_ifindex = static_cast<int>(if_nametoindex(name));
    if (sll.sll_ifindex == 0 || ::bind(s, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

struct Seen {
    int tcp = 0;        // IPv4 TCP frames
    int arpFromPc = 0;  // ARP requests the PC's kernel sent for `target` (not probes)
};

// What the watch saw since it was opened: TCP, and the PC's kernel looking for `target` (an ARP
// request from the PC's own address, as it sends one before its first packet to a neighbour;
// the program's probes come from 0.0.0.0).
Seen Drain(int watch, const char* pcAddress, const char* target) {
    Seen seen;
    in_addr pc{};
    in_addr wanted{};
    inet_pton(AF_INET, pcAddress, &pc);
    inet_pton(AF_INET, target, &wanted);
    std::array<std::uint8_t, 2048> frame{};
    for (;;) {
        const long n = ::recv(watch, frame.data(), frame.size(), 0);
        if (n < 0) return seen;
        if (n < 14) continue;
        const int type = frame[12] << 8 | frame[13];
        if (type == ETH_P_IP && n >= 34 && frame[23] == IPPROTO_TCP) ++seen.tcp;
        if (type == ETH_P_ARP && n >= 42 && frame[21] == 1 &&
            std::equal(frame.begin() + 28, frame.begin() + 32,
                       reinterpret_cast<const std::uint8_t*>(&pc.s_addr)) &&
            std::equal(frame.begin() + 38, frame.begin() + 42,
                       reinterpret_cast<const std::uint8_t*>(&wanted.s_addr)))
            ++seen.arpFromPc;
    }
}

// The camera interface's addresses and routes, of every table, as the administrator reads them.
std::string CameraInterfaceState(const std::string& ns) {
    return nt_test::RunCommand(
               "ip -4 -o addr show dev pc0 && ip -4 route show table all dev pc0 | "
               "sed 's/ linkdown//'",
               ns)
        .output;
}

std::string AddressesAndRoutes(const std::string& ns) {
    return nt_test::RunCommand(
               "ip -4 -o addr show && ip -4 route show table all | sed 's/ linkdown//'", ns)
        .output;
}

const CAMERA_INFO* RowOf(const CameraTable& table, const char* ip) {
    for (const CAMERA_INFO& row : table.m_cameraTable)
        if (row.IsValid() && std::string(row.szIp) == ip) return &row;
    return nullptr;
}

class ForgedAnswers : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    void Up(std::vector<std::string> lines, const TestLan::Options& options = {}) {
        lan = std::make_unique<TestLan>(TestLan::UniqueName("fa"), std::move(lines), options);
        std::string error;
        ASSERT_TRUE(lan->Up(&error)) << error;
        before = AddressesAndRoutes(lan->PcNamespace());
        beforeOnCameraInterface = CameraInterfaceState(lan->PcNamespace());
    }

    // A search with the password; meanwhile the camera interface is read every 20 ms, and each
    // state that differs from the one before the search is kept.
    void SearchWatchingTheCameraInterface() {
        std::atomic<bool> searching{true};
        std::thread watcher([&] {
            while (searching.load()) {
                const std::string now = CameraInterfaceState(lan->PcNamespace());
                if (now != beforeOnCameraInterface) changed.push_back(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        lan->RunInPc([&] {
            CoreSession core(table, sink, MachineServices(), LanTiming());
            SearchRequest request;
            request.password = "secret";
            core.Search(request);
        });
        searching.store(false);
        watcher.join();
    }

    std::vector<CoreFailure> NotAsked() {
        std::vector<CoreFailure> found;
        for (const CoreFailure& f : sink.Failures())
            if (f.code == FailureCode::CameraNotAsked) found.push_back(f);
        return found;
    }

    int HttpRequestsTo(const std::string& ip) {
        int n = 0;
        for (const RecordEntry& e : lan->RecordEntries("http")) n += e.Field("ip") == ip ? 1 : 0;
        return n;
    }

    std::unique_ptr<TestLan> lan;
    std::string before;
    std::string beforeOnCameraInterface;
    std::vector<std::string> changed;
    CameraTable table;
    RecordingSink sink{LANG_ENGLISH};
};

TEST_F(ForgedAnswers, TheUplinksRouterAndThePcsOwnAddressesGetNoRouteAndNoRequest) {
    Up({kForgedRouter, kForgedUplink, kForgedBridge, kAtHome});
    // The router's port 80 on the uplink's far end, and the PC's own on every address of it.
    const Fd router(
        nt_test::RunInNetns(lan->UplinkNamespace(), [] { return ListenOnPort80("192.0.2.1"); }));
    const Fd pc(lan->RunInPc([] { return ListenOnPort80("0.0.0.0"); }));
    ASSERT_GE(router.fd, 0);
    ASSERT_GE(pc.fd, 0);

    SearchWatchingTheCameraInterface();

    EXPECT_TRUE(changed.empty()) << "the camera interface changed during the search:\n"
                                 << changed.front() << "before:\n"
                                 << beforeOnCameraInterface;
    EXPECT_EQ(AddressesAndRoutes(lan->PcNamespace()), before);
    EXPECT_EQ(Accepted(router.fd), 0) << "a connection reached the router's port 80";
    EXPECT_EQ(Accepted(pc.fd), 0) << "a connection reached the PC's own port 80";
    EXPECT_EQ(HttpRequestsTo("192.0.2.1"), 0);
    EXPECT_EQ(HttpRequestsTo("192.0.2.10"), 0);
    EXPECT_EQ(HttpRequestsTo("172.17.0.1"), 0);

    // The PC's own addresses are no camera's: not even listed. The router's is listed, not
    // asked, and named with its reason; the camera at home is asked as before.
    EXPECT_EQ(RowOf(table, "192.0.2.10"), nullptr);
    EXPECT_EQ(RowOf(table, "172.17.0.1"), nullptr);
    const CAMERA_INFO* forged = RowOf(table, "192.0.2.1");
    ASSERT_NE(forged, nullptr);
    EXPECT_STREQ(forged->szVersion, "");
    EXPECT_EQ(forged->dwReachedFrom, 0u);
    const CAMERA_INFO* atHome = RowOf(table, "10.77.0.11");
    ASSERT_NE(atHome, nullptr);
    EXPECT_STREQ(atHome->szVersion, "1.23");
    const std::vector<CoreFailure> notAsked = NotAsked();
    ASSERT_EQ(notAsked.size(), 1u);
    EXPECT_EQ(notAsked[0].ip, "192.0.2.1");
    EXPECT_EQ(notAsked[0].notReached, NotReachedReason::HeldElsewhere);
    const std::string box = SearchFailuresText(sink.Failures(), LANG_ENGLISH);
    EXPECT_NE(box.find("192.0.2.1  Not asked: its address is held on another network of the PC."),
              std::string::npos)
        << box;
    EXPECT_NE(
        SearchFailuresText(sink.Failures(), LANG_JAPANESE)
            .find("問い合わせていません: そのアドレスはPCの別のネットワークで使われています。"),
        std::string::npos);
}

// The office network holds the factory subnet (the uplink at 192.168.0.10/24) and every address
// the PC could borrow there (the top four), so the camera segment gets none. The camera is not
// asked at all: its questions would leave by the uplink, the password in them. With an office
// host at the camera's own address, the audit's case, that host gets nothing either.
struct OfficeCase {
    const char* name;
    bool hostAtTheCamerasAddress;
    NotReachedReason reason;
    const char* text;
};

class OfficeNetwork : public ForgedAnswers, public ::testing::WithParamInterface<OfficeCase> {};

TEST_P(OfficeNetwork, HoldingEveryCandidateLeavesTheCameraUnaskedAndNothingLeavesByTheUplink) {
    const OfficeCase& c = GetParam();
    TestLan::Options options;
    options.uplinkIp = "192.168.0.10/24";
    Up({kFactory}, options);
    std::string office =
        "ip addr add 192.168.0.254/24 dev wan0 && "
        "ip addr add 192.168.0.253/24 dev wan0 && "
        "ip addr add 192.168.0.252/24 dev wan0 && "
        "ip addr add 192.168.0.251/24 dev wan0";
    if (c.hostAtTheCamerasAddress) office += " && ip addr add 192.168.0.90/24 dev wan0";
    ASSERT_TRUE(nt_test::RunCommand(office, lan->UplinkNamespace()).Ok());
    const Fd host(
        nt_test::RunInNetns(lan->UplinkNamespace(), [] { return ListenOnPort80("0.0.0.0"); }));
    const Fd wire(
        nt_test::RunInNetns(lan->UplinkNamespace(), [] { return WatchInterface("wan0"); }));
    ASSERT_GE(host.fd, 0);
    ASSERT_GE(wire.fd, 0);

    SearchWatchingTheCameraInterface();

    EXPECT_TRUE(changed.empty()) << changed.front();
    EXPECT_EQ(AddressesAndRoutes(lan->PcNamespace()), before);
    EXPECT_EQ(Accepted(host.fd), 0) << "an office host got a connection";
    const Seen seen = Drain(wire.fd, "192.168.0.10", "192.168.0.90");
    EXPECT_EQ(seen.tcp, 0) << "TCP left by the uplink";
    EXPECT_EQ(seen.arpFromPc, 0) << "the PC looked for the camera on the uplink";
    EXPECT_EQ(HttpRequestsTo("192.168.0.90"), 0);

    const CAMERA_INFO* factory = RowOf(table, "192.168.0.90");
    ASSERT_NE(factory, nullptr);
    EXPECT_STREQ(factory->szVersion, "");
    const std::vector<CoreFailure> notAsked = NotAsked();
    ASSERT_EQ(notAsked.size(), 1u);
    EXPECT_EQ(notAsked[0].notReached, c.reason);
    const std::string box = SearchFailuresText(sink.Failures(), LANG_ENGLISH);
    EXPECT_NE(box.find(std::string("192.168.0.90  ") + c.text), std::string::npos) << box;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OfficeNetwork,
    ::testing::Values(OfficeCase{"EveryCandidateHeld", false, NotReachedReason::NoFreeAddress,
                                 "Not asked: no free address on its subnet."},
                      OfficeCase{"AnOfficeHostAtTheCamerasAddress", true,
                                 NotReachedReason::HeldElsewhere,
                                 "Not asked: its address is held on another network of the PC."}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera's adapter unplugged (deleted) during a setting, after its first write: the routes
// would now take the other writes, the password in each, out of the uplink to whoever holds the
// camera's address beyond the router. Bound to the camera's interface, nothing leaves any more;
// the setting ends with the write that failed.
TEST_F(ForgedAnswers, AnAdapterUnpluggedDuringASettingSendsNothingOutOfTheUplink) {
    Up({kAtHome});
    // Beyond the uplink's router, a host that holds the camera's address.
    ASSERT_TRUE(
        nt_test::RunCommand("ip addr add 10.77.0.11/32 dev lo", lan->UplinkNamespace()).Ok());
    const Fd host(
        nt_test::RunInNetns(lan->UplinkNamespace(), [] { return ListenOnPort80("10.77.0.11"); }));
    ASSERT_GE(host.fd, 0);

    std::atomic<bool> setting{true};
    bool unplugged = false;
    // The first write seen by the camera, the adapter goes.
    std::thread unplug([&] {
        while (setting.load() && !unplugged) {
            for (const RecordEntry& e : lan->RecordEntries("http")) {
                if (e.data.find("?network.interface.dhcp.status=off") == std::string::npos)
                    continue;
                unplugged = nt_test::RunCommand("ip link del pc0", lan->PcNamespace()).Ok();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::optional<SettingOutcome> outcome;
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices(), LanTiming());
        SearchWithRealStack(core, "secret");
        ASSERT_STREQ(table.m_cameraTable[0].szIp, "10.77.0.11");
        SettingRequest request;
        request.row = 0;
        request.address = 0x0A4D004D;  // 10.77.0.77
        request.mask = 0xFFFFFF00;
        request.gateway = 0x0A4D0001;  // 10.77.0.1
        request.password = "secret";
        outcome = core.Setting(request);
    });
    setting.store(false);
    unplug.join();
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(outcome, SettingOutcome::WriteFailed);
    EXPECT_EQ(Accepted(host.fd), 0) << "a write went out of the uplink";
}

}  // namespace
