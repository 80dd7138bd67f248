#include "platform/TemporaryAddresses.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <netlink/addr.h>
#include <netlink/errno.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>
#include <sys/socket.h>

#include <memory>

#include "platform/linux/RouteSocket.h"

namespace {

using SockPtr = RouteSocketPtr;
using AddrPtr = NlAddrPtr;

struct RtAddrDeleter {
    void operator()(rtnl_addr* addr) const { rtnl_addr_put(addr); }
};
using RtAddrPtr = std::unique_ptr<rtnl_addr, RtAddrDeleter>;

struct RouteDeleter {
    void operator()(rtnl_route* route) const { rtnl_route_put(route); }
};
using RoutePtr = std::unique_ptr<rtnl_route, RouteDeleter>;

AddressChange ChangeOf(int err) {
    if (err >= 0) return AddressChange::Done;
    if (err == -NLE_PERM) return AddressChange::NotAllowed;
    return AddressChange::Failed;
}

bool GoneAnyway(int err) {
    return err >= 0 || err == -NLE_OBJ_NOTFOUND || err == -NLE_NOADDR || err == -NLE_NODEV;
}

AddrPtr Ipv4(std::uint32_t address, int prefixLength) {
    AddrPtr addr(nl_addr_build(AF_INET, &address, sizeof address));
    if (addr) nl_addr_set_prefixlen(addr.get(), prefixLength);
    return addr;
}

RtAddrPtr AddressObject(std::uint32_t ifIndex, std::uint32_t address, int prefixLength) {
    RtAddrPtr object(rtnl_addr_alloc());
    AddrPtr local = Ipv4(address, prefixLength);
    if (!object || !local) return nullptr;
    rtnl_addr_set_ifindex(object.get(), static_cast<int>(ifIndex));
    rtnl_addr_set_family(object.get(), AF_INET);
    if (rtnl_addr_set_local(object.get(), local.get()) < 0) return nullptr;
    rtnl_addr_set_prefixlen(object.get(), prefixLength);
    return object;
}

RoutePtr HostRouteObject(std::uint32_t ifIndex, std::uint32_t destination, std::uint32_t source) {
    RoutePtr route(rtnl_route_alloc());
    AddrPtr dst = Ipv4(destination, 32);
    AddrPtr src = Ipv4(source, 32);
    rtnl_nexthop* hop = rtnl_route_nh_alloc();
    if (!route || !dst || !src || hop == nullptr) {
        if (hop != nullptr) rtnl_route_nh_free(hop);
        return nullptr;
    }
    rtnl_route_set_family(route.get(), AF_INET);
    rtnl_route_set_table(route.get(), RT_TABLE_MAIN);
    rtnl_route_set_scope(route.get(), RT_SCOPE_LINK);
    rtnl_route_set_protocol(route.get(), RTPROT_STATIC);
    rtnl_route_set_type(route.get(), RTN_UNICAST);
    rtnl_route_set_dst(route.get(), dst.get());
    rtnl_route_set_pref_src(route.get(), src.get());
    rtnl_route_nh_set_ifindex(hop, static_cast<int>(ifIndex));
    rtnl_route_add_nexthop(route.get(), hop);  // the route owns the hop from here on
    return route;
}

class RtnetlinkTemporaryAddresses final : public TemporaryAddresses {
  public:
    AddressChange AddAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength,
                             int lifetimeSeconds) override {
        if (ifIndex == 0 || prefixLength < 0 || prefixLength > 32 || lifetimeSeconds <= 0)
            return AddressChange::Failed;
        SockPtr sock = OpenRouteSocket();
        RtAddrPtr object = AddressObject(ifIndex, address, prefixLength);
        if (!sock || !object) return AddressChange::Failed;
        // No route to the subnet comes with it: a subnet that another interface (the uplink)
        // holds too keeps its way there.
        rtnl_addr_set_flags(object.get(), IFA_F_NOPREFIXROUTE);
        // Finite lifetimes: the kernel removes the address, and the routes that use it as their
        // source, by itself when nobody renews it.
        rtnl_addr_set_valid_lifetime(object.get(), static_cast<std::uint32_t>(lifetimeSeconds));
        rtnl_addr_set_preferred_lifetime(object.get(), static_cast<std::uint32_t>(lifetimeSeconds));
        return ChangeOf(rtnl_addr_add(sock.get(), object.get(), NLM_F_REPLACE));
    }

    bool RemoveAddress(std::uint32_t ifIndex, std::uint32_t address, int prefixLength) override {
        if (ifIndex == 0 || prefixLength < 0 || prefixLength > 32) return false;
        SockPtr sock = OpenRouteSocket();
        RtAddrPtr object = AddressObject(ifIndex, address, prefixLength);
        if (!sock || !object) return false;
        return GoneAnyway(rtnl_addr_delete(sock.get(), object.get(), 0));
    }

    AddressChange AddHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                               std::uint32_t source, int /*lifetimeSeconds*/) override {
        // The route lives as long as its source address: the kernel removes it with the address.
        if (ifIndex == 0) return AddressChange::Failed;
        SockPtr sock = OpenRouteSocket();
        RoutePtr route = HostRouteObject(ifIndex, destination, source);
        if (!sock || !route) return AddressChange::Failed;
        // Never in place of a route that is there already: a host route the user made stays his.
        const int err = rtnl_route_add(sock.get(), route.get(), NLM_F_CREATE | NLM_F_EXCL);
        if (err == -NLE_EXIST) return AddressChange::Done;
        return ChangeOf(err);
    }

    bool RemoveHostRoute(std::uint32_t ifIndex, std::uint32_t destination,
                         std::uint32_t source) override {
        if (ifIndex == 0) return false;
        SockPtr sock = OpenRouteSocket();
        RoutePtr route = HostRouteObject(ifIndex, destination, source);
        if (!sock || !route) return false;
        // The source is part of the match, so only the route made with the temporary address
        // goes.
        return GoneAnyway(rtnl_route_delete(sock.get(), route.get(), 0));
    }
};

}  // namespace

TemporaryAddresses& SystemTemporaryAddresses() {
    static RtnetlinkTemporaryAddresses addresses;
    return addresses;
}
