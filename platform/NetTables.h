#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A row of the machine's IPv4 address list.
struct IpAddrRow {
    std::uint32_t dwAddr;   // network byte order
    std::uint32_t dwIndex;  // interface index
    // The length of the subnet prefix that comes with the address; 0 when the system does not
    // tell, and then the whole IPv4 space counts as the address's subnet.
    std::uint32_t dwPrefixLength = 0;
};

// One network interface as the kernel lists it.
struct NetInterfaceRow {
    std::uint32_t dwIndex = 0;
    std::string name;
    bool up = false;       // switched on by the administrator
    bool running = false;  // has carrier and is operationally up
    bool loopback = false;
    bool ethernet = false;  // an Ethernet link layer (wired, Wi-Fi, bridges, USB adapters)
};

// A neighbour row's kinds, the IP Helper's values: INVALID is an entry the system holds for an
// address that no device has answered for (yet), without a hardware address.
inline constexpr std::uint32_t IPNET_TYPE_INVALID = 2;
inline constexpr std::uint32_t IPNET_TYPE_STATIC = 4;

// A row of the IPv4 neighbour (ARP) table.
struct IpNetRow {
    std::uint32_t dwIndex = 0;
    std::uint32_t dwPhysAddrLen = 0;
    std::uint8_t bPhysAddr[8] = {};
    std::uint32_t dwAddr = 0;  // network byte order
    std::uint32_t dwType = 0;
};

// A row of the IPv4 route table, of every table the system keeps.
struct IpForwardRow {
    std::uint32_t dwForwardIfIndex = 0;
    std::uint32_t dwForwardDest = 0;  // network byte order
    std::uint32_t dwForwardPrefixLength = 0;
    // The router the route goes through (network byte order); 0 for a route on the link. On
    // Windows a route on the link names the interface's own address here.
    std::uint32_t dwForwardNextHop = 0;
};

// The kernel's address list, neighbour table and routes. Every operation on interface index 0 does
// nothing and reports failure: an unset device must never mean "all interfaces".
class NetTables {
  public:
    virtual ~NetTables() = default;
    // Every IPv4 address with its interface index, in the kernel's order.
    virtual bool GetIpAddrTable(std::vector<IpAddrRow>& rows) = 0;
    // Every interface with its name, state and link type.
    virtual bool GetInterfaceTable(std::vector<NetInterfaceRow>& rows) = 0;
    // Deletes every IPv4 neighbour entry of the interface, permanent ones included.
    virtual bool FlushIpNetTable(std::uint32_t ifIndex) = 0;
    // Adds or replaces an entry; a STATIC row is a permanent entry, which the system ends when
    // the program did not (killed, say): where it keeps a record of them, it writes the record
    // first, and an entry it cannot record is added as a reachable one, which the kernel ages.
    virtual bool CreateIpNetEntry(const IpNetRow& row) = 0;
    virtual bool GetIpNetTable(std::vector<IpNetRow>& rows) = 0;
    // Every IPv4 route, one row for each of its next hops.
    virtual bool GetIpForwardTable(std::vector<IpForwardRow>& rows) = 0;
    // At a start of the program: takes back the permanent entries that runs of the program which
    // have ended without taking them back (killed) left in the calling thread's network.
    virtual void TakeBackEntriesOfEndedRuns() {}
};

// The rtnetlink adapter.
NetTables& SystemNetTables();
