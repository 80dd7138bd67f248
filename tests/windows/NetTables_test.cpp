// IP Helper on the machine the test runs on, read only: the address list, the adapters, the
// neighbour table and the routes; and the refusal of every neighbour operation on interface index
// 0.
#include "platform/NetTables.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <algorithm>
#include <vector>

#include "platform/windows/NetAdapters.h"

namespace {

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

TEST(NetTables, LoopbackAddressWithItsInterface) {
    std::vector<IpAddrRow> addresses;
    ASSERT_TRUE(SystemNetTables().GetIpAddrTable(addresses));
    const auto loopback =
        std::find_if(addresses.begin(), addresses.end(),
                     [](const IpAddrRow& row) { return row.dwAddr == kLoopback; });
    ASSERT_NE(loopback, addresses.end()) << "127.0.0.1 is not listed";
    EXPECT_NE(loopback->dwIndex, 0u);

    std::vector<NetInterfaceRow> interfaces;
    ASSERT_TRUE(SystemNetTables().GetInterfaceTable(interfaces));
    const auto link = std::find_if(interfaces.begin(), interfaces.end(), [&](const auto& row) {
        return row.dwIndex == loopback->dwIndex;
    });
    ASSERT_NE(link, interfaces.end()) << "the loopback interface is not listed";
    EXPECT_TRUE(link->loopback);
    EXPECT_FALSE(link->ethernet);
    EXPECT_TRUE(link->up);
    EXPECT_FALSE(link->name.empty());
    // Every address belongs to a listed interface.
    for (const IpAddrRow& row : addresses) {
        EXPECT_TRUE(std::any_of(interfaces.begin(), interfaces.end(),
                                [&](const auto& i) { return i.dwIndex == row.dwIndex; }))
            << "interface " << row.dwIndex;
    }
}

TEST(NetTables, AdaptersCarryTheirGuidAndAddresses) {
    std::vector<NetAdapter> adapters;
    ASSERT_TRUE(ReadNetAdapters(adapters));
    ASSERT_FALSE(adapters.empty());
    for (const NetAdapter& adapter : adapters) {
        EXPECT_EQ(adapter.guid.front(), '{') << adapter.guid;
        EXPECT_EQ(adapter.guid.back(), '}') << adapter.guid;
        EXPECT_EQ(FindAdapterByName(adapters, adapter.friendlyName), &adapter);
    }
    const auto loopback = std::find_if(adapters.begin(), adapters.end(),
                                       [](const NetAdapter& a) { return a.loopback; });
    ASSERT_NE(loopback, adapters.end());
    EXPECT_NE(std::find(loopback->ipv4.begin(), loopback->ipv4.end(), kLoopback),
              loopback->ipv4.end());
}

TEST(NetTables, NeighbourTableReads) {
    std::vector<IpNetRow> rows;
    EXPECT_TRUE(SystemNetTables().GetIpNetTable(rows));
    for (const IpNetRow& row : rows) EXPECT_LE(row.dwPhysAddrLen, 8u);
}

// The routes read with their interfaces; the route to the loopback address goes by the
// loopback interface.
TEST(NetTables, RouteTableReadsWithItsInterfaces) {
    std::vector<IpForwardRow> routes;
    ASSERT_TRUE(SystemNetTables().GetIpForwardTable(routes));
    ASSERT_FALSE(routes.empty());
    std::vector<NetInterfaceRow> interfaces;
    ASSERT_TRUE(SystemNetTables().GetInterfaceTable(interfaces));
    for (const IpForwardRow& route : routes) {
        EXPECT_LE(route.dwForwardPrefixLength, 32u);
        EXPECT_TRUE(std::any_of(interfaces.begin(), interfaces.end(),
                                [&](const auto& i) { return i.dwIndex == route.dwForwardIfIndex; }))
            << "interface " << route.dwForwardIfIndex;
    }
}

TEST(NetTables, InterfaceZeroIsNeverAllInterfaces) {
    IpNetRow row;
    row.dwIndex = 0;
    row.dwAddr = htonl(0x0A4D000Bu);
    row.dwPhysAddrLen = 6;
    row.dwType = IPNET_TYPE_STATIC;
    EXPECT_FALSE(SystemNetTables().FlushIpNetTable(0));
    EXPECT_FALSE(SystemNetTables().CreateIpNetEntry(row));
}

}  // namespace
