// IP Helper: an address lent to an interface for a while, and one-host routes through it.
#include "platform/TemporaryAddresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// IP Helper's headers need Winsock's declared first, the IP helper rows (netioapi.h) the IP
// definitions of ws2tcpip.h.
#include <iphlpapi.h>
#include <netioapi.h>

namespace {

AddressChange ChangeOf(DWORD result) {
    if (result == NO_ERROR) return AddressChange::Done;
    if (result == ERROR_ACCESS_DENIED) return AddressChange::NotAllowed;
    return AddressChange::Failed;
}

bool GoneAnyway(DWORD result) {
    return result == NO_ERROR || result == ERROR_NOT_FOUND || result == ERROR_FILE_NOT_FOUND;
}

void SetIpv4(SOCKADDR_INET& at, std::uint32_t address) {
    at.si_family = AF_INET;
    at.Ipv4.sin_family = AF_INET;
    at.Ipv4.sin_addr.s_addr = address;  // network byte order already
}

MIB_UNICASTIPADDRESS_ROW AddressRow(std::uint32_t ifIndex, std::uint32_t address,
                                    int prefixLength) {
    MIB_UNICASTIPADDRESS_ROW row;
    InitializeUnicastIpAddressEntry(&row);
    row.InterfaceIndex = ifIndex;
    SetIpv4(row.Address, address);
    row.OnLinkPrefixLength = static_cast<UINT8>(prefixLength);
    return row;
}

// A route to one host through the interface. The system has no preferred source per route:
// the temporary address is the interface's only address on that subnet, so it is the one the
// system picks for the camera.
MIB_IPFORWARD_ROW2 HostRoute(std::uint32_t ifIndex, std::uint32_t destination) {
    MIB_IPFORWARD_ROW2 row;
    InitializeIpForwardEntry(&row);
    row.InterfaceIndex = ifIndex;
    SetIpv4(row.DestinationPrefix.Prefix, destination);
    row.DestinationPrefix.PrefixLength = 32;
    SetIpv4(row.NextHop, 0);  // on-link
    row.Protocol = static_cast<NL_ROUTE_PROTOCOL>(MIB_IPPROTO_NETMGMT);
    return row;
}

class IpHelperTemporaryAddresses final : public TemporaryAddresses {
  public:
    AddressChange AddAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength,
                             int lifetimeSeconds) override {
        if (ifIndex == 0 || prefixLength < 0 || prefixLength > 32 || lifetimeSeconds <= 0)
            return AddressChange::Failed;
        MIB_UNICASTIPADDRESS_ROW row = AddressRow(ifIndex, address, prefixLength);
        // Valid and preferred for a while only, and never kept across a restart: the system
        // drops it by itself when the program is gone.
        row.ValidLifetime = static_cast<ULONG>(lifetimeSeconds);
        row.PreferredLifetime = static_cast<ULONG>(lifetimeSeconds);
        row.SkipAsSource = FALSE;
        const DWORD result = ::CreateUnicastIpAddressEntry(&row);
        if (result == ERROR_OBJECT_ALREADY_EXISTS)
            return ChangeOf(::SetUnicastIpAddressEntry(&row));
        return ChangeOf(result);
    }

    bool RemoveAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength) override {
        if (ifIndex == 0 || prefixLength < 0 || prefixLength > 32) return false;
        MIB_UNICASTIPADDRESS_ROW row = AddressRow(ifIndex, address, prefixLength);
        return GoneAnyway(::DeleteUnicastIpAddressEntry(&row));
    }

    AddressChange AddHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                               std::uint32_t /*source*/, int lifetimeSeconds) override {
        if (ifIndex == 0 || lifetimeSeconds <= 0) return AddressChange::Failed;
        MIB_IPFORWARD_ROW2 row = HostRoute(ifIndex, destination);
        row.ValidLifetime = static_cast<ULONG>(lifetimeSeconds);
        row.PreferredLifetime = static_cast<ULONG>(lifetimeSeconds);
        // Never in place of a route that is there already: a host route the user made stays his.
        const DWORD result = ::CreateIpForwardEntry2(&row);
        if (result == ERROR_OBJECT_ALREADY_EXISTS) return AddressChange::Done;
        return ChangeOf(result);
    }

    bool RemoveHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                         std::uint32_t /*source*/) override {
        if (ifIndex == 0) return false;
        MIB_IPFORWARD_ROW2 row = HostRoute(ifIndex, destination);
        return GoneAnyway(::DeleteIpForwardEntry2(&row));
    }
};

}  // namespace

TemporaryAddresses& SystemTemporaryAddresses() {
    static IpHelperTemporaryAddresses addresses;
    return addresses;
}
