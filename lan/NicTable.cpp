#include "lan/NicTable.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "model/AddressText.h"
#include "platform/DebugLog.h"
#include "platform/Sockets.h"

namespace {

// Interfaces a camera can answer on: up, with carrier, Ethernet (Wi-Fi included), not
// loopback. Tunnels and bridges without a port are left out.
bool IsConnectedEthernet(const NetInterfaceRow& link) {
    return link.up && link.running && link.ethernet && !link.loopback;
}

// The MAC of the device a neighbour row names; nothing for a row that names none: one the
// system marks invalid (an address it asked for and no device has answered), or one without a
// hardware address. Such a row says nothing of who holds the address.
std::optional<MacAddress> DeviceMac(const IpNetRow& row) {
    if (row.dwType == IPNET_TYPE_INVALID || row.dwPhysAddrLen == 0) return std::nullopt;
    MacAddress mac{};
    std::copy(row.bPhysAddr, row.bPhysAddr + mac.size(), mac.begin());
    return mac;
}

}  // namespace

void NicTable::RefreshNicTable(std::span<const std::string> onlyNames) {
    std::vector<IpAddrRow> rows;
    std::vector<NetInterfaceRow> links;
    const bool read = m_tables.GetIpAddrTable(rows) && m_tables.GetInterfaceTable(links);

    for (NIC_INFO& entry : m_nicTable) {
        entry.dwIfIndex = 0;
        entry.dwIp = 0;
        entry.strName.clear();
    }
    m_nLeftOut = 0;
    m_pcAddresses.clear();
    if (!read) return;
    // Every address of the PC, of any interface: no camera answers from one of them.
    for (const IpAddrRow& row : rows) m_pcAddresses.push_back(HostOrder(row.dwAddr));

    int n = 0;
    std::vector<std::uint32_t> leftOut;
    for (const IpAddrRow& row : rows) {
        if (row.dwIndex == 0 || FindSlot(row.dwIndex) != nullptr) continue;  // once each
        const auto link = std::find_if(links.begin(), links.end(), [&](const NetInterfaceRow& l) {
            return l.dwIndex == row.dwIndex;
        });
        if (link == links.end() || !IsConnectedEthernet(*link)) continue;
        if (!onlyNames.empty() &&
            std::find(onlyNames.begin(), onlyNames.end(), link->name) == onlyNames.end())
            continue;
        // Every slot taken: the interface is counted, so that the user hears of it.
        if (n == kNicSlots) {
            if (std::find(leftOut.begin(), leftOut.end(), row.dwIndex) == leftOut.end())
                leftOut.push_back(row.dwIndex);
            continue;
        }

        NIC_INFO& entry = m_nicTable[n++];
        entry.dwIfIndex = row.dwIndex;
        entry.dwIp = HostOrder(row.dwAddr);
        entry.strName = link->name;
        DebugOutput(m_debug, "[NIC(%d)]%d:%s\n", n, static_cast<int>(row.dwIndex),
                    Ipv4Text(entry.dwIp).c_str());
        m_tables.FlushIpNetTable(row.dwIndex);
    }
    m_nLeftOut = static_cast<int>(leftOut.size());
}

int NicTable::SelectedCount() const {
    int n = 0;
    while (n < kNicSlots && m_nicTable[n].dwIfIndex != 0) ++n;
    return n;
}

const NIC_INFO* NicTable::FindSlot(std::uint32_t ifIndex) const {
    if (ifIndex == 0) return nullptr;
    for (const NIC_INFO& entry : m_nicTable) {
        if (entry.dwIfIndex == ifIndex) return &entry;
    }
    return nullptr;
}

bool NicTable::AddStaticArpEntry(std::uint32_t address, const MacAddress& mac,
                                 std::uint32_t ifIndex, Flush flush) {
    // Neither a row without an address nor the broadcast address names a neighbour.
    if (address == 0 || address == 0xFFFFFFFFu) return false;
    // Only an interface of this search: the neighbour entries of every other interface (the
    // uplink, a VPN, a bridge) are never touched.
    if (FindSlot(ifIndex) == nullptr) return false;

    IpNetRow row;
    row.dwIndex = ifIndex;
    row.dwAddr = NetworkOrder(address);
    row.dwPhysAddrLen = static_cast<std::uint32_t>(mac.size());
    std::copy(mac.begin(), mac.end(), row.bPhysAddr);
    row.dwType = IPNET_TYPE_STATIC;
    if (flush == Flush::InterfaceFirst) m_tables.FlushIpNetTable(ifIndex);
    return m_tables.CreateIpNetEntry(row);
}

bool NicTable::AddStaticArpEntryInTurn(std::uint32_t address, const MacAddress& mac,
                                       std::uint32_t ifIndex) {
    const AddressTurns::Turn turn = m_turns.Take(ifIndex, address);
    return AddStaticArpEntry(address, mac, ifIndex);
}

std::optional<MacAddress> NicTable::LookupArpMac(std::uint32_t address, std::uint32_t ifIndex) {
    std::optional<MacAddress> result;
    std::vector<IpNetRow> rows;
    if (!m_tables.GetIpNetTable(rows)) return result;

    // The table's rows hold their addresses as the system does: the one asked for is put so
    // once, not every row turned.
    const std::uint32_t wanted = NetworkOrder(address);
    for (const IpNetRow& row : rows) {
        if (row.dwAddr != wanted) continue;
        if (ifIndex != 0 && row.dwIndex != ifIndex) continue;
        // every row is examined; the last match that names a device decides
        if (const auto mac = DeviceMac(row)) result = *mac;
    }
    return result;
}

std::map<std::uint32_t, MacAddress> NicTable::ReadArpMacs() {
    std::map<std::uint32_t, MacAddress> macs;
    std::vector<IpNetRow> rows;
    if (!m_tables.GetIpNetTable(rows)) return macs;
    for (const IpNetRow& row : rows) {
        // the last row of an address that names a device decides
        if (const auto mac = DeviceMac(row)) macs[HostOrder(row.dwAddr)] = *mac;
    }
    return macs;
}
