// IP Helper: the address list, the adapters and the neighbour (ARP) table.
#include "platform/NetTables.h"

#include <winsock2.h>
// IP Helper's headers need Winsock's declared first.
#include <iphlpapi.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/windows/NetAdapters.h"
#include "platform/windows/WinText.h"

namespace {

// A table read by the usual two calls: the first gives the size, the second the rows. The table
// may grow in between; it is asked again then. An empty table is no failure: some calls answer
// "no data" rather than a size.
struct SizedTable {
    std::unique_ptr<std::uint8_t[]> bytes;  // the table, null when it is empty or unread
    bool empty = false;                     // the system has no entries to give
    bool Read() const { return bytes != nullptr || empty; }
};

template <typename Table, typename Read>
SizedTable ReadSizedTable(Read read) {
    SizedTable table;
    ULONG size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::unique_ptr<std::uint8_t[]> buffer;
        if (size > 0) buffer = std::make_unique<std::uint8_t[]>(size);
        const DWORD result = read(reinterpret_cast<Table*>(buffer.get()), &size);
        if (result == NO_ERROR && buffer) {
            table.bytes = std::move(buffer);
            return table;
        }
        if (result == ERROR_NO_DATA) {
            table.empty = true;
            return table;
        }
        if (result != ERROR_INSUFFICIENT_BUFFER) return table;
    }
    return table;
}

class IpHelperTables final : public NetTables {
  public:
    bool GetIpAddrTable(std::vector<IpAddrRow>& rows) override {
        const SizedTable read =
            ReadSizedTable<MIB_IPADDRTABLE>([](MIB_IPADDRTABLE* table, ULONG* size) {
                return ::GetIpAddrTable(table, size, FALSE);
            });
        if (!read.Read()) return false;
        rows.clear();
        if (read.empty) return true;
        const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(read.bytes.get());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_IPADDRROW& entry = table->table[i];
            // The mask's leading ones; a mask with holes counts as unknown.
            const std::uint32_t mask = ntohl(entry.dwMask);
            std::uint32_t prefix = 0;
            while (prefix < 32 && (mask & (0x80000000u >> prefix)) != 0) ++prefix;
            const bool contiguous = prefix == 32 || (mask << prefix) == 0;
            rows.push_back(IpAddrRow{entry.dwAddr, entry.dwIndex, contiguous ? prefix : 0});
        }
        return true;
    }

    bool GetInterfaceTable(std::vector<NetInterfaceRow>& rows) override {
        std::vector<NetAdapter> adapters;
        if (!ReadNetAdapters(adapters)) return false;
        rows.clear();
        for (const NetAdapter& adapter : adapters) {
            NetInterfaceRow row;
            row.dwIndex = adapter.ifIndex;
            row.name = adapter.friendlyName;
            row.up = adapter.up;
            row.running = adapter.connected;
            row.loopback = adapter.loopback;
            row.ethernet = adapter.ethernet;
            rows.push_back(row);
        }
        return true;
    }

    bool FlushIpNetTable(std::uint32_t ifIndex) override {
        if (ifIndex == 0) return false;
        return ::FlushIpNetTable(ifIndex) == NO_ERROR;
    }

    bool CreateIpNetEntry(const IpNetRow& row) override {
        if (row.dwIndex == 0) return false;
        MIB_IPNETROW entry{};
        entry.dwIndex = row.dwIndex;
        entry.dwPhysAddrLen = row.dwPhysAddrLen;
        std::memcpy(entry.bPhysAddr, row.bPhysAddr, sizeof entry.bPhysAddr);
        entry.dwAddr = row.dwAddr;
        entry.dwType = row.dwType;
        const DWORD result = ::CreateIpNetEntry(&entry);
        // An entry for the address may be there already: it is replaced.
        if (result == ERROR_OBJECT_ALREADY_EXISTS) return ::SetIpNetEntry(&entry) == NO_ERROR;
        return result == NO_ERROR;
    }

    bool GetIpNetTable(std::vector<IpNetRow>& rows) override {
        const SizedTable read = ReadSizedTable<MIB_IPNETTABLE>(
            [](MIB_IPNETTABLE* table, ULONG* size) { return ::GetIpNetTable(table, size, FALSE); });
        if (!read.Read()) return false;
        rows.clear();
        if (read.empty) return true;
        const auto* table = reinterpret_cast<const MIB_IPNETTABLE*>(read.bytes.get());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_IPNETROW& entry = table->table[i];
            IpNetRow row;
            row.dwIndex = entry.dwIndex;
            row.dwPhysAddrLen = entry.dwPhysAddrLen;
            std::memcpy(row.bPhysAddr, entry.bPhysAddr, sizeof row.bPhysAddr);
            row.dwAddr = entry.dwAddr;
            row.dwType = entry.dwType;
            rows.push_back(row);
        }
        return true;
    }

    bool GetIpForwardTable(std::vector<IpForwardRow>& rows) override {
        const SizedTable read =
            ReadSizedTable<MIB_IPFORWARDTABLE>([](MIB_IPFORWARDTABLE* table, ULONG* size) {
                return ::GetIpForwardTable(table, size, FALSE);
            });
        if (!read.Read()) return false;
        rows.clear();
        if (read.empty) return true;
        const auto* table = reinterpret_cast<const MIB_IPFORWARDTABLE*>(read.bytes.get());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_IPFORWARDROW& entry = table->table[i];
            const std::uint32_t mask = ntohl(entry.dwForwardMask);
            std::uint32_t prefix = 0;
            while (prefix < 32 && (mask & (0x80000000u >> prefix)) != 0) ++prefix;
            IpForwardRow row;
            row.dwForwardIfIndex = entry.dwForwardIfIndex;
            row.dwForwardDest = entry.dwForwardDest;
            row.dwForwardPrefixLength = prefix;
            row.dwForwardNextHop = entry.dwForwardNextHop;
            rows.push_back(row);
        }
        return true;
    }
};

}  // namespace

bool ReadNetAdapters(std::vector<NetAdapter>& adapters) {
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // Without any IPv4 adapter the system answers "no data": the list is empty, not missing.
    const SizedTable read =
        ReadSizedTable<IP_ADAPTER_ADDRESSES>([](IP_ADAPTER_ADDRESSES* list, ULONG* size) {
            const ULONG result = ::GetAdaptersAddresses(AF_INET, kFlags, nullptr, list, size);
            return result == ERROR_BUFFER_OVERFLOW ? static_cast<ULONG>(ERROR_INSUFFICIENT_BUFFER)
                                                   : result;
        });
    if (!read.Read()) return false;
    adapters.clear();
    for (const auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(read.bytes.get());
         a != nullptr; a = a->Next) {
        NetAdapter adapter;
        adapter.ifIndex = a->IfIndex;
        adapter.guid = a->AdapterName != nullptr ? a->AdapterName : "";
        adapter.friendlyName = Utf8FromWide(a->FriendlyName);
        adapter.up = a->OperStatus == IfOperStatusUp || a->OperStatus == IfOperStatusDormant;
        adapter.connected = a->OperStatus == IfOperStatusUp;
        adapter.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        adapter.ethernet = a->IfType == IF_TYPE_ETHERNET_CSMACD || a->IfType == IF_TYPE_IEEE80211;
        if (a->PhysicalAddressLength == adapter.mac.size())
            std::memcpy(adapter.mac.data(), a->PhysicalAddress, adapter.mac.size());
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr;
             u = u->Next) {
            const sockaddr* sa = u->Address.lpSockaddr;
            if (sa == nullptr || sa->sa_family != AF_INET) continue;
            adapter.ipv4.push_back(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
        }
        adapters.push_back(std::move(adapter));
    }
    return true;
}

NetTables& SystemNetTables() {
    static IpHelperTables tables;
    return tables;
}
