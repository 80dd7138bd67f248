#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
// IP Helper's headers need Winsock's declared first, the IP helper rows (netioapi.h) the IP
// definitions of ws2tcpip.h.
#include <iphlpapi.h>
#include <netioapi.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include "platform/TemporaryAddresses.h"

// The IP Helper calls behind the temporary addresses: the system's own, or a test's that sees
// every row the adapter hands over and answers as the system would.
class IpHelperAddressCalls {
  public:
    virtual ~IpHelperAddressCalls() = default;
    virtual void InitializeAddress(MIB_UNICASTIPADDRESS_ROW& row) = 0;
    virtual DWORD CreateAddress(const MIB_UNICASTIPADDRESS_ROW& row) = 0;
    virtual DWORD SetAddress(const MIB_UNICASTIPADDRESS_ROW& row) = 0;
    virtual DWORD DeleteAddress(const MIB_UNICASTIPADDRESS_ROW& row) = 0;
    virtual void InitializeRoute(MIB_IPFORWARD_ROW2& row) = 0;
    virtual DWORD CreateRoute(const MIB_IPFORWARD_ROW2& row) = 0;
    virtual DWORD SetRoute(const MIB_IPFORWARD_ROW2& row) = 0;
    virtual DWORD DeleteRoute(const MIB_IPFORWARD_ROW2& row) = 0;
};

// The system's IP Helper.
IpHelperAddressCalls& SystemIpHelperAddressCalls();

// Temporary addresses through IP Helper. An address is added with an on-link prefix of its own
// alone (/32), so the system adds no route to the camera's subnet beside the one an uplink may
// hold; each camera's traffic takes the one-host route made for it. Routes keep lifetimes of
// their own here: the adapter remembers the routes it made, so that adding one again renews it,
// and a route that was there before (the user's) is neither changed nor removed.
class IpHelperTemporaryAddresses final : public TemporaryAddresses {
  public:
    explicit IpHelperTemporaryAddresses(IpHelperAddressCalls& calls);

    AddressChange AddAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength,
                             int lifetimeSeconds) override;
    bool RemoveAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength) override;
    AddressChange AddHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                               std::uint32_t source, int lifetimeSeconds) override;
    bool RemoveHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                         std::uint32_t source) override;

  private:
    MIB_UNICASTIPADDRESS_ROW AddressRow(std::uint32_t ifIndex, std::uint32_t address);
    MIB_IPFORWARD_ROW2 HostRoute(std::uint32_t ifIndex, std::uint32_t destination);

    IpHelperAddressCalls& m_calls;
    std::mutex m_mutex;
    // (interface index, destination) of every host route this adapter made and still holds.
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_ownRoutes;
};
