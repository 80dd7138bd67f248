#include "discovery/NicTable.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DebugLog.h"
#include "tests/platform/Netns.h"

namespace {

std::uint32_t Addr(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// Records every call in order and answers from the tables it is given.
class RecordingTables final : public NetTables {
  public:
    bool GetIpAddrTable(std::vector<IpAddrRow>& rows) override {
        calls.push_back("addr");
        rows = addrRows;
        return addrOk;
    }
    bool FlushIpNetTable(std::uint32_t ifIndex) override {
        calls.push_back("flush " + std::to_string(ifIndex));
        return ifIndex != 0;
    }
    bool CreateIpNetEntry(const IpNetRow& row) override {
        calls.push_back("create " + std::to_string(row.dwIndex));
        created.push_back(row);
        return row.dwIndex != 0;
    }
    bool GetIpNetTable(std::vector<IpNetRow>& rows) override {
        calls.push_back("neigh");
        rows = netRows;
        return netOk;
    }

    std::vector<IpAddrRow> addrRows;
    bool addrOk = true;
    std::vector<IpNetRow> netRows;
    bool netOk = true;
    std::vector<std::string> calls;
    std::vector<IpNetRow> created;
};

std::mutex g_linesMutex;
std::vector<std::string> g_lines;
void Collect(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.push_back(line);
}

class NicTableFake : public ::testing::Test {
  protected:
    void SetUp() override {
        g_lines.clear();
        SetDebugSinkForTest(&Collect);
    }
    void TearDown() override { SetDebugSinkForTest(nullptr); }

    RecordingTables m_tables;
    NicTable m_nic{m_tables};
};

struct RefreshCase {
    const char* name;
    std::vector<IpAddrRow> rows;
    std::uint32_t index0;
    const char* ip0;
    std::uint32_t index1;
    const char* ip1;
    std::vector<std::string> flushes;
};

class NicTableRefresh : public NicTableFake, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(NicTableRefresh, TakesFirstTwoInterfacesInListOrder) {
    const RefreshCase& c = GetParam();
    m_tables.addrRows = c.rows;
    m_nic.m_nicTable[1] = NIC_INFO{9, "10.9.9.9"};  // left from an earlier search
    m_nic.RefreshNicTable();
    EXPECT_EQ(m_nic.m_nicTable[0].dwIfIndex, c.index0);
    EXPECT_EQ(m_nic.m_nicTable[0].strIp, c.ip0);
    EXPECT_EQ(m_nic.m_nicTable[1].dwIfIndex, c.index1);
    EXPECT_EQ(m_nic.m_nicTable[1].strIp, c.ip1);
    std::vector<std::string> expected{"addr"};
    expected.insert(expected.end(), c.flushes.begin(), c.flushes.end());
    EXPECT_EQ(m_tables.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NicTableRefresh,
    ::testing::Values(
        RefreshCase{"TwoAddressesOnFirstAdapter",
                    {{Addr("10.1.1.1"), 3}, {Addr("10.1.1.2"), 3}, {Addr("10.2.1.1"), 4}},
                    3,
                    "10.1.1.1",
                    4,
                    "10.2.1.1",
                    {"flush 3", "flush 4"}},
        RefreshCase{"LoopbackIsTakenLikeAnyOther",
                    {{Addr("127.0.0.1"), 1}, {Addr("192.0.2.2"), 2}, {Addr("10.2.1.1"), 4}},
                    1,
                    "127.0.0.1",
                    2,
                    "192.0.2.2",
                    {"flush 1", "flush 2"}},
        RefreshCase{"OneInterfaceLeavesSlotOneEmpty",
                    {{Addr("10.1.1.1"), 3}, {Addr("10.1.1.2"), 3}},
                    3,
                    "10.1.1.1",
                    0,
                    "",
                    {"flush 3"}},
        RefreshCase{"EmptyList", {}, 0, "", 0, "", {}},
        RefreshCase{"ZeroAddressCounts",
                    {{Addr("0.0.0.0"), 5}, {Addr("10.1.1.1"), 6}},
                    5,
                    "0.0.0.0",
                    6,
                    "10.1.1.1",
                    {"flush 5", "flush 6"}},
        // Only the entry just before is compared: a later row of the first interface after
        // a second interface is never reached, the table is full by then.
        RefreshCase{"ThirdInterfaceNeverTaken",
                    {{Addr("10.1.1.1"), 3}, {Addr("10.2.1.1"), 4}, {Addr("10.3.1.1"), 5}},
                    3,
                    "10.1.1.1",
                    4,
                    "10.2.1.1",
                    {"flush 3", "flush 4"}},
        // Index 0 cannot come from the kernel, but it must not push the table past its end.
        RefreshCase{"IndexZeroRowStaysInBounds",
                    {{Addr("10.1.1.1"), 3}, {Addr("10.2.1.1"), 0}, {Addr("10.3.1.1"), 5}},
                    3,
                    "10.1.1.1",
                    0,
                    "10.2.1.1",
                    {"flush 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NicTableFake, RefreshWritesOneDebugLinePerSlotTaken) {
    m_tables.addrRows = {{Addr("10.1.1.1"), 3}, {Addr("10.1.1.2"), 3}, {Addr("10.2.1.1"), 4}};
    m_nic.RefreshNicTable();
    EXPECT_EQ(g_lines, (std::vector<std::string>{"[NIC(1)]3:10.1.1.1\n", "[NIC(2)]4:10.2.1.1\n"}));
}

TEST_F(NicTableFake, UnreadableAddressListEmptiesBothSlots) {
    m_nic.m_nicTable[0] = NIC_INFO{3, "10.1.1.1"};
    m_nic.m_nicTable[1] = NIC_INFO{4, "10.2.1.1"};
    m_tables.addrOk = false;
    m_tables.addrRows = {{Addr("10.1.1.1"), 3}};
    m_nic.RefreshNicTable();
    EXPECT_EQ(m_nic.m_nicTable[0].dwIfIndex, 0u);
    EXPECT_EQ(m_nic.m_nicTable[0].strIp, "");
    EXPECT_EQ(m_nic.m_nicTable[1].dwIfIndex, 0u);
    EXPECT_EQ(m_tables.calls, std::vector<std::string>{"addr"});
}

TEST_F(NicTableFake, StaticEntryFlushesThenWritesOnEachSlot) {
    m_nic.m_nicTable[0] = NIC_INFO{3, "10.1.1.1"};
    m_nic.m_nicTable[1] = NIC_INFO{4, "10.2.1.1"};
    m_nic.AddStaticArpEntry("10.1.1.50", "00-11-22-aa-bb-cc");
    EXPECT_EQ(m_tables.calls,
              (std::vector<std::string>{"flush 3", "create 3", "flush 4", "create 4"}));
    ASSERT_EQ(m_tables.created.size(), 2u);
    const IpNetRow& row = m_tables.created[0];
    EXPECT_EQ(row.dwAddr, Addr("10.1.1.50"));
    EXPECT_EQ(row.dwPhysAddrLen, 6u);
    const std::uint8_t expected[8] = {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc, 0, 0};
    EXPECT_TRUE(std::equal(expected, expected + 8, row.bPhysAddr));
    EXPECT_EQ(row.dwType, IPNET_TYPE_STATIC);
}

TEST_F(NicTableFake, UpperCaseMacGivesTheSameBytes) {
    m_nic.m_nicTable[0] = NIC_INFO{3, "10.1.1.1"};
    m_nic.AddStaticArpEntry("10.1.1.50", "00-11-22-AA-BB-CC");
    ASSERT_EQ(m_tables.created.size(), 1u);
    EXPECT_EQ(m_tables.created[0].bPhysAddr[3], 0xaa);
    EXPECT_EQ(m_tables.created[0].bPhysAddr[5], 0xcc);
}

TEST_F(NicTableFake, EmptySlotIsPassedOver) {
    m_nic.m_nicTable[0] = NIC_INFO{3, "10.1.1.1"};
    m_nic.AddStaticArpEntry("10.1.1.50", "00-11-22-aa-bb-cc");
    EXPECT_EQ(m_tables.calls, (std::vector<std::string>{"flush 3", "create 3"}));
}

struct MalformedCase {
    const char* name;
    const char* ip;
    const char* mac;
};

class NicTableMalformed : public NicTableFake,
                          public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(NicTableMalformed, WritesNothingAndFlushesNothing) {
    m_nic.m_nicTable[0] = NIC_INFO{3, "10.1.1.1"};
    m_nic.m_nicTable[1] = NIC_INFO{4, "10.2.1.1"};
    m_nic.AddStaticArpEntry(GetParam().ip, GetParam().mac);
    EXPECT_TRUE(m_tables.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NicTableMalformed,
    ::testing::Values(MalformedCase{"ShortIp", "10.1.1", "00-11-22-aa-bb-cc"},
                      MalformedCase{"EmptyIp", "", "00-11-22-aa-bb-cc"},
                      MalformedCase{"NullIp", nullptr, "00-11-22-aa-bb-cc"},
                      MalformedCase{"IpWithText", "10.1.1.50x", "00-11-22-aa-bb-cc"},
                      MalformedCase{"ShortMac", "10.1.1.50", "00-11-22-aa-bb"},
                      MalformedCase{"LongMac", "10.1.1.50", "00-11-22-aa-bb-cc-dd"},
                      MalformedCase{"ColonMac", "10.1.1.50", "00:11:22:aa:bb:cc"},
                      MalformedCase{"NotHex", "10.1.1.50", "0g-11-22-aa-bb-cc"},
                      MalformedCase{"EmptyMac", "10.1.1.50", ""},
                      MalformedCase{"NullMac", "10.1.1.50", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

IpNetRow NetRow(std::uint32_t index, const char* ip, std::uint8_t last) {
    IpNetRow row;
    row.dwIndex = index;
    row.dwAddr = Addr(ip);
    row.dwPhysAddrLen = 6;
    const std::uint8_t mac[6] = {0x00, 0x80, 0x45, 0x0a, 0xbc, last};
    std::copy(mac, mac + 6, row.bPhysAddr);
    row.dwType = 3;
    return row;
}

TEST_F(NicTableFake, LookupTakesTheLastMatchingRow) {
    m_tables.netRows = {NetRow(3, "10.1.1.50", 0x01), NetRow(3, "10.1.1.51", 0x02),
                        NetRow(4, "10.1.1.50", 0xef)};
    EXPECT_EQ(m_nic.LookupArpMac("10.1.1.50"), "00-80-45-0a-bc-ef");
    EXPECT_EQ(m_nic.LookupArpMac("10.1.1.51"), "00-80-45-0a-bc-02");
    EXPECT_EQ(m_nic.LookupArpMac("10.1.1.52"), "");
    EXPECT_EQ(m_nic.LookupArpMac(""), "");
    EXPECT_EQ(m_nic.LookupArpMac(nullptr), "");
}

TEST_F(NicTableFake, UnreadableNeighbourTableGivesEmptyText) {
    m_tables.netRows = {NetRow(3, "10.1.1.50", 0x01)};
    m_tables.netOk = false;
    EXPECT_EQ(m_nic.LookupArpMac("10.1.1.50"), "");
}

// The real kernel tables, in a namespace with a veth pair va/vb built by the test.
class NicTableNetns : public nt_test::NetnsTest {
  protected:
    void SetUp() override {
        NetnsTest::SetUp();
        if (IsSkipped()) return;
        m_ns = Name("nic");
        AddVethNamespace(m_ns, &m_va, &m_vb);
        if (HasFatalFailure()) return;
        // The interface listed first (the lower index) carries two addresses.
        m_first = m_va < m_vb ? "va" : "vb";
        m_second = m_va < m_vb ? "vb" : "va";
    }

    // Runs op on the namespace's own tables.
    template <typename Op>
    void InNs(Op&& op) {
        ASSERT_TRUE(nt_test::RunInNetns(m_ns, [&] { op(m_nic); }));
    }

    std::vector<std::string> Neighbours(const std::string& dev) {
        std::vector<std::string> lines;
        std::istringstream in(IpOut(m_ns, "-4 neigh show dev " + dev));
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

    void TakeBothInterfaces() {
        ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.1/24 dev " + m_first));
        ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.2/24 dev " + m_first));
        ASSERT_TRUE(Ip(m_ns, "addr add 10.83.2.1/24 dev " + m_second));
        InNs([](NicTable& nic) { nic.RefreshNicTable(); });
    }

    std::string m_ns;
    unsigned m_va = 0;
    unsigned m_vb = 0;
    std::string m_first;
    std::string m_second;
    NicTable m_nic{SystemNetTables()};
};

TEST_F(NicTableNetns, TwoAddressesOnOneInterfaceAndASecondInterface) {
    TakeBothInterfaces();
    EXPECT_EQ(m_nic.m_nicTable[0].dwIfIndex, IfIndex(m_ns, m_first));
    EXPECT_EQ(m_nic.m_nicTable[0].strIp, "10.83.1.1");
    EXPECT_EQ(m_nic.m_nicTable[1].dwIfIndex, IfIndex(m_ns, m_second));
    EXPECT_EQ(m_nic.m_nicTable[1].strIp, "10.83.2.1");
}

TEST_F(NicTableNetns, LoopbackUpIsTheFirstSlot) {
    ASSERT_TRUE(Ip(m_ns, "link set lo up"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.1/24 dev " + m_first));
    InNs([](NicTable& nic) { nic.RefreshNicTable(); });
    EXPECT_EQ(m_nic.m_nicTable[0].dwIfIndex, 1u);
    EXPECT_EQ(m_nic.m_nicTable[0].strIp, "127.0.0.1");
    EXPECT_EQ(m_nic.m_nicTable[1].strIp, "10.83.1.1");
}

TEST_F(NicTableNetns, OneInterfaceOnlyLeavesSlotOneEmpty) {
    // Loopback stays down, so it has no address; only the first veth end has one.
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.1/24 dev " + m_first));
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.9 lladdr 02:00:00:00:00:09 dev " + m_second + " nud permanent"));
    InNs([](NicTable& nic) { nic.RefreshNicTable(); });
    EXPECT_EQ(m_nic.m_nicTable[0].strIp, "10.83.1.1");
    EXPECT_EQ(m_nic.m_nicTable[1].dwIfIndex, 0u);
    EXPECT_EQ(m_nic.m_nicTable[1].strIp, "");

    // A static entry goes to the one interface taken; the empty slot reaches no other.
    InNs([](NicTable& nic) { nic.AddStaticArpEntry("10.83.1.50", "00-11-22-aa-bb-cc"); });
    EXPECT_EQ(Neighbours(m_first),
              std::vector<std::string>{"10.83.1.50 lladdr 00:11:22:aa:bb:cc PERMANENT"});
    EXPECT_EQ(Neighbours(m_second),
              std::vector<std::string>{"10.83.1.9 lladdr 02:00:00:00:00:09 PERMANENT"});
}

TEST_F(NicTableNetns, RefreshFlushesEveryEntryOfTheInterfacesTaken) {
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.1/24 dev " + m_first));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.2.1/24 dev " + m_second));
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.70 lladdr 02:00:00:00:00:70 dev " + m_first + " nud permanent"));
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.71 lladdr 02:00:00:00:00:71 dev " + m_first + " nud reachable"));
    ASSERT_TRUE(
        Ip(m_ns, "neigh add 10.83.2.72 lladdr 02:00:00:00:00:72 dev " + m_second + " nud stale"));
    InNs([](NicTable& nic) { nic.RefreshNicTable(); });
    EXPECT_TRUE(Neighbours(m_first).empty());
    EXPECT_TRUE(Neighbours(m_second).empty());
}

TEST_F(NicTableNetns, StaticEntryLeavesOnlyTheLastCamera) {
    TakeBothInterfaces();
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.71 lladdr 02:00:00:00:00:71 dev " + m_first + " nud reachable"));
    InNs([](NicTable& nic) { nic.AddStaticArpEntry("10.83.1.50", "00-11-22-aa-bb-cc"); });
    const std::vector<std::string> first{"10.83.1.50 lladdr 00:11:22:aa:bb:cc PERMANENT"};
    EXPECT_EQ(Neighbours(m_first), first);
    EXPECT_EQ(Neighbours(m_second), first);

    std::string found;
    std::string unknown = "x";
    InNs([&](NicTable& nic) {
        found = nic.LookupArpMac("10.83.1.50");
        unknown = nic.LookupArpMac("10.83.1.99");
    });
    EXPECT_EQ(found, "00-11-22-aa-bb-cc");
    EXPECT_EQ(unknown, "");

    // The next camera's entry removes the first one.
    InNs([](NicTable& nic) { nic.AddStaticArpEntry("10.83.1.51", "00-80-45-0a-bc-de"); });
    const std::vector<std::string> second{"10.83.1.51 lladdr 00:80:45:0a:bc:de PERMANENT"};
    EXPECT_EQ(Neighbours(m_first), second);
    EXPECT_EQ(Neighbours(m_second), second);
}

TEST_F(NicTableNetns, LaterRowDecidesWhenTwoInterfacesHoldTheAddress) {
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.83.1.60 lladdr 02:00:00:00:00:0a dev va nud permanent"));
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.83.1.60 lladdr 02:00:00:00:00:0b dev vb nud permanent"));
    // The outside witness lists the same dump; its last line is the later row.
    std::istringstream in(IpOut(m_ns, "-4 neigh show 10.83.1.60"));
    std::string last;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) last = line;
    }
    ASSERT_NE(last.find("lladdr 02:00:00:00:00:0"), std::string::npos) << last;
    const char digit = last[last.find("lladdr ") + 7 + 16];
    std::string found;
    InNs([&](NicTable& nic) { found = nic.LookupArpMac("10.83.1.60"); });
    EXPECT_EQ(found, std::string("02-00-00-00-00-0") + digit);
}

TEST_F(NicTableNetns, MalformedTextsWriteNothing) {
    TakeBothInterfaces();
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.70 lladdr 02:00:00:00:00:70 dev " + m_first + " nud permanent"));
    InNs([](NicTable& nic) {
        nic.AddStaticArpEntry("10.83.1", "00-11-22-aa-bb-cc");
        nic.AddStaticArpEntry("10.83.1.50", "00:11:22:aa:bb:cc");
    });
    EXPECT_EQ(Neighbours(m_first),
              std::vector<std::string>{"10.83.1.70 lladdr 02:00:00:00:00:70 PERMANENT"});
    EXPECT_TRUE(Neighbours(m_second).empty());
}

}  // namespace
