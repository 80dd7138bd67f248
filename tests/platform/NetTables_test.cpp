#include "platform/NetTables.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/NetnsTest.h"

namespace {

using nt_test::NetnsTest;
using nt_test::RunInNetns;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::uint32_t Addr(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// One namespace with a veth pair va/vb, both up, so that both ends take ARP entries.
class NetTablesNetns : public NetnsTest {
  protected:
    void SetUp() override {
        NetnsTest::SetUp();
        if (IsSkipped()) return;
        m_ns = Name("tab");
        AddVethNamespace(m_ns, &m_va, &m_vb);
        if (HasFatalFailure()) return;
    }

    std::vector<std::string> Neighbours(const std::string& dev) {
        return Lines(IpOut(m_ns, "-4 neigh show dev " + dev));
    }

    std::string m_ns;
    unsigned m_va = 0;
    unsigned m_vb = 0;
    NetTables& m_tables = SystemNetTables();
};

TEST_F(NetTablesNetns, AddressListFollowsTheKernelsOrder) {
    ASSERT_TRUE(Ip(m_ns, "link set lo up"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.81.1.1/24 dev va"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.81.1.2/24 dev va"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.81.2.1/24 dev vb"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.81.3.1/24 dev vb"));

    // The outside witness: the same dump as iproute2 prints it, "3: va    inet 10.81.1.1/24 ...".
    std::vector<std::pair<std::uint32_t, std::string>> expected;
    for (const std::string& line : Lines(IpOut(m_ns, "-4 -o addr show"))) {
        std::istringstream in(line);
        std::string index, dev, inet, cidr;
        in >> index >> dev >> inet >> cidr;
        expected.emplace_back(std::stoul(index), cidr.substr(0, cidr.find('/')));
    }
    ASSERT_EQ(expected.size(), 5u);

    std::vector<IpAddrRow> rows;
    bool ok = false;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { ok = m_tables.GetIpAddrTable(rows); }));
    ASSERT_TRUE(ok);
    std::vector<std::pair<std::uint32_t, std::string>> got;
    for (const IpAddrRow& row : rows) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &row.dwAddr, text, sizeof text);
        got.emplace_back(row.dwIndex, text);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.front(), std::make_pair(1u, std::string("127.0.0.1")));
}

TEST_F(NetTablesNetns, StaticEntryIsWrittenReplacedAndReadBack) {
    IpNetRow row;
    row.dwIndex = m_va;
    row.dwAddr = Addr("10.81.1.50");
    row.dwPhysAddrLen = 6;
    const std::uint8_t mac[6] = {0x02, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
    std::copy(mac, mac + 6, row.bPhysAddr);
    row.dwType = IPNET_TYPE_STATIC;

    bool ok = false;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { ok = m_tables.CreateIpNetEntry(row); }));
    ASSERT_TRUE(ok);
    EXPECT_EQ(Neighbours("va"),
              std::vector<std::string>{"10.81.1.50 lladdr 02:11:22:aa:bb:cc PERMANENT"});

    std::vector<IpNetRow> rows;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { ok = m_tables.GetIpNetTable(rows); }));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].dwIndex, m_va);
    EXPECT_EQ(rows[0].dwAddr, row.dwAddr);
    EXPECT_EQ(rows[0].dwPhysAddrLen, 6u);
    EXPECT_TRUE(std::equal(mac, mac + 6, rows[0].bPhysAddr));
    EXPECT_EQ(rows[0].dwType, IPNET_TYPE_STATIC);

    // The same address again replaces the entry rather than failing.
    row.bPhysAddr[5] = 0xcd;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { ok = m_tables.CreateIpNetEntry(row); }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Neighbours("va"),
              std::vector<std::string>{"10.81.1.50 lladdr 02:11:22:aa:bb:cd PERMANENT"});
}

// The routers the PC's routes go through, of every table, each with its interface; a route on
// the link names none.
TEST_F(NetTablesNetns, RoutesNameTheirNextHopAndInterface) {
    ASSERT_TRUE(Ip(m_ns, "addr add 10.81.1.1/24 dev va"));
    ASSERT_TRUE(Ip(m_ns, "addr add 10.81.2.1/24 dev vb"));
    ASSERT_TRUE(Ip(m_ns, "route add default via 10.81.1.254 dev va"));
    ASSERT_TRUE(Ip(m_ns, "route add 172.31.0.0/16 via 10.81.2.9 dev vb table 100"));
    std::vector<IpForwardRow> rows;
    bool ok = false;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { ok = m_tables.GetIpForwardTable(rows); }));
    ASSERT_TRUE(ok);
    std::vector<std::string> viaRouters;
    bool onLink = false;
    for (const IpForwardRow& row : rows) {
        char via[INET_ADDRSTRLEN] = {};
        char dest[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &row.dwForwardNextHop, via, sizeof via);
        inet_ntop(AF_INET, &row.dwForwardDest, dest, sizeof dest);
        if (row.dwForwardNextHop != 0) {
            viaRouters.push_back(std::string(dest) + "/" +
                                 std::to_string(row.dwForwardPrefixLength) + " via " + via +
                                 " dev " + std::to_string(row.dwForwardIfIndex));
        } else if (row.dwForwardDest == Addr("10.81.1.0") && row.dwForwardPrefixLength == 24) {
            onLink = row.dwForwardIfIndex == m_va;
        }
    }
    std::sort(viaRouters.begin(), viaRouters.end());
    EXPECT_EQ(viaRouters, (std::vector<std::string>{
                              "0.0.0.0/0 via 10.81.1.254 dev " + std::to_string(m_va),
                              "172.31.0.0/16 via 10.81.2.9 dev " + std::to_string(m_vb),
                          }));
    EXPECT_TRUE(onLink) << "the subnet's own route, on va and through no router";
}

TEST_F(NetTablesNetns, LearnedEntriesReadAsDynamic) {
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.81.1.61 lladdr 02:00:00:00:00:61 dev va nud stale"));
    std::vector<IpNetRow> rows;
    bool ok = false;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { ok = m_tables.GetIpNetTable(rows); }));
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].dwType, 3u);
    EXPECT_EQ(rows[0].bPhysAddr[5], 0x61);
}

TEST_F(NetTablesNetns, FlushRemovesEveryEntryOfOneInterfaceOnly) {
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.81.1.70 lladdr 02:00:00:00:00:70 dev va nud permanent"));
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.81.1.71 lladdr 02:00:00:00:00:71 dev va nud reachable"));
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.81.1.72 lladdr 02:00:00:00:00:72 dev va nud stale"));
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.81.1.73 lladdr 02:00:00:00:00:73 dev vb nud permanent"));
    ASSERT_EQ(Neighbours("va").size(), 3u);

    bool ok = false;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { ok = m_tables.FlushIpNetTable(m_va); }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Neighbours("va").empty());
    EXPECT_EQ(Neighbours("vb"),
              std::vector<std::string>{"10.81.1.73 lladdr 02:00:00:00:00:73 PERMANENT"});
}

TEST_F(NetTablesNetns, IndexZeroTouchesNothing) {
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.81.1.80 lladdr 02:00:00:00:00:80 dev va nud permanent"));
    ASSERT_TRUE(Ip(m_ns, "neigh add 10.81.1.81 lladdr 02:00:00:00:00:81 dev vb nud permanent"));

    IpNetRow row;
    row.dwIndex = 0;
    row.dwAddr = Addr("10.81.1.82");
    row.dwPhysAddrLen = 6;
    row.dwType = IPNET_TYPE_STATIC;
    bool flushed = true;
    bool created = true;
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] {
        flushed = m_tables.FlushIpNetTable(0);
        created = m_tables.CreateIpNetEntry(row);
    }));
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(created);
    EXPECT_EQ(Neighbours("va").size(), 1u);
    EXPECT_EQ(Neighbours("vb").size(), 1u);
}

TEST_F(NetTablesNetns, TablesWorkFromTwoThreadsAtOnce) {
    ASSERT_TRUE(Ip(m_ns, "addr add 10.81.1.1/24 dev va"));
    bool allOk = true;
    std::mutex okMutex;
    auto worker = [&](unsigned ifIndex, std::uint8_t last) {
        for (int i = 0; i < 20; ++i) {
            IpNetRow row;
            row.dwIndex = ifIndex;
            row.dwAddr = Addr("10.81.1.90");
            row.dwPhysAddrLen = 6;
            row.bPhysAddr[5] = last;
            row.dwType = IPNET_TYPE_STATIC;
            std::vector<IpNetRow> rows;
            std::vector<IpAddrRow> addrs;
            const bool ok = m_tables.FlushIpNetTable(ifIndex) && m_tables.CreateIpNetEntry(row) &&
                            m_tables.GetIpNetTable(rows) && m_tables.GetIpAddrTable(addrs);
            std::lock_guard<std::mutex> lock(okMutex);
            allOk = allOk && ok;
        }
    };
    std::thread other([&] { RunInNetns(m_ns, [&] { worker(m_vb, 0xb0); }); });
    ASSERT_NO_THROW(RunInNetns(m_ns, [&] { worker(m_va, 0xa0); }));
    other.join();
    EXPECT_TRUE(allOk);
    EXPECT_EQ(Neighbours("va"),
              std::vector<std::string>{"10.81.1.90 lladdr 00:00:00:00:00:a0 PERMANENT"});
    EXPECT_EQ(Neighbours("vb"),
              std::vector<std::string>{"10.81.1.90 lladdr 00:00:00:00:00:b0 PERMANENT"});
}

}  // namespace
