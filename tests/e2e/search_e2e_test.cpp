// Whole searches on a test LAN: the real capture, the real sockets, the real neighbour table
// and the real HTTP engine against simulated cameras, reporting to a recording sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "core/CoreSession.h"
#include "res/Texts.h"
#include "support/LanSearch.h"
#include "support/Netns.h"
#include "support/RecordingSink.h"
#include "support/TestLan.h"

namespace {

// The state sequence of one whole search, however it ended.
const std::vector<CoreState> kOneSearch = {CoreState::Searching, CoreState::Completing,
                                           CoreState::Idle};

// What a shell command run inside the LAN's PC namespace printed.
std::string PcShell(const TestLan& lan, const std::string& command) {
    return nt_test::RunCommand(command, lan.PcNamespace()).output;
}

class SearchOnLan : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }

    void Bring(std::vector<std::string> cameras, const TestLan::Options& options = {}) {
        lan = std::make_unique<TestLan>(TestLan::UniqueName("srch"), std::move(cameras), options);
        std::string error;
        ASSERT_TRUE(lan->Up(&error)) << error;
    }

    // One search from the PC's namespace; cancelAfterMs >= 0 presses Cancel then.
    void Search(const std::string& password, int cancelAfterMs = -1) {
        lan->RunInPc([&] {
            CoreSession core(table, sink, MachineServices(), LanTiming());
            queriesSent = SearchWithRealStack(core, password, cancelAfterMs);
        });
    }

    std::vector<std::string> Row(const std::string& ip) {
        for (const auto& item : sink.Items())
            if (item[2] == ip) return item;
        return {};
    }

    std::unique_ptr<TestLan> lan;
    CameraTable table;
    RecordingSink sink{LANG_ENGLISH};
    int queriesSent = 0;
};

TEST_F(SearchOnLan, NoCameraLeavesAnEmptyListAndAnEmptyStatus) {
    Bring({});
    sink.SetStatusLine("Please input admin password, and push the search button.");
    Search("");
    EXPECT_EQ(queriesSent, 3);
    EXPECT_TRUE(sink.Items().empty());
    EXPECT_EQ(sink.StatusLine(), "");
    EXPECT_EQ(sink.States(), kOneSearch);
}

TEST_F(SearchOnLan, OneCameraWithoutPasswordIsListedFromItsReplyAlone) {
    Bring({"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 prefix=16 password=secret"});
    Search("");
    ASSERT_EQ(sink.Items().size(), 1u);
    EXPECT_EQ(sink.Items()[0],
              (std::vector<std::string>{"001", "TR-Y81", "10.77.0.11", "255.255.0.0",
                                        "02-00-00-00-00-11", "", "", ""}));
    EXPECT_EQ(sink.StatusLine(), "Detected 1 product.");
    EXPECT_TRUE(lan->RecordEntries("http").empty());  // no password, no question
    EXPECT_TRUE(sink.Failures().empty());
    // Found once, reported once: the later passes find the row unchanged.
    EXPECT_EQ(sink.RowUpdates(), 1);
}

TEST_F(SearchOnLan, EveryFamilyAnswersItsDetailsAndTheWireCarriesExactlyWhatWeSend) {
    Bring({
        "model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 gw=10.77.0.1 dhcp=off version=1.23 "
        "password=secret",
        "model=TR-S94 mac=02:00:00:00:00:12 ip=10.77.0.12 version=2.10abc password=secret",
        "model=TR-T303H mac=02:00:00:00:00:13 ip=10.77.0.13 gw=10.77.0.1 dhcp=on rev_net=1.00 "
        "rev_sys=2.00 rev_cam=3.00 rev_lens=4.00 mode=TR-T303ZQS password=secret",
        "model=TR-A5 mac=02:00:00:00:00:14 ip=10.77.0.14 gw=10.77.0.1 dhcp=on version=0.9 "
        "password=secret",
    });
    Search("secret");
    ASSERT_EQ(sink.Items().size(), 4u);
    // The cameras answer from their own namespaces, so the rows follow arrival order: the
    // numbers are 001..004 in list order, whichever camera came first.
    std::vector<std::string> numbers;
    for (const auto& item : sink.Items()) numbers.push_back(item[0]);
    EXPECT_EQ(numbers, (std::vector<std::string>{"001", "002", "003", "004"}));
    const auto y81 = Row("10.77.0.11");
    EXPECT_EQ(std::vector<std::string>(y81.begin() + 1, y81.end()),
              (std::vector<std::string>{"TR-Y81", "10.77.0.11", "255.255.255.0",
                                        "02-00-00-00-00-11", "10.77.0.1", "DHCP Disable", "1.23"}));
    EXPECT_EQ(Row("10.77.0.12")[7], "2.1");  // the legacy page gives three characters
    const auto t303 = Row("10.77.0.13");
    EXPECT_EQ(t303[1], "TR-T303ZQS");
    EXPECT_EQ(t303[6], "DHCP Enable");
    EXPECT_EQ(t303[7], "1.00/ 2.00/ 3.00/ 4.00");
    EXPECT_EQ(Row("10.77.0.14")[7], "0.9");
    EXPECT_EQ(sink.StatusLine(), "Detected 4 products.");
    EXPECT_TRUE(sink.Failures().empty());
    for (int row = 0; row < 4; ++row) EXPECT_EQ(table.m_cameraTable[row].bNeighbourMismatch, 0);

    // Three query rounds, 11 bytes each, to the group from the camera interface, TTL 32. The
    // unbound broadcast follows the PC's default route to the uplink, as on a real laptop, so
    // the group query on each interface is what reaches the cameras.
    const auto udp = lan->RecordEntries("udp");
    int group = 0;
    for (const auto& e : udp) {
        if (e.Field("cam") != "1") continue;
        EXPECT_EQ(e.Field("len"), "11");
        EXPECT_EQ(e.data, "system.id\r\n");
        if (e.Field("to") == "239.0.255.255" && e.Field("from").rfind("10.77.0.1:", 0) == 0) {
            ++group;
            EXPECT_EQ(e.Field("ttl"), "32");
        }
    }
    EXPECT_EQ(group, 3);

    // The requests byte for byte ("admin:secret" in Base64 is YWRtaW46c2VjcmV0), camera by
    // camera, since the rows (and so the questions) follow the order the replies came in.
    std::map<std::string, std::vector<std::string>> requests;
    for (const auto& e : lan->RecordEntries("http")) requests[e.Field("ip")].push_back(e.data);
    EXPECT_EQ(requests["10.77.0.11"],
              (std::vector<std::string>{
                  "GET /api/param?system.software.revision HTTP/1.1\r\nHOST: "
                  "10.77.0.11\r\nConnection: Keep-Alive\r\nAuthorization: Basic "
                  "YWRtaW46c2VjcmV0\r\n\r\n",
                  "GET /api/param?network.gateway(ipv4) HTTP/1.1\r\nHOST: "
                  "10.77.0.11\r\nConnection: Keep-Alive\r\nAuthorization: Basic "
                  "YWRtaW46c2VjcmV0\r\n\r\n",
                  "GET /api/param?network.interface.dhcp.status HTTP/1.1\r\nHOST: "
                  "10.77.0.11\r\nConnection: Keep-Alive\r\nAuthorization: Basic "
                  "YWRtaW46c2VjcmV0\r\n\r\n",
              }));
    EXPECT_EQ(requests["10.77.0.12"],
              (std::vector<std::string>{
                  "GET /GetVersion.cgi HTTP/1.1\r\nHOST: 10.77.0.12\r\nConnection: "
                  "Keep-Alive\r\n\r\n\r\n",
                  // The legacy page family asks for the gateway as a page too; its answer
                  // holds no version line, so the cell stays empty.
                  "GET /network.gateway(ipv4) HTTP/1.1\r\nHOST: 10.77.0.12\r\n"
                  "Connection: Keep-Alive\r\n\r\n\r\n",
              }));

    // The cameras were asked at once, so their static entries stand side by side, one per
    // camera and nothing else, until the next search or the closing flushes them.
    const std::string neigh = PcShell(*lan, "ip neigh show dev pc0 nud permanent");
    for (const auto& item : sink.Items()) {
        std::string mac = item[4];
        std::replace(mac.begin(), mac.end(), '-', ':');
        EXPECT_NE(neigh.find(item[2] + " lladdr " + mac + " PERMANENT"), std::string::npos)
            << neigh;
    }
    EXPECT_EQ(std::count(neigh.begin(), neigh.end(), '\n'), 4) << neigh;
}

TEST_F(SearchOnLan, AWrongPasswordAndALegacyModelWithoutVersionGiveTheWarning) {
    Bring(
        {"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 gw=10.77.0.1 version=1.23 "
         "password=other"});
    Search("secret");
    ASSERT_EQ(sink.Items().size(), 1u);
    EXPECT_EQ(sink.Items()[0][5], "");
    EXPECT_EQ(sink.Items()[0][7], "");
    EXPECT_EQ(sink.StatusLine(),
              "There is product that failed in the Version acquisition.\r Please confirm PC's "
              "network setting and admin password.");
    EXPECT_EQ(lan->RecordEntries("http").size(), 1u);  // no gateway or DHCP question after it
}

TEST_F(SearchOnLan, CancelInTheFirstSecondSendsOneRoundOnly) {
    Bring({"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 version=1.23 password=secret"});
    Search("secret", 300);
    EXPECT_EQ(queriesSent, 1);
    int group = 0;
    for (const auto& e : lan->RecordEntries("udp"))
        if (e.Field("to") == "239.0.255.255") ++group;
    EXPECT_EQ(group, 1);
    EXPECT_TRUE(lan->RecordEntries("http").empty());
}

TEST_F(SearchOnLan, ACameraThatAnswersOnlyTheSecondQueryIsFoundOnce) {
    Bring({"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 fault=second-query",
           "model=TR-S94 mac=02:00:00:00:00:12 ip=10.77.0.12"});
    Search("");
    EXPECT_EQ(sink.Items().size(), 2u);
    EXPECT_EQ(Row("10.77.0.11")[1], "TR-Y81");
    EXPECT_EQ(sink.StatusLine(), "Detected 2 products.");
}

// --- the interfaces of a laptop -------------------------------------------------------------

std::string Neighbours(const TestLan& lan, const std::string& dev) {
    return PcShell(lan, "ip -4 neigh show dev " + dev);
}

TEST_F(SearchOnLan, TheSearchTakesTheUplinkAndTheCameraInterfaceButNotLoopbackOrTheBridge) {
    Bring({"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11"});
    NicTable nics(SystemNetTables());
    lan->RunInPc([&] { nics.RefreshNicTable(); });
    ASSERT_EQ(nics.SelectedCount(), 2);
    EXPECT_EQ(nics.Slots()[0].strName, "uplink0");
    EXPECT_EQ(nics.Slots()[0].dwIp, 0xC000020Au);  // 192.0.2.10
    EXPECT_EQ(nics.Slots()[1].strName, "pc0");     // created last, listed last
    EXPECT_EQ(nics.Slots()[1].dwIp, 0x0A4D0001u);  // 10.77.0.1
}

// Two camera segments behind the uplink and the bridge: every camera once, each camera's
// static entry on its own interface, and the neighbour entries of an interface the search did
// not take left as they were.
TEST_F(SearchOnLan, CamerasOnTwoSegmentsAreFoundOnceEachWithEntriesOnTheirOwnInterface) {
    TestLan::Options options;
    options.twoNics = true;
    Bring({"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11 gw=10.77.0.1 dhcp=off version=1.23 "
           "password=secret",
           "model=TR-S94 mac=02:00:00:00:00:12 ip=10.77.0.12 version=2.10 password=secret",
           "model=TR-Y81 mac=02:00:00:00:00:21 ip=10.78.0.21 gw=10.78.0.1 dhcp=on version=1.24 "
           "password=secret lan=2"},
          options);
    const std::string bridgeEntry = "172.17.0.9 lladdr 02:00:00:00:00:99 PERMANENT";
    ASSERT_EQ(PcShell(*lan,
                      "ip neigh add 172.17.0.9 lladdr 02:00:00:00:00:99 dev docker0 nud permanent "
                      "&& echo ok"),
              "ok\n");

    Search("secret");
    ASSERT_EQ(sink.Items().size(), 3u);
    EXPECT_EQ(Row("10.77.0.11")[7], "1.23");
    EXPECT_EQ(Row("10.77.0.12")[7], "2.1");  // the legacy page gives three characters
    const auto far = Row("10.78.0.21");
    ASSERT_FALSE(far.empty());
    EXPECT_EQ(far[4], "02-00-00-00-00-21");
    EXPECT_EQ(far[5], "10.78.0.1");
    EXPECT_EQ(far[6], "DHCP Enable");
    EXPECT_EQ(far[7], "1.24");
    EXPECT_EQ(sink.StatusLine(), "Detected 3 products.");
    EXPECT_EQ(table.m_cameraTable[3].IsValid(), false);

    // Each segment heard the group query from its own interface, three times.
    std::map<std::string, int> heard;
    for (const auto& e : lan->RecordEntries("udp")) {
        if (e.Field("to") == "239.0.255.255") ++heard[e.Field("ip") + " " + e.Field("from")];
    }
    EXPECT_EQ(heard["10.77.0.11 10.77.0.1:80"], 3);
    EXPECT_EQ(heard["10.78.0.21 10.78.0.1:80"], 3);

    // Each camera keeps its entry on its own segment, and only there.
    const std::string pc1 = Neighbours(*lan, "pc1");
    EXPECT_NE(pc1.find("10.78.0.21 lladdr 02:00:00:00:00:21 PERMANENT"), std::string::npos) << pc1;
    EXPECT_EQ(pc1.find("10.77."), std::string::npos) << pc1;
    const std::string pc0 = Neighbours(*lan, "pc0");
    EXPECT_EQ(pc0.find("10.78."), std::string::npos) << pc0;
    EXPECT_EQ(Neighbours(*lan, "uplink0").find("PERMANENT"), std::string::npos);
    EXPECT_NE(Neighbours(*lan, "docker0").find(bridgeEntry), std::string::npos);
}

// A search asked for one interface by name: only that segment hears the query, and only
// the camera behind it is listed.
TEST_F(SearchOnLan, ASearchNarrowedToOneInterfaceQueriesAndListsOnlyThatSegment) {
    TestLan::Options options;
    options.twoNics = true;
    Bring({"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11",
           "model=TR-S94 mac=02:00:00:00:00:21 ip=10.78.0.21 lan=2"},
          options);
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices(), LanTiming());
        SearchRequest request;
        request.interfaces = {"pc1"};
        request.temporaryAddresses = false;
        core.Search(request);
        queriesSent = core.QueriesSent();
    });
    EXPECT_EQ(queriesSent, 3);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][2], "10.78.0.21");
    EXPECT_EQ(sink.StatusLine(), "Detected 1 product.");
    std::map<std::string, int> groupFrom;
    for (const auto& e : lan->RecordEntries("udp"))
        if (e.Field("to") == "239.0.255.255") ++groupFrom[e.Field("from")];
    EXPECT_EQ(groupFrom["10.78.0.1:80"], 3);
    EXPECT_EQ(groupFrom["10.77.0.1:80"], 0);
}

TEST_F(SearchOnLan, AnInterfaceTakenDownDuringASearchLetsItEndNormally) {
    TestLan::Options options;
    options.twoNics = true;
    Bring({"model=TR-Y81 mac=02:00:00:00:00:11 ip=10.77.0.11",
           "model=TR-S94 mac=02:00:00:00:00:21 ip=10.78.0.21 lan=2"},
          options);
    lan->RunInPc([&] {
        CoreSession core(table, sink, MachineServices(), LanTiming());
        SearchRequest request;
        request.temporaryAddresses = false;
        core.StartSearch(request);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(PcShell(*lan, "ip link set pc1 down && echo ok"), "ok\n");
        core.WaitForSearchEnd();
        queriesSent = core.QueriesSent();
    });
    EXPECT_EQ(queriesSent, 3);
    EXPECT_EQ(Row("10.77.0.11")[1], "TR-Y81");
    EXPECT_EQ(sink.States(), kOneSearch);
    EXPECT_TRUE(sink.Failures().empty());
}

}  // namespace
