#include "lan/NicTable.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/DebugLog.h"
#include "support/FakeNetTables.h"
#include "support/NetnsTest.h"
#include "support/RecordingDebugLog.h"

namespace {

std::uint32_t Addr(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// The same address in host order, as the core holds it.
std::uint32_t HostIp(const char* text) {
    return ntohl(Addr(text));
}

std::string HostText(std::uint32_t host) {
    in_addr a{};
    a.s_addr = htonl(host);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// "02-11-22-aa-bb-cc" as its six bytes.
MacAddress MacBytes(const char* text) {
    return ParseMac(text, "-").value_or(MacAddress{});
}

// A MAC the neighbour table gave, written as the list shows it; "" for none.
std::string MacOf(const std::optional<MacAddress>& mac) {
    if (!mac) return "";
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", (*mac)[0], (*mac)[1],
                  (*mac)[2], (*mac)[3], (*mac)[4], (*mac)[5]);
    return text;
}

std::map<std::string, std::string> MacTexts(const std::map<std::uint32_t, MacAddress>& macs) {
    std::map<std::string, std::string> texts;
    for (const auto& [address, mac] : macs) texts[HostText(address)] = MacOf(mac);
    return texts;
}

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
        // The neighbour rows are what each case sets, whatever the table is given.
        m_tables.keepsWrites = false;
    }

    // The search's slots as a refresh takes them, each a connected Ethernet interface with one
    // address; what the refresh asked of the tables is forgotten.
    struct Slot {
        std::uint32_t dwIfIndex;
        const char* ip;
        const char* name;
    };
    void TakeSlots(const std::vector<Slot>& slots) {
        m_tables.addressesOk = m_tables.interfacesOk = true;
        m_tables.addresses.clear();
        m_tables.interfaces.clear();
        for (const Slot& slot : slots) {
            m_tables.addresses.push_back({Addr(slot.ip), slot.dwIfIndex});
            NetInterfaceRow link;
            link.dwIndex = slot.dwIfIndex;
            link.name = slot.name;
            link.up = link.running = link.ethernet = true;
            m_tables.interfaces.push_back(link);
        }
        m_nic.RefreshNicTable();
        ASSERT_EQ(m_nic.SelectedCount(), static_cast<int>(slots.size()));
        m_tables.calls.clear();
        g_lines.clear();
    }

    DebugLines m_debug{&Collect};
    FakeNetTables m_tables;
    NicTable m_nic{m_tables, m_debug};
};

// Interface kinds as the kernel reports them.
NetInterfaceRow Link(std::uint32_t index, const char* name, bool up, bool running, bool ethernet,
                     bool loopback = false) {
    NetInterfaceRow row;
    row.dwIndex = index;
    row.name = name;
    row.up = up;
    row.running = running;
    row.ethernet = ethernet;
    row.loopback = loopback;
    return row;
}
NetInterfaceRow Loopback(std::uint32_t index) {
    return Link(index, "lo", true, true, false, true);
}
NetInterfaceRow Connected(std::uint32_t index, const char* name) {
    return Link(index, name, true, true, true);
}

struct Taken {
    std::uint32_t index;
    std::string ip;
    std::string name;
    bool operator==(const Taken&) const = default;
};
void PrintTo(const Taken& t, std::ostream* os) {
    *os << t.index << ":" << t.ip << ":" << t.name;
}

struct RefreshCase {
    const char* name;
    std::vector<NetInterfaceRow> links;
    std::vector<IpAddrRow> rows;
    std::vector<Taken> taken;
};

class NicTableRefresh : public NicTableFake, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(NicTableRefresh, SelectsTheConnectedEthernetInterfacesInListOrder) {
    const RefreshCase& c = GetParam();
    TakeSlots({{9, "10.9.9.9", "old0"}});  // an earlier refresh
    m_tables.addresses = c.rows;
    m_tables.interfaces = c.links;
    m_nic.RefreshNicTable();

    // The slots in use come first; the rest stay empty.
    std::vector<Taken> taken;
    bool emptySeen = false;
    for (const NIC_INFO& entry : m_nic.Slots()) {
        if (entry.dwIfIndex == 0) {
            emptySeen = true;
            EXPECT_EQ(entry.dwIp, 0u);
            EXPECT_EQ(entry.strName, "");
            continue;
        }
        EXPECT_FALSE(emptySeen) << "a slot in use after an empty one";
        taken.push_back({entry.dwIfIndex, HostText(entry.dwIp), entry.strName});
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(m_nic.SelectedCount(), static_cast<int>(c.taken.size()));

    // Each interface taken is flushed once, in order; no other interface is touched.
    std::vector<std::string> expected{"addr", "links"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < c.taken.size(); ++i) {
        expected.push_back("flush " + std::to_string(c.taken[i].index));
        lines.push_back("[NIC(" + std::to_string(i + 1) + ")]" + std::to_string(c.taken[i].index) +
                        ":" + c.taken[i].ip + "\n");
    }
    EXPECT_EQ(m_tables.calls, expected);
    EXPECT_EQ(g_lines, lines);
}

std::vector<NetInterfaceRow> NineEthernet() {
    std::vector<NetInterfaceRow> links{Loopback(1)};
    for (std::uint32_t i = 2; i <= 10; ++i) {
        links.push_back(Connected(i, i % 2 ? "ethodd" : "etheven"));
    }
    return links;
}
std::vector<IpAddrRow> NineAddresses() {
    std::vector<IpAddrRow> rows{{Addr("127.0.0.1"), 1}};
    for (std::uint32_t i = 2; i <= 10; ++i) {
        rows.push_back({Addr(("10.0." + std::to_string(i) + ".1").c_str()), i});
    }
    return rows;
}
std::vector<Taken> FirstEight() {
    std::vector<Taken> taken;
    for (std::uint32_t i = 2; i <= 9; ++i) {
        taken.push_back({i, "10.0." + std::to_string(i) + ".1", i % 2 ? "ethodd" : "etheven"});
    }
    return taken;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NicTableRefresh,
    ::testing::Values(
        RefreshCase{"LoopbackOnly", {Loopback(1)}, {{Addr("127.0.0.1"), 1}}, {}},
        RefreshCase{"LoopbackAndOneInterface",
                    {Loopback(1), Connected(2, "eth0")},
                    {{Addr("127.0.0.1"), 1}, {Addr("10.77.0.1"), 2}},
                    {{2, "10.77.0.1", "eth0"}}},
        // An installer's laptop: the uplink is taken too (a camera may hang there), the
        // bridge without carrier is not, and the camera adapter that came last is.
        RefreshCase{"LaptopWithUplinkBridgeAndCameraAdapter",
                    {Loopback(1), Connected(2, "wlan0"), Link(3, "docker0", true, false, true),
                     Connected(4, "enx00e04c")},
                    {{Addr("127.0.0.1"), 1},
                     {Addr("192.0.2.10"), 2},
                     {Addr("172.17.0.1"), 3},
                     {Addr("10.77.0.1"), 4}},
                    {{2, "192.0.2.10", "wlan0"}, {4, "10.77.0.1", "enx00e04c"}}},
        RefreshCase{"TwoCameraInterfaces",
                    {Loopback(1), Connected(5, "pc0"), Connected(6, "pc1")},
                    {{Addr("127.0.0.1"), 1}, {Addr("10.77.0.1"), 5}, {Addr("10.78.0.1"), 6}},
                    {{5, "10.77.0.1", "pc0"}, {6, "10.78.0.1", "pc1"}}},
        RefreshCase{"TwoAddressesOnOneInterfaceTakeTheFirst",
                    {Connected(3, "eth0"), Connected(4, "eth1")},
                    {{Addr("10.1.1.1"), 3}, {Addr("10.2.1.1"), 4}, {Addr("10.1.1.2"), 3}},
                    {{3, "10.1.1.1", "eth0"}, {4, "10.2.1.1", "eth1"}}},
        RefreshCase{"TunnelIsNotEthernet",
                    {Link(3, "tun0", true, true, false), Connected(4, "eth0")},
                    {{Addr("10.8.0.2"), 3}, {Addr("10.1.1.1"), 4}},
                    {{4, "10.1.1.1", "eth0"}}},
        RefreshCase{"InterfaceSwitchedOffOrWithoutCarrier",
                    {Link(3, "eth0", false, false, true), Link(4, "eth1", true, false, true)},
                    {{Addr("10.1.1.1"), 3}, {Addr("10.2.1.1"), 4}},
                    {}},
        RefreshCase{"NineInterfacesEightTaken", NineEthernet(), NineAddresses(), FirstEight()},
        // Rows the interface table does not know, or index 0, are never taken.
        RefreshCase{"UnknownInterfaceAndIndexZero",
                    {Connected(4, "eth0")},
                    {{Addr("10.1.1.1"), 3}, {Addr("10.2.1.1"), 0}, {Addr("10.3.1.1"), 4}},
                    {{4, "10.3.1.1", "eth0"}}},
        RefreshCase{"EmptyList", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel names a search asks for narrow the selection; an interface named but not
// connected, or a name no interface has, adds nothing.
struct NarrowCase {
    const char* name;
    std::vector<std::string> only;
    std::vector<std::uint32_t> taken;
};

class NicTableNarrowing : public NicTableFake, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(NicTableNarrowing, TakesOnlyTheNamedConnectedInterfacesInListOrder) {
    const NarrowCase& c = GetParam();
    m_tables.interfaces = {Loopback(1), Connected(2, "wlan0"),
                           Link(3, "docker0", true, false, true), Connected(4, "enx00e04c"),
                           Connected(5, "eth1")};
    m_tables.addresses = {{Addr("127.0.0.1"), 1},
                          {Addr("192.0.2.10"), 2},
                          {Addr("172.17.0.1"), 3},
                          {Addr("10.77.0.1"), 4},
                          {Addr("10.78.0.1"), 5}};
    m_nic.RefreshNicTable(c.only);
    std::vector<std::uint32_t> taken;
    taken.reserve(kNicSlots);
    for (int slot = 0; slot < m_nic.SelectedCount(); ++slot)
        taken.push_back(m_nic.Slots()[slot].dwIfIndex);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(m_nic.Slots()[c.taken.size()].dwIfIndex, 0u);
    // Only what is taken is flushed.
    std::vector<std::string> expected{"addr", "links"};
    for (const std::uint32_t index : c.taken) expected.push_back("flush " + std::to_string(index));
    EXPECT_EQ(m_tables.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NicTableNarrowing,
                         ::testing::Values(NarrowCase{"NoNameTakesEvery", {}, {2, 4, 5}},
                                           NarrowCase{"OneName", {"enx00e04c"}, {4}},
                                           NarrowCase{
                                               "TwoNamesInAnotherOrder", {"eth1", "wlan0"}, {2, 5}},
                                           NarrowCase{"NamedButWithoutCarrier", {"docker0"}, {}},
                                           NarrowCase{"NamedLoopback", {"lo"}, {}},
                                           NarrowCase{"UnknownName", {"eth9"}, {}},
                                           NarrowCase{"NamesAreExact", {"WLAN0", "enx"}, {}},
                                           NarrowCase{"KnownAndUnknown", {"eth9", "eth1"}, {5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NicTableFake, UnreadableTablesEmptyEverySlot) {
    for (const bool addrOk : {false, true}) {
        TakeSlots({{3, "10.1.1.1", "eth0"}, {4, "10.2.1.1", "eth1"}});
        m_tables.addressesOk = addrOk;
        m_tables.interfacesOk = !addrOk;
        m_tables.addresses = {{Addr("10.1.1.1"), 3}};
        m_tables.interfaces = {Connected(3, "eth0")};
        m_tables.calls.clear();
        m_nic.RefreshNicTable();
        EXPECT_EQ(m_nic.SelectedCount(), 0);
        EXPECT_EQ(m_nic.Slots()[0].dwIp, 0u);
        EXPECT_EQ(m_nic.Slots()[1].dwIfIndex, 0u);
        for (const std::string& call : m_tables.calls)
            EXPECT_EQ(call.rfind("flush", 0), std::string::npos);
    }
}

TEST_F(NicTableFake, StaticEntryGoesToTheCamerasOwnInterfaceOnly) {
    TakeSlots({{3, "10.1.1.1", "eth0"}, {4, "10.2.1.1", "eth1"}});
    EXPECT_TRUE(m_nic.AddStaticArpEntry(HostIp("10.2.1.50"), MacBytes("02-11-22-aa-bb-cc"), 4));
    EXPECT_EQ(m_tables.calls, (std::vector<std::string>{"flush 4", "create 4"}));
    ASSERT_EQ(m_tables.created.size(), 1u);
    const IpNetRow& row = m_tables.created[0];
    EXPECT_EQ(row.dwIndex, 4u);
    EXPECT_EQ(row.dwAddr, Addr("10.2.1.50"));
    EXPECT_EQ(row.dwPhysAddrLen, 6u);
    const std::uint8_t expected[8] = {0x02, 0x11, 0x22, 0xaa, 0xbb, 0xcc, 0, 0};
    EXPECT_TRUE(std::equal(expected, expected + 8, row.bPhysAddr));
    EXPECT_EQ(row.dwType, IPNET_TYPE_STATIC);
}

// The entry a setting writes from its numbers is the one the row's numbers write.
TEST_F(NicTableFake, TheSettingsNumbersWriteTheSameEntryAsTheRowsNumbers) {
    TakeSlots({{4, "10.2.1.1", "eth1"}});
    EXPECT_TRUE(m_nic.AddStaticArpEntry(0x0A020132u, MacAddress{0x02, 0x11, 0x22, 0xaa, 0xbb, 0xcc},
                                        4, NicTable::Flush::Keep));
    EXPECT_TRUE(m_nic.AddStaticArpEntry(HostIp("10.2.1.50"), MacBytes("02-11-22-aa-bb-cc"), 4,
                                        NicTable::Flush::Keep));
    ASSERT_EQ(m_tables.created.size(), 2u);
    EXPECT_EQ(m_tables.created[0].dwAddr, Addr("10.2.1.50"));
    EXPECT_EQ(m_tables.created[1].dwAddr, Addr("10.2.1.50"));
    EXPECT_TRUE(std::equal(m_tables.created[0].bPhysAddr, m_tables.created[0].bPhysAddr + 6,
                           m_tables.created[1].bPhysAddr));
}

TEST_F(NicTableFake, AnInterfaceTheSearchDidNotTakeIsNeverTouched) {
    TakeSlots({{3, "10.1.1.1", "eth0"}});
    for (const std::uint32_t index : {0u, 2u, 4u}) {
        EXPECT_FALSE(
            m_nic.AddStaticArpEntry(HostIp("10.1.1.50"), MacBytes("02-11-22-aa-bb-cc"), index));
    }
    EXPECT_TRUE(m_tables.calls.empty());
}

// Addresses that name no neighbour: a row without an address (0.0.0.0) and the broadcast
// address. (A row's texts are read where the frame is: a text that holds no address never gets
// this far.)
struct NoNeighbourCase {
    const char* name;
    std::uint32_t address;
};

class NicTableNoNeighbour : public NicTableFake,
                            public ::testing::WithParamInterface<NoNeighbourCase> {};

TEST_P(NicTableNoNeighbour, WritesNothingAndFlushesNothing) {
    TakeSlots({{3, "10.1.1.1", "eth0"}});
    const MacAddress mac{0x02, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
    EXPECT_FALSE(m_nic.AddStaticArpEntry(GetParam().address, mac, 3));
    EXPECT_FALSE(m_nic.AddStaticArpEntry(GetParam().address, mac, 3, NicTable::Flush::Keep));
    EXPECT_TRUE(m_tables.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, NicTableNoNeighbour,
                         ::testing::Values(NoNeighbourCase{"NoAddress", 0u},
                                           NoNeighbourCase{"Broadcast", 0xFFFFFFFFu}),
                         [](const auto& info) { return std::string(info.param.name); });

IpNetRow NetRow(std::uint32_t index, const char* ip, std::uint8_t last) {
    IpNetRow row;
    row.dwIndex = index;
    row.dwAddr = Addr(ip);
    row.dwPhysAddrLen = 6;
    const std::uint8_t mac[6] = {0x02, 0x00, 0x00, 0x0a, 0xbc, last};
    std::copy(mac, mac + 6, row.bPhysAddr);
    row.dwType = 3;
    return row;
}

// The row the system holds for an address it asked for and no device answered: marked invalid,
// without a hardware address (Linux's INCOMPLETE or FAILED), or marked invalid with an all-zero
// one (as Windows lists it).
IpNetRow UnansweredRow(std::uint32_t index, const char* ip, bool withZeroMac) {
    IpNetRow row;
    row.dwIndex = index;
    row.dwAddr = Addr(ip);
    row.dwPhysAddrLen = withZeroMac ? 6 : 0;
    row.dwType = IPNET_TYPE_INVALID;
    return row;
}

TEST_F(NicTableFake, LookupTakesTheLastMatchingRow) {
    m_tables.neighbours = {NetRow(3, "10.1.1.50", 0x01), NetRow(3, "10.1.1.51", 0x02),
                        NetRow(4, "10.1.1.50", 0xef)};
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.50"))), "02-00-00-0a-bc-ef");
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.51"))), "02-00-00-0a-bc-02");
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.52"))), "");
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(0u)), "");
}

// A row that names no device never decides: the camera's own entry stands, also when the
// system lists an unanswered one for the address after it (on another interface, say).
TEST_F(NicTableFake, ARowThatNamesNoDeviceDecidesNothing) {
    for (const bool withZeroMac : {false, true}) {
        SCOPED_TRACE(withZeroMac ? "invalid, zero MAC" : "invalid, no MAC");
        m_tables.neighbours = {NetRow(3, "10.1.1.50", 0x01),
                            UnansweredRow(4, "10.1.1.50", withZeroMac),
                            UnansweredRow(3, "10.1.1.51", withZeroMac)};
        EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.50"))), "02-00-00-0a-bc-01");
        EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.51"))), "");
        EXPECT_EQ(MacTexts(m_nic.ReadArpMacs()),
                  (std::map<std::string, std::string>{{"10.1.1.50", "02-00-00-0a-bc-01"}}));
    }
}

// The same address behind two interfaces is two devices: asked with its interface, the lookup
// takes only that interface's rows.
TEST_F(NicTableFake, LookupWithAnInterfaceTakesOnlyItsRows) {
    m_tables.neighbours = {NetRow(3, "10.1.1.50", 0x01), NetRow(4, "10.1.1.50", 0xef),
                        NetRow(3, "10.1.1.51", 0x02)};
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.50"), 3)), "02-00-00-0a-bc-01");
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.50"), 4)), "02-00-00-0a-bc-ef");
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.50"), 5)), "");
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.51"), 4)), "");
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.50"), 0)), "02-00-00-0a-bc-ef");
}

TEST(AddressTurns, OneTurnPerInterfaceAndAddress) {
    AddressTurns turns;
    AddressTurns::Turn moved;
    {
        AddressTurns::Turn held = turns.Take(2, 0xC0A8005Au);  // 192.168.0.90 on interface 2
        EXPECT_TRUE(held.Held());
        EXPECT_TRUE(turns.IsHeld(2, 0xC0A8005Au));
        EXPECT_FALSE(moved.Held());
        moved = std::move(held);
    }
    // Moved, the turn is still held, once: the end of the turn it was moved from let nothing go.
    EXPECT_TRUE(moved.Held());
    EXPECT_TRUE(turns.IsHeld(2, 0xC0A8005Au));
    // Another interface or another address is another camera: taken at once, beside it.
    const AddressTurns::Turn otherInterface = turns.Take(3, 0xC0A8005Au);
    const AddressTurns::Turn otherAddress = turns.Take(2, 0xC0A8005Bu);
    EXPECT_TRUE(turns.IsHeld(3, 0xC0A8005Au));
    EXPECT_TRUE(turns.IsHeld(2, 0xC0A8005Bu));
    moved.Release();
    EXPECT_FALSE(moved.Held());
    EXPECT_FALSE(turns.IsHeld(2, 0xC0A8005Au));
    EXPECT_TRUE(turns.IsHeld(3, 0xC0A8005Au));
    {
        const AddressTurns::Turn scoped = turns.Take(2, 0xC0A8005Au);
        EXPECT_TRUE(turns.IsHeld(2, 0xC0A8005Au));
    }
    EXPECT_FALSE(turns.IsHeld(2, 0xC0A8005Au));
}

// A second taker of the same turn waits until the first lets go, also when the turn is let go
// on another thread than the one that took it (a setting takes it on one thread and ends on
// its worker).
TEST(AddressTurns, ASecondTakerWaitsUntilTheFirstLetsGo) {
    AddressTurns turns;
    AddressTurns::Turn first = turns.Take(2, 0xC0A8005Au);
    std::atomic<bool> taken{false};
    std::thread second([&] {
        const AddressTurns::Turn turn = turns.Take(2, 0xC0A8005Au);
        taken.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    std::thread releaser([turn = std::move(first)]() mutable { turn.Release(); });
    releaser.join();
    second.join();
    EXPECT_TRUE(taken.load());
    EXPECT_FALSE(turns.IsHeld(2, 0xC0A8005Au));
}

// The page launch writes its entry only once the camera being asked at that address is done;
// a camera at another address does not hold it up.
TEST_F(NicTableFake, ThePageLaunchsEntryWaitsForTheTurnOfItsAddress) {
    TakeSlots({{4, "10.2.1.1", "eth1"}});
    AddressTurns::Turn other = m_nic.Turns().Take(4, 0x0A020133u);  // 10.2.1.51
    EXPECT_TRUE(
        m_nic.AddStaticArpEntryInTurn(HostIp("10.2.1.50"), MacBytes("02-11-22-aa-bb-cc"), 4));
    EXPECT_EQ(m_tables.calls, (std::vector<std::string>{"flush 4", "create 4"}));

    AddressTurns::Turn asked = m_nic.Turns().Take(4, 0x0A020132u);  // 10.2.1.50
    std::atomic<bool> written{false};
    std::thread launch([&] {
        written.store(
            m_nic.AddStaticArpEntryInTurn(HostIp("10.2.1.50"), MacBytes("02-11-22-aa-bb-dd"), 4));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written.load());
    EXPECT_EQ(m_tables.created.size(), 1u);
    asked.Release();
    launch.join();
    EXPECT_TRUE(written.load());
    ASSERT_EQ(m_tables.created.size(), 2u);
    EXPECT_EQ(m_tables.created[1].bPhysAddr[5], 0xdd);
    EXPECT_FALSE(m_nic.Turns().IsHeld(4, 0x0A020132u));
    // A row without an address writes nothing.
    EXPECT_FALSE(m_nic.AddStaticArpEntryInTurn(0u, MacBytes("02-11-22-aa-bb-dd"), 4));
    EXPECT_FALSE(m_nic.Turns().IsHeld(4, 0u));
    EXPECT_EQ(m_tables.created.size(), 2u);
}

TEST_F(NicTableFake, UnreadableNeighbourTableGivesNoMac) {
    m_tables.neighbours = {NetRow(3, "10.1.1.50", 0x01)};
    m_tables.neighboursOk = false;
    EXPECT_EQ(MacOf(m_nic.LookupArpMac(HostIp("10.1.1.50"))), "");
}

// The whole neighbour table in one read: each address with the MAC of its last row.
struct ReadCase {
    const char* name;
    std::vector<IpNetRow> rows;
    bool readable;
    std::map<std::string, std::string> macs;
};

class NicTableReadArpMacs : public NicTableFake, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(NicTableReadArpMacs, TheLastRowOfAnAddressWins) {
    const ReadCase& c = GetParam();
    m_tables.neighbours = c.rows;
    m_tables.neighboursOk = c.readable;
    EXPECT_EQ(MacTexts(m_nic.ReadArpMacs()), c.macs);
    EXPECT_EQ(m_tables.calls, std::vector<std::string>{"neigh"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, NicTableReadArpMacs,
    ::testing::Values(
        ReadCase{"Empty", {}, true, {}},
        ReadCase{
            "OneRow", {NetRow(3, "10.1.1.50", 0x01)}, true, {{"10.1.1.50", "02-00-00-0a-bc-01"}}},
        ReadCase{"TwoAddresses",
                 {NetRow(3, "10.1.1.50", 0x01), NetRow(3, "10.1.1.51", 0x02)},
                 true,
                 {{"10.1.1.50", "02-00-00-0a-bc-01"}, {"10.1.1.51", "02-00-00-0a-bc-02"}}},
        ReadCase{"SameAddressOnTwoInterfaces",
                 {NetRow(3, "10.1.1.50", 0x01), NetRow(3, "10.1.1.51", 0x02),
                  NetRow(4, "10.1.1.50", 0xef)},
                 true,
                 {{"10.1.1.50", "02-00-00-0a-bc-ef"}, {"10.1.1.51", "02-00-00-0a-bc-02"}}},
        ReadCase{"LaterRowBackToTheFirstMac",
                 {NetRow(3, "10.1.1.50", 0x01), NetRow(4, "10.1.1.50", 0xef),
                  NetRow(5, "10.1.1.50", 0x01)},
                 true,
                 {{"10.1.1.50", "02-00-00-0a-bc-01"}}},
        ReadCase{"Unreadable", {NetRow(3, "10.1.1.50", 0x01)}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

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
        ASSERT_NO_THROW(nt_test::RunInNetns(m_ns, [&] { op(m_nic); }));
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
    EXPECT_EQ(m_nic.SelectedCount(), 2);
    EXPECT_EQ(m_nic.Slots()[0].dwIfIndex, IfIndex(m_ns, m_first));
    EXPECT_EQ(m_nic.Slots()[0].dwIp, HostIp("10.83.1.1"));
    EXPECT_EQ(m_nic.Slots()[0].strName, m_first);
    EXPECT_EQ(m_nic.Slots()[1].dwIfIndex, IfIndex(m_ns, m_second));
    EXPECT_EQ(m_nic.Slots()[1].dwIp, HostIp("10.83.2.1"));
    EXPECT_EQ(m_nic.Slots()[1].strName, m_second);
}

// What the kernel reports for each kind of interface a real PC has: loopback, a bridge without
// a port (docker0), a tunnel with its carrier up, an interface switched off, and the one
// camera interface.
TEST_F(NicTableNetns, OnlyTheConnectedEthernetInterfaceIsTaken) {
    ASSERT_TRUE(Ip(m_ns, "link set lo up"));
    // A container bridge whose last container has gone: up, without carrier.
    ASSERT_TRUE(Ip(m_ns, "link add docker0 type bridge"));
    ASSERT_TRUE(Ip(m_ns, "addr add 172.17.0.1/16 dev docker0"));
    ASSERT_TRUE(Ip(m_ns, "link set docker0 up"));
    ASSERT_TRUE(Ip(m_ns, "link add vethc type veth peer name vethd"));
    ASSERT_TRUE(Ip(m_ns, "link set vethc master docker0"));
    ASSERT_TRUE(Ip(m_ns, "link del vethc"));
    ASSERT_NE(IpOut(m_ns, "link show docker0").find("NO-CARRIER"), std::string::npos);
    ASSERT_TRUE(Ip(m_ns, "link add vc type veth peer name vd"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.3.1/24 dev vc"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.1/24 dev " + m_first));

    // A tunnel has carrier while a process holds it open.
    int tun = -1;
    ASSERT_NO_THROW(nt_test::RunInNetns(m_ns, [&] {
        tun = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        if (tun < 0) return;
        ifreq req{};
        req.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::snprintf(req.ifr_name, sizeof req.ifr_name, "tun0");
        if (::ioctl(tun, TUNSETIFF, &req) != 0) {
            ::close(tun);
            tun = -1;
        }
    }));
    if (tun >= 0) {
        ASSERT_TRUE(Ip(m_ns, "addr add 10.8.0.2/24 dev tun0"));
        ASSERT_TRUE(Ip(m_ns, "link set tun0 up"));
        ASSERT_NE(IpOut(m_ns, "link show tun0").find("LOWER_UP"), std::string::npos);
    } else {
        std::printf("note: /dev/net/tun is not available; the tunnel case is left out\n");
    }

    InNs([](NicTable& nic) { nic.RefreshNicTable(); });
    if (tun >= 0) ::close(tun);
    ASSERT_EQ(m_nic.SelectedCount(), 1) << m_nic.Slots()[1].strName;
    EXPECT_EQ(m_nic.Slots()[0].dwIfIndex, IfIndex(m_ns, m_first));
    EXPECT_EQ(m_nic.Slots()[0].dwIp, HostIp("10.83.1.1"));
    EXPECT_EQ(m_nic.Slots()[0].strName, m_first);
}

TEST_F(NicTableNetns, OneInterfaceOnlyLeavesTheOtherSlotsEmpty) {
    // Only the first veth end has an address.
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.1/24 dev " + m_first));
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.9 lladdr 02:00:00:00:00:09 dev " + m_second + " nud permanent"));
    InNs([](NicTable& nic) { nic.RefreshNicTable(); });
    EXPECT_EQ(m_nic.Slots()[0].dwIp, HostIp("10.83.1.1"));
    EXPECT_EQ(m_nic.SelectedCount(), 1);
    EXPECT_EQ(m_nic.Slots()[1].dwIfIndex, 0u);
    EXPECT_EQ(m_nic.Slots()[1].dwIp, 0u);

    // A static entry goes to the one interface taken; no other interface is reached, not even
    // when it is named.
    const unsigned first = IfIndex(m_ns, m_first);
    const unsigned second = IfIndex(m_ns, m_second);
    InNs([&](NicTable& nic) {
        nic.AddStaticArpEntry(HostIp("10.83.1.50"), MacBytes("02-11-22-aa-bb-cc"), first);
        nic.AddStaticArpEntry(HostIp("10.83.1.51"), MacBytes("02-11-22-aa-bb-cd"), second);
    });
    EXPECT_EQ(Neighbours(m_first),
              std::vector<std::string>{"10.83.1.50 lladdr 02:11:22:aa:bb:cc PERMANENT"});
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

TEST_F(NicTableNetns, StaticEntryLeavesOnlyTheLastCameraOnItsInterface) {
    TakeBothInterfaces();
    const unsigned first = IfIndex(m_ns, m_first);
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.71 lladdr 02:00:00:00:00:71 dev " + m_first + " nud reachable"));
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.2.72 lladdr 02:00:00:00:00:72 dev " + m_second + " nud permanent"));
    const std::vector<std::string> untouched{"10.83.2.72 lladdr 02:00:00:00:00:72 PERMANENT"};
    InNs([&](NicTable& nic) {
        nic.AddStaticArpEntry(HostIp("10.83.1.50"), MacBytes("02-11-22-aa-bb-cc"), first);
    });
    EXPECT_EQ(Neighbours(m_first),
              std::vector<std::string>{"10.83.1.50 lladdr 02:11:22:aa:bb:cc PERMANENT"});
    EXPECT_EQ(Neighbours(m_second), untouched);

    std::string found;
    std::string unknown = "x";
    InNs([&](NicTable& nic) {
        found = MacOf(nic.LookupArpMac(HostIp("10.83.1.50")));
        unknown = MacOf(nic.LookupArpMac(HostIp("10.83.1.99")));
    });
    EXPECT_EQ(found, "02-11-22-aa-bb-cc");
    EXPECT_EQ(unknown, "");

    // The next camera's entry removes the first one.
    InNs([&](NicTable& nic) {
        nic.AddStaticArpEntry(HostIp("10.83.1.51"), MacBytes("02-00-00-0a-bc-de"), first);
    });
    EXPECT_EQ(Neighbours(m_first),
              std::vector<std::string>{"10.83.1.51 lladdr 02:00:00:0a:bc:de PERMANENT"});
    EXPECT_EQ(Neighbours(m_second), untouched);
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
    std::map<std::string, std::string> all;
    InNs([&](NicTable& nic) {
        found = MacOf(nic.LookupArpMac(HostIp("10.83.1.60")));
        all = MacTexts(nic.ReadArpMacs());
    });
    EXPECT_EQ(found, std::string("02-00-00-00-00-0") + digit);
    EXPECT_EQ(all["10.83.1.60"], found) << "the whole read agrees with the lookup";
}

TEST_F(NicTableNetns, NamingOneInterfaceTakesAndFlushesOnlyIt) {
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.1.1/24 dev " + m_first));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.83.2.1/24 dev " + m_second));
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.70 lladdr 02:00:00:00:00:70 dev " + m_first + " nud permanent"));
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.2.72 lladdr 02:00:00:00:00:72 dev " + m_second + " nud permanent"));
    const std::vector<std::string> only{m_second};
    InNs([&](NicTable& nic) { nic.RefreshNicTable(only); });
    ASSERT_EQ(m_nic.SelectedCount(), 1);
    EXPECT_EQ(m_nic.Slots()[0].strName, m_second);
    EXPECT_EQ(m_nic.Slots()[0].dwIp, HostIp("10.83.2.1"));
    EXPECT_EQ(Neighbours(m_first),
              std::vector<std::string>{"10.83.1.70 lladdr 02:00:00:00:00:70 PERMANENT"});
    EXPECT_TRUE(Neighbours(m_second).empty());
}

TEST_F(NicTableNetns, NoAddressAndTheBroadcastAddressWriteNothing) {
    TakeBothInterfaces();
    const unsigned first = IfIndex(m_ns, m_first);
    ASSERT_TRUE(Ip(
        m_ns, "neigh add 10.83.1.70 lladdr 02:00:00:00:00:70 dev " + m_first + " nud permanent"));
    InNs([&](NicTable& nic) {
        nic.AddStaticArpEntry(0u, MacBytes("02-11-22-aa-bb-cc"), first);
        nic.AddStaticArpEntry(0xFFFFFFFFu, MacBytes("02-11-22-aa-bb-cc"), first);
    });
    EXPECT_EQ(Neighbours(m_first),
              std::vector<std::string>{"10.83.1.70 lladdr 02:00:00:00:00:70 PERMANENT"});
    EXPECT_TRUE(Neighbours(m_second).empty());
}

}  // namespace
