// Cameras as they come out of their box, on a laptop-shaped PC: a factory-address camera and a
// link-local camera on the camera segment answer the search by broadcast and route only their
// own subnet. They are asked through a temporary address on the camera interface, even though
// the laptop's uplink holds the factory subnet too; the factory camera is set into the PC's
// subnet and found there; and afterwards, whether the program ended, was closed while it still
// asked a camera, or was killed, the PC's addresses and routes are what they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreSession.h"
#include "platform/DebugLog.h"
#include "res/Texts.h"
#include "support/LanSearch.h"
#include "support/RecordingDebugLog.h"
#include "support/RecordingSink.h"
#include "support/TestLan.h"

extern char** environ;

namespace {

constexpr const char* kFactory =
    "model=TR-Y81 mac=02:00:5e:00:53:90 ip=192.168.0.90 gw=192.168.0.1 version=2.10 "
    "password=secret boxed=on";
constexpr const char* kLinkLocal =
    "model=TR-T58 mac=02:00:5e:00:53:07 ip=169.254.23.7 prefix=16 version=3.04 "
    "password=secret boxed=on";
constexpr const char* kAtHome =
    "model=TR-Y81 mac=02:00:5e:00:53:11 ip=10.77.0.11 gw=10.77.0.1 version=1.23 password=secret";

// The child run of the killing test: it searches, and is killed during its final pass.
constexpr const char* kChildVariable = "NT_FOREIGN_KILL_CHILD";

std::vector<std::string> g_debugLines;
std::mutex g_debugMutex;

void KeepDebugLine(const std::string& line) {
    const std::lock_guard lock(g_debugMutex);
    g_debugLines.push_back(line);
}

// The PC's addresses and routes, as the administrator would compare them; the links' states,
// which a bridge without ports changes by itself, are left out.
std::string AddressesAndRoutes(const std::string& ns) {
    return nt_test::RunCommand(
               "ip -4 -o addr show && ip -4 route show table all | sed 's/ linkdown//'", ns)
        .output;
}

// The program's own core for one table and sink, temporary addresses included; made and used
// in the namespace of the calling thread.
struct Program {
    Program(CameraTable& table, RecordingSink& sink, CoreTiming timing = LanTiming(),
            DebugLog& debug = SystemDebugLog())
        : core(table, sink, MachineServices(debug), timing) {}
    // A search with the password "secret", to its end or started only.
    void Search() { core.Search(WithPassword()); }
    void StartSearch() { core.StartSearch(WithPassword()); }
    static SearchRequest WithPassword() {
        SearchRequest request;
        request.password = "secret";
        return request;
    }

    CoreSession core;
};

const CAMERA_INFO* RowOf(const CameraTable& table, const char* ip) {
    for (const CAMERA_INFO& row : table.m_cameraTable)
        if (row.IsValid() && std::string(row.szIp) == ip) return &row;
    return nullptr;
}

// Waits until the PC holds the factory camera's temporary address and its host route, as a
// search does while its final pass asks the camera; false when it does not within ten seconds.
bool HoldsTheTemporaryAddress(const std::string& ns) {
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string now = AddressesAndRoutes(ns);
        if (now.find("192.168.0.254/24") != std::string::npos &&
            now.find("192.168.0.90 dev pc0") != std::string::npos)
            return true;
    }
    return false;
}

class ForeignSubnet : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    void Up(std::vector<std::string> lines) {
        TestLan::Options options;
        // The office network the laptop's uplink is on holds the factory subnet too.
        options.uplinkIp = "192.168.0.10/24";
        lan = std::make_unique<TestLan>(TestLan::UniqueName("fx"), std::move(lines), options);
        std::string error;
        ASSERT_TRUE(lan->Up(&error)) << error;
        before = AddressesAndRoutes(lan->PcNamespace());
        ASSERT_NE(before.find("192.168.0.10/24"), std::string::npos) << before;
    }

    // The child run of SearchUntilKilled in the PC namespace; its process id, or 0.
    pid_t StartSearchUntilKilled() {
        const std::string self =
            nt_test::RunCommand("readlink /proc/" + std::to_string(getpid()) + "/exe").output;
        if (self.empty()) return 0;
        std::vector<std::string> args = {"ip",
                                         "netns",
                                         "exec",
                                         lan->PcNamespace(),
                                         self.substr(0, self.find('\n')),
                                         "--gtest_filter=ForeignSubnetChild.SearchUntilKilled"};
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {std::string(kChildVariable) + "=1"};
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        envp.reserve(env.size() + 1);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, "ip", nullptr, nullptr, argv.data(), envp.data()) != 0) return 0;
        return child;
    }

    std::string HttpSource(const std::string& cameraIp) {
        for (const RecordEntry& e : lan->RecordEntries("http"))
            if (e.Field("ip") == cameraIp)
                return e.Field("from").substr(0, e.Field("from").find(':'));
        return {};
    }

    std::unique_ptr<TestLan> lan;
    std::string before;
    CameraTable table;
    RecordingSink sink;
};

TEST_F(ForeignSubnet, FactoryAndLinkLocalCamerasGiveTheirDetailsAndThePcIsLeftAsItWas) {
    Up({kFactory, kLinkLocal, kAtHome});
    DebugLines debug{&KeepDebugLine};
    lan->RunInPc([&] { Program(table, sink, LanTiming(), debug).Search(); });

    EXPECT_TRUE(sink.Failures().empty()) << sink.FailureTexts().front();
    const CAMERA_INFO* factory = RowOf(table, "192.168.0.90");
    const CAMERA_INFO* linkLocal = RowOf(table, "169.254.23.7");
    const CAMERA_INFO* atHome = RowOf(table, "10.77.0.11");
    ASSERT_TRUE(factory && linkLocal && atHome);
    EXPECT_STREQ(factory->szVersion, "2.10");
    EXPECT_STREQ(linkLocal->szVersion, "3.04");
    EXPECT_STREQ(atHome->szVersion, "1.23");
    EXPECT_STREQ(factory->szGateway, "192.168.0.1");

    // The factory camera was asked from the top of its subnet, through the camera interface
    // (the uplink has no camera behind it); the link-local one from its random address.
    EXPECT_EQ(Ipv4Text(factory->dwReachedFrom), "192.168.0.254");
    EXPECT_EQ(HttpSource("192.168.0.90"), "192.168.0.254");
    const std::string linkLocalFrom = Ipv4Text(linkLocal->dwReachedFrom);
    EXPECT_EQ(linkLocalFrom.rfind("169.254.", 0), 0u) << linkLocalFrom;
    EXPECT_EQ(HttpSource("169.254.23.7"), linkLocalFrom);
    // The camera on the PC's own subnet is asked as before.
    EXPECT_EQ(Ipv4Text(atHome->dwReachedFrom), "10.77.0.1");
    EXPECT_EQ(HttpSource("10.77.0.11"), "10.77.0.1");

    // The boxed cameras cannot route to the PC's address: they answered the discovery by limited
    // broadcast, the camera at home straight to the PC.
    std::map<std::string, std::set<std::string>> repliedTo;
    for (const RecordEntry& e : lan->RecordEntries("udp-reply"))
        repliedTo[e.Field("ip")].insert(e.Field("to"));
    using To = std::set<std::string>;
    EXPECT_EQ(repliedTo["192.168.0.90"], To{"255.255.255.255:80"});
    EXPECT_EQ(repliedTo["169.254.23.7"], To{"255.255.255.255:80"});
    EXPECT_EQ(repliedTo["10.77.0.11"], To{"10.77.0.1:80"});

    int added = 0;
    int removed = 0;
    for (const std::string& line : g_debugLines) {
        if (line.rfind("tempaddr(", 0) != 0) continue;
        if (line.find(": add ") != std::string::npos) ++added;
        if (line.find(": remove ") != std::string::npos) ++removed;
    }
    EXPECT_EQ(added, 2);
    EXPECT_EQ(removed, 2);
    EXPECT_NE(
        std::find(g_debugLines.begin(), g_debugLines.end(),
                  "tempaddr(" + std::to_string(factory->dwIfIndex) + "): add 192.168.0.254/24\n"),
        g_debugLines.end());
    EXPECT_EQ(AddressesAndRoutes(lan->PcNamespace()), before);
}

// A link-local camera that tells a /24 routes only 169.254.10.0/24: the PC's temporary address
// is drawn within it, and the camera gives its details.
TEST_F(ForeignSubnet, ALinkLocalCameraOnASlash24IsAskedFromWithinIt) {
    Up({"model=TR-T58 mac=02:00:5e:00:53:0a ip=169.254.10.20 prefix=24 version=3.05 "
        "password=secret boxed=on"});
    lan->RunInPc([&] { Program(table, sink).Search(); });
    EXPECT_TRUE(sink.Failures().empty()) << sink.FailureTexts().front();
    const CAMERA_INFO* camera = RowOf(table, "169.254.10.20");
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->szVersion, "3.05");
    const std::string from = Ipv4Text(camera->dwReachedFrom);
    EXPECT_EQ(from.rfind("169.254.10.", 0), 0u) << from;
    EXPECT_NE(from, "169.254.10.20");
    EXPECT_EQ(HttpSource("169.254.10.20"), from);
    EXPECT_EQ(AddressesAndRoutes(lan->PcNamespace()), before);
}

// A device of the office network at the top of the factory subnet (a second router, say) is
// seen from the uplink, though not from the camera segment: the PC does not take its address
// for its own.
TEST_F(ForeignSubnet, AnAddressHeldOnTheUplinksNetworkIsLeftToIt) {
    Up({kFactory});
    ASSERT_EQ(
        nt_test::RunCommand("ip addr add 192.168.0.254/24 dev wan0", lan->UplinkNamespace()).status,
        0);
    lan->RunInPc([&] { Program(table, sink).Search(); });

    EXPECT_TRUE(sink.Failures().empty()) << sink.FailureTexts().front();
    const CAMERA_INFO* factory = RowOf(table, "192.168.0.90");
    ASSERT_TRUE(factory);
    EXPECT_STREQ(factory->szVersion, "2.10");
    EXPECT_EQ(Ipv4Text(factory->dwReachedFrom), "192.168.0.253");
    EXPECT_EQ(HttpSource("192.168.0.90"), "192.168.0.253");
    EXPECT_EQ(AddressesAndRoutes(lan->PcNamespace()), before);
}

TEST_F(ForeignSubnet, TheFactoryCameraIsSetIntoThePcsSubnetAndFoundThere) {
    Up({kFactory});
    std::optional<SettingOutcome> outcome;
    sink.AnswerNextQuestion(true);
    lan->RunInPc([&] {
        CoreTiming timing = LanTiming();
        timing.cameraReturnWaitMs = 10000;
        Program program(table, sink, timing);
        program.Search();
        ASSERT_EQ(std::string(table.m_cameraTable[0].szIp), "192.168.0.90");
        SettingRequest request;
        request.row = 0;
        request.address = 0x0A4D004D;  // 10.77.0.77
        request.mask = 0xFFFFFF00;
        request.gateway = 0x0A4D0001;  // 10.77.0.1
        request.password = "secret";
        outcome = program.core.Setting(request);
    });
    EXPECT_EQ(outcome, SettingOutcome::Verified);
    EXPECT_TRUE(sink.Failures().empty()) << sink.FailureTexts().front();
    // Every write went out from the temporary address.
    int writes = 0;
    for (const RecordEntry& e : lan->RecordEntries("http")) {
        if (e.data.find("?network.") == std::string::npos ||
            e.data.find('=') > e.data.find(" HTTP"))
            continue;
        EXPECT_EQ(e.Field("from").rfind("192.168.0.254:", 0), 0u) << e.Field("from");
        ++writes;
    }
    EXPECT_EQ(writes, 5);
    EXPECT_EQ(AddressesAndRoutes(lan->PcNamespace()), before);

    // Searched again, the camera sits on the PC's subnet and is asked without any help.
    CameraTable again;
    RecordingSink sinkAgain;
    lan->RunInPc([&] { Program(again, sinkAgain).Search(); });
    const CAMERA_INFO* moved = RowOf(again, "10.77.0.77");
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved->szVersion, "2.10");
    EXPECT_EQ(Ipv4Text(moved->dwReachedFrom), "10.77.0.1");
    EXPECT_EQ(AddressesAndRoutes(lan->PcNamespace()), before);
}

// Run only as the child of the next test, inside the PC namespace: a search whose temporary
// address lives three seconds, against a camera that answers slowly, so that the final pass is
// still asking when the child is killed.
TEST(ForeignSubnetChild, SearchUntilKilled) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by KilledDuringTheFinalPass";
    CameraTable table;
    RecordingSink sink;
    CoreTiming timing = LanTiming();
    timing.receiveTimeoutMs = 60000;
    timing.exchangeDeadlineMs = 60000;
    timing.temporaryAddressSeconds = 3;
    Program program(table, sink, timing);
    program.Search();
}

TEST_F(ForeignSubnet, KilledDuringTheFinalPassTheAddressGoesWithItsLifetime) {
    Up({std::string(kFactory) + " fault=slow delay_ms=60000"});
    const pid_t child = StartSearchUntilKilled();
    ASSERT_GT(child, 0);

    // The child holds the temporary address while the slow camera keeps its question open.
    EXPECT_TRUE(HoldsTheTemporaryAddress(lan->PcNamespace()));
    // Held: without a route to its subnet and with a finite lifetime; only the camera goes
    // through the camera interface, the rest of the subnet still through the uplink.
    const std::string address =
        nt_test::RunCommand("ip -4 addr show to 192.168.0.254", lan->PcNamespace()).output;
    EXPECT_NE(address.find("noprefixroute"), std::string::npos) << address;
    EXPECT_EQ(address.find("forever"), std::string::npos) << address;
    const std::string camera =
        nt_test::RunCommand("ip -4 route get 192.168.0.90", lan->PcNamespace()).output;
    EXPECT_NE(camera.find("dev pc0 src 192.168.0.254"), std::string::npos) << camera;
    const std::string neighbour =
        nt_test::RunCommand("ip -4 route get 192.168.0.55", lan->PcNamespace()).output;
    EXPECT_NE(neighbour.find("dev uplink0 src 192.168.0.10"), std::string::npos) << neighbour;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(AddressesAndRoutes(lan->PcNamespace()), before) << "killed, nothing was removed";

    // Nobody renews it any more: its lifetime runs out, and the kernel takes the address and its
    // route away at its next check of lifetimes. That check waits on a timer that an idle CPU
    // defers, for half a minute and more, but it also runs whenever an address of the namespace
    // is added; so once the lifetime shows spent, a throwaway address on loopback has the kernel
    // check at once.
    const auto killedAt = std::chrono::steady_clock::now();
    const auto msSinceKill = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - killedAt)
            .count();
    };
    std::string held;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held = nt_test::RunCommand("ip -4 addr show to 192.168.0.254", lan->PcNamespace()).output;
    } while (held.find("inet ") != std::string::npos &&
             held.find("valid_lft 0sec") == std::string::npos && msSinceKill() < 10000);
    EXPECT_TRUE(held.find("inet ") == std::string::npos ||
                held.find("valid_lft 0sec") != std::string::npos)
        << "renewed after the kill: " << held;
    std::string after;
    do {
        ASSERT_TRUE(nt_test::RunCommand(
                        "ip addr add 192.0.2.1/32 dev lo && ip addr del 192.0.2.1/32 dev lo",
                        lan->PcNamespace())
                        .Ok());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = AddressesAndRoutes(lan->PcNamespace());
    } while (after != before && msSinceKill() < 20000);
    EXPECT_EQ(after, before) << "still there " << msSinceKill() << " ms after the kill";
}

// Killed during the final pass, the program leaves the permanent neighbour entries it wrote for
// the cameras: the next start of the program takes them back before it adds any, and leaves
// the administrator's own permanent entries as they are. A run still alive keeps its entries.
TEST_F(ForeignSubnet, KilledDuringTheFinalPassItsNeighbourEntriesGoAtTheNextStart) {
    Up({std::string(kFactory) + " fault=slow delay_ms=60000", kAtHome});
    const std::string pc = lan->PcNamespace();
    const auto permanent = [&] {
        return nt_test::RunCommand("ip -4 neigh show nud permanent", pc).output;
    };
    const pid_t child = StartSearchUntilKilled();
    ASSERT_GT(child, 0);
    std::string held;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held = permanent();
        if (held.find("192.168.0.90 dev pc0 lladdr 02:00:5e:00:53:90 PERMANENT") !=
            std::string::npos)
            break;
    }
    ASSERT_NE(held.find("192.168.0.90 dev pc0 lladdr 02:00:5e:00:53:90 PERMANENT"),
              std::string::npos)
        << held;
    // The administrator's own entry, made while the search runs (its start flushes the entries
    // of the interfaces it takes).
    ASSERT_TRUE(nt_test::RunCommand(
                    "ip neigh replace 192.168.0.77 lladdr 02:00:5e:00:53:77 nud permanent dev "
                    "uplink0",
                    pc)
                    .Ok());

    // A start while the run lives takes nothing of it.
    lan->RunInPc([&] {
        CameraTable other;
        RecordingSink otherSink;
        Program alongside(other, otherSink);
    });
    EXPECT_NE(permanent().find("192.168.0.90 dev pc0 lladdr 02:00:5e:00:53:90 PERMANENT"),
              std::string::npos)
        << "taken from a run that still lives";

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(permanent().find("dev pc0"), std::string::npos) << "killed, nothing was left";

    // The next start, before it searches.
    lan->RunInPc([&] {
        CameraTable next;
        RecordingSink nextSink;
        Program started(next, nextSink);
    });
    EXPECT_EQ(permanent(), "192.168.0.77 dev uplink0 lladdr 02:00:5e:00:53:77 PERMANENT \n");
}

// Closed while the final pass still asks through the temporary address: Close takes the address
// and the camera's route away itself, long before their lifetime would.
TEST_F(ForeignSubnet, ClosedDuringTheFinalPassTheAddressAndRouteGoAtOnce) {
    Up({std::string(kFactory) + " fault=slow delay_ms=60000"});
    bool asking = false;
    bool searching = true;
    std::string afterClose;
    lan->RunInPc([&] {
        CoreTiming timing = LanTiming();
        timing.receiveTimeoutMs = 60000;
        timing.exchangeDeadlineMs = 60000;
        // Far longer than the test: the kernel does not take the address away by itself.
        timing.temporaryAddressSeconds = 600;
        Program program(table, sink, timing);
        program.StartSearch();
        // The address and route are held, and the camera has the question from that address.
        asking = HoldsTheTemporaryAddress(lan->PcNamespace());
        for (int i = 0; i < 50 && asking && HttpSource("192.168.0.90").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        asking = asking && HttpSource("192.168.0.90") == "192.168.0.254";
        program.core.Close();
        afterClose = AddressesAndRoutes(lan->PcNamespace());
        searching = program.core.IsSearching();
    });
    ASSERT_TRUE(asking);
    EXPECT_FALSE(searching);
    EXPECT_EQ(afterClose, before);
    // The slow camera's answer had not come when the session closed.
    const CAMERA_INFO* factory = RowOf(table, "192.168.0.90");
    ASSERT_NE(factory, nullptr);
    EXPECT_STRNE(factory->szVersion, "2.10");
}

}  // namespace
