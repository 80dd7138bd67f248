// IP Helper: an address lent to an interface for a while, and one-host routes through it.
#include "platform/windows/IpHelperTemporaryAddresses.h"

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

class SystemCalls final : public IpHelperAddressCalls {
  public:
    void InitializeAddress(MIB_UNICASTIPADDRESS_ROW& row) override {
        ::InitializeUnicastIpAddressEntry(&row);
    }
    DWORD CreateAddress(const MIB_UNICASTIPADDRESS_ROW& row) override {
        return ::CreateUnicastIpAddressEntry(&row);
    }
    DWORD SetAddress(const MIB_UNICASTIPADDRESS_ROW& row) override {
        return ::SetUnicastIpAddressEntry(&row);
    }
    DWORD DeleteAddress(const MIB_UNICASTIPADDRESS_ROW& row) override {
        return ::DeleteUnicastIpAddressEntry(&row);
    }
    void InitializeRoute(MIB_IPFORWARD_ROW2& row) override { ::InitializeIpForwardEntry(&row); }
    DWORD CreateRoute(const MIB_IPFORWARD_ROW2& row) override {
        return ::CreateIpForwardEntry2(&row);
    }
    DWORD SetRoute(const MIB_IPFORWARD_ROW2& row) override { return ::SetIpForwardEntry2(&row); }
    DWORD DeleteRoute(const MIB_IPFORWARD_ROW2& row) override {
        return ::DeleteIpForwardEntry2(&row);
    }
};

}  // namespace

IpHelperAddressCalls& SystemIpHelperAddressCalls() {
    static SystemCalls calls;
    return calls;
}

IpHelperTemporaryAddresses::IpHelperTemporaryAddresses(IpHelperAddressCalls& calls)
    : m_calls(calls) {}

MIB_UNICASTIPADDRESS_ROW IpHelperTemporaryAddresses::AddressRow(std::uint32_t ifIndex,
                                                                std::uint32_t address) {
    MIB_UNICASTIPADDRESS_ROW row;
    m_calls.InitializeAddress(row);
    row.InterfaceIndex = ifIndex;
    SetIpv4(row.Address, address);
    // The address alone is on-link: with the camera's prefix the system would add a route to
    // the whole subnet through this interface, beside the uplink's route to the same subnet.
    row.OnLinkPrefixLength = 32;
    return row;
}

// A route to one host through the interface. The system has no preferred source per route: the
// temporary address is the interface's only address in the camera's subnet, so it shares the
// longest prefix with the camera and is the one the system picks.
MIB_IPFORWARD_ROW2 IpHelperTemporaryAddresses::HostRoute(std::uint32_t ifIndex,
                                                         std::uint32_t destination) {
    MIB_IPFORWARD_ROW2 row;
    m_calls.InitializeRoute(row);
    row.InterfaceIndex = ifIndex;
    SetIpv4(row.DestinationPrefix.Prefix, destination);
    row.DestinationPrefix.PrefixLength = 32;
    SetIpv4(row.NextHop, 0);  // on-link
    row.Protocol = static_cast<NL_ROUTE_PROTOCOL>(MIB_IPPROTO_NETMGMT);
    return row;
}

AddressChange IpHelperTemporaryAddresses::AddAddress(std::uint32_t ifIndex, std::uint32_t address,
                                                     int prefixLength, int lifetimeSeconds) {
    if (ifIndex == 0 || prefixLength < 0 || prefixLength > 32 || lifetimeSeconds <= 0)
        return AddressChange::Failed;
    MIB_UNICASTIPADDRESS_ROW row = AddressRow(ifIndex, address);
    // Valid and preferred for a while only, and never kept across a restart: the system drops
    // it by itself when the program is gone.
    row.ValidLifetime = static_cast<ULONG>(lifetimeSeconds);
    row.PreferredLifetime = static_cast<ULONG>(lifetimeSeconds);
    row.SkipAsSource = FALSE;
    const DWORD result = m_calls.CreateAddress(row);
    if (result == ERROR_OBJECT_ALREADY_EXISTS) return ChangeOf(m_calls.SetAddress(row));
    return ChangeOf(result);
}

bool IpHelperTemporaryAddresses::RemoveAddress(std::uint32_t ifIndex, std::uint32_t address,
                                               int prefixLength) {
    if (ifIndex == 0 || prefixLength < 0 || prefixLength > 32) return false;
    MIB_UNICASTIPADDRESS_ROW row = AddressRow(ifIndex, address);
    return GoneAnyway(m_calls.DeleteAddress(row));
}

AddressChange IpHelperTemporaryAddresses::AddHostRoute(std::uint32_t ifIndex,
                                                       std::uint32_t destination,
                                                       std::uint32_t /*source*/,
                                                       int lifetimeSeconds) {
    if (ifIndex == 0 || lifetimeSeconds <= 0) return AddressChange::Failed;
    MIB_IPFORWARD_ROW2 row = HostRoute(ifIndex, destination);
    row.ValidLifetime = static_cast<ULONG>(lifetimeSeconds);
    row.PreferredLifetime = static_cast<ULONG>(lifetimeSeconds);
    const std::pair key{ifIndex, destination};
    const std::lock_guard lock(m_mutex);
    if (m_ownRoutes.count(key) != 0) {
        const DWORD renewed = m_calls.SetRoute(row);
        // Gone at the end of its lifetime (or taken away): made afresh below.
        if (renewed != ERROR_NOT_FOUND && renewed != ERROR_FILE_NOT_FOUND) return ChangeOf(renewed);
        m_ownRoutes.erase(key);
    }
    // Never in place of a route that is there already: a host route the user made stays his.
    const DWORD result = m_calls.CreateRoute(row);
    if (result == ERROR_OBJECT_ALREADY_EXISTS) return AddressChange::Done;
    if (result == NO_ERROR) m_ownRoutes.insert(key);
    return ChangeOf(result);
}

bool IpHelperTemporaryAddresses::RemoveHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                                                 std::uint32_t /*source*/) {
    if (ifIndex == 0) return false;
    const std::pair key{ifIndex, destination};
    const std::lock_guard lock(m_mutex);
    // Only a route this adapter made goes; one that was there before stays as it was.
    if (m_ownRoutes.count(key) == 0) return true;
    MIB_IPFORWARD_ROW2 row = HostRoute(ifIndex, destination);
    if (!GoneAnyway(m_calls.DeleteRoute(row))) return false;
    m_ownRoutes.erase(key);
    return true;
}

TemporaryAddresses& SystemTemporaryAddresses() {
    static IpHelperTemporaryAddresses addresses(SystemIpHelperAddressCalls());
    return addresses;
}
