#include "platform/NetTables.h"

#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netlink/addr.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/nexthop.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/linux/NeighbourRecord.h"
#include "platform/linux/RouteSocket.h"

// Every call opens its own rtnetlink socket: the window's thread and the search worker use the
// tables at the same time, and a socket belongs to the network namespace of the thread that
// opens it.
namespace {

constexpr std::uint32_t IPNET_TYPE_OTHER = 1;
constexpr std::uint32_t IPNET_TYPE_DYNAMIC = 3;

// A dump interrupted by a concurrent change is asked for again this many times.
constexpr int kDumpAttempts = 3;

using SockPtr = RouteSocketPtr;

struct NeighDeleter {
    void operator()(rtnl_neigh* neigh) const { rtnl_neigh_put(neigh); }
};
using NeighPtr = std::unique_ptr<rtnl_neigh, NeighDeleter>;

using AddrPtr = NlAddrPtr;

// Runs one dump request and hands every object of the answer, in the kernel's order, to
// onObject. Returns false when the dump could not be read.
template <typename Header, typename OnObject>
bool Dump(nl_sock* sock, int type, Header header, OnObject& onObject) {
    auto onMessage = [](nl_msg* msg, void* arg) -> int {
        nl_msg_parse(
            msg, [](nl_object* object, void* inner) { (*static_cast<OnObject*>(inner))(object); },
            arg);
        return NL_OK;
    };
    if (nl_socket_modify_cb(sock, NL_CB_VALID, NL_CB_CUSTOM, onMessage, &onObject) < 0) {
        return false;
    }
    if (nl_send_simple(sock, type, NLM_F_DUMP, &header, sizeof header) < 0) return false;
    return nl_recvmsgs_default(sock) >= 0;
}

template <typename Header, typename Row, typename Collect>
bool DumpWithRetry(int type, Header header, std::vector<Row>& rows, Collect collect) {
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        SockPtr sock = OpenRouteSocket();
        if (!sock) return false;
        std::vector<Row> fresh;
        auto onObject = [&](nl_object* object) { collect(object, fresh); };
        if (Dump(sock.get(), type, header, onObject)) {
            rows = std::move(fresh);
            return true;
        }
    }
    return false;
}

std::uint32_t TypeFromState(int state) {
    if (state & NUD_PERMANENT) return IPNET_TYPE_STATIC;
    if (state & NUD_NOARP) return IPNET_TYPE_OTHER;
    if (state & (NUD_INCOMPLETE | NUD_FAILED)) return IPNET_TYPE_INVALID;
    return IPNET_TYPE_DYNAMIC;
}

bool IsIpv4Neighbour(rtnl_neigh* neigh) {
    nl_addr* dst = rtnl_neigh_get_dst(neigh);
    return rtnl_neigh_get_family(neigh) == AF_INET && dst != nullptr &&
           nl_addr_get_len(dst) == sizeof(std::uint32_t);
}

class RtnetlinkTables final : public NetTables {
  public:
    bool GetIpAddrTable(std::vector<IpAddrRow>& rows) override {
        ifaddrmsg header{};
        header.ifa_family = AF_INET;
        return DumpWithRetry(
            RTM_GETADDR, header, rows, [](nl_object* object, std::vector<IpAddrRow>& out) {
                if (std::strcmp(nl_object_get_type(object), "route/addr") != 0) {
                    return;
                }
                auto* addr = reinterpret_cast<rtnl_addr*>(object);
                nl_addr* local = rtnl_addr_get_local(addr);
                if (rtnl_addr_get_family(addr) != AF_INET || local == nullptr ||
                    nl_addr_get_len(local) != sizeof(std::uint32_t)) {
                    return;
                }
                IpAddrRow row{};
                std::memcpy(&row.dwAddr, nl_addr_get_binary_addr(local), sizeof row.dwAddr);
                row.dwIndex = static_cast<std::uint32_t>(rtnl_addr_get_ifindex(addr));
                const int prefix = rtnl_addr_get_prefixlen(addr);
                row.dwPrefixLength =
                    prefix > 0 && prefix <= 32 ? static_cast<std::uint32_t>(prefix) : 0;
                out.push_back(row);
            });
    }

    bool GetInterfaceTable(std::vector<NetInterfaceRow>& rows) override {
        ifinfomsg header{};
        header.ifi_family = AF_UNSPEC;
        return DumpWithRetry(
            RTM_GETLINK, header, rows, [](nl_object* object, std::vector<NetInterfaceRow>& out) {
                if (std::strcmp(nl_object_get_type(object), "route/link") != 0) return;
                auto* link = reinterpret_cast<rtnl_link*>(object);
                NetInterfaceRow row;
                row.dwIndex = static_cast<std::uint32_t>(rtnl_link_get_ifindex(link));
                if (const char* name = rtnl_link_get_name(link)) row.name = name;
                const unsigned flags = rtnl_link_get_flags(link);
                row.up = (flags & IFF_UP) != 0;
                // Carrier (IFF_LOWER_UP) and operationally up (IFF_RUNNING): a pulled cable,
                // a Wi-Fi card that is not associated, or a container bridge whose last
                // container has gone lacks one or the other.
                row.running = (flags & IFF_RUNNING) != 0 && (flags & IFF_LOWER_UP) != 0;
                row.loopback = (flags & IFF_LOOPBACK) != 0;
                row.ethernet = rtnl_link_get_arptype(link) == ARPHRD_ETHER;
                out.push_back(std::move(row));
            });
    }

    bool FlushIpNetTable(std::uint32_t ifIndex) override {
        if (ifIndex == 0) return false;
        SockPtr sock = OpenRouteSocket();
        if (!sock) return false;

        // Gather first: a socket cannot delete while its dump is still being read.
        std::vector<NeighPtr> victims;
        auto onObject = [&](nl_object* object) {
            if (std::strcmp(nl_object_get_type(object), "route/neigh") != 0) return;
            auto* neigh = reinterpret_cast<rtnl_neigh*>(object);
            if (!IsIpv4Neighbour(neigh) ||
                static_cast<std::uint32_t>(rtnl_neigh_get_ifindex(neigh)) != ifIndex) {
                return;
            }
            nl_object_get(object);
            victims.emplace_back(neigh);
        };
        ndmsg header{};
        header.ndm_family = AF_INET;
        if (!Dump(sock.get(), RTM_GETNEIGH, header, onObject)) return false;

        // Back to the default handling, so that each delete waits for the kernel's answer.
        SockPtr deleter = OpenRouteSocket();
        if (!deleter) return false;
        bool ok = true;
        for (const NeighPtr& neigh : victims) {
            const int err = rtnl_neigh_delete(deleter.get(), neigh.get(), 0);
            // An entry that expired between the dump and the delete is gone all the same.
            if (err < 0 && err != -NLE_OBJ_NOTFOUND && err != -NLE_NOADDR) ok = false;
        }
        if (ok) m_record.Flushed(ifIndex);
        return ok;
    }

    bool CreateIpNetEntry(const IpNetRow& row) override {
        if (row.dwIndex == 0) return false;
        const std::uint32_t physLen =
            row.dwPhysAddrLen <= sizeof row.bPhysAddr ? row.dwPhysAddrLen : sizeof row.bPhysAddr;
        if (physLen == 0) return false;

        SockPtr sock = OpenRouteSocket();
        if (!sock) return false;
        NeighPtr neigh(rtnl_neigh_alloc());
        AddrPtr dst(nl_addr_build(AF_INET, &row.dwAddr, sizeof row.dwAddr));
        AddrPtr lladdr(nl_addr_build(AF_LLC, row.bPhysAddr, physLen));
        if (!neigh || !dst || !lladdr) return false;

        rtnl_neigh_set_ifindex(neigh.get(), static_cast<int>(row.dwIndex));
        rtnl_neigh_set_family(neigh.get(), AF_INET);
        rtnl_neigh_set_dst(neigh.get(), dst.get());
        rtnl_neigh_set_lladdr(neigh.get(), lladdr.get());
        // A permanent entry is recorded before it is made, so that it ends even if this process
        // is killed; one that cannot be recorded is made reachable instead, which the kernel
        // turns stale and checks again by itself.
        bool permanent = false;
        if (row.dwType == IPNET_TYPE_STATIC && physLen == 6) {
            RecordedNeighbour entry;
            entry.ifIndex = row.dwIndex;
            entry.ifName = InterfaceNameOf(row.dwIndex);
            entry.address = row.dwAddr;
            std::memcpy(entry.mac, row.bPhysAddr, sizeof entry.mac);
            permanent = m_record.Add(entry);
        }
        rtnl_neigh_set_state(neigh.get(), permanent ? NUD_PERMANENT : NUD_REACHABLE);
        return rtnl_neigh_add(sock.get(), neigh.get(), NLM_F_CREATE | NLM_F_REPLACE) >= 0;
    }

    void TakeBackEntriesOfEndedRuns() override {
        std::vector<NetInterfaceRow> links;
        std::vector<IpNetRow> rows;
        if (!GetInterfaceTable(links) || !GetIpNetTable(rows)) return;
        SockPtr sock = OpenRouteSocket();
        if (!sock) return;
        m_record.TakeBackEnded([&](const RecordedNeighbour& entry) {
            // Only where the entry was made: the same interface, still under its name (an index
            // is given again to the next adapter plugged in), and an Ethernet one, as the search
            // takes.
            const bool sameLink = std::any_of(links.begin(), links.end(), [&](const auto& link) {
                return link.dwIndex == entry.ifIndex && link.name == entry.ifName && link.ethernet;
            });
            // Only the entry as it was made: permanent, to the same MAC.
            const bool sameEntry = std::any_of(rows.begin(), rows.end(), [&](const IpNetRow& r) {
                return r.dwIndex == entry.ifIndex && r.dwAddr == entry.address &&
                       r.dwType == IPNET_TYPE_STATIC && r.dwPhysAddrLen == sizeof entry.mac &&
                       std::memcmp(r.bPhysAddr, entry.mac, sizeof entry.mac) == 0;
            });
            if (!sameLink || !sameEntry) return;
            NeighPtr neigh(rtnl_neigh_alloc());
            AddrPtr dst(nl_addr_build(AF_INET, &entry.address, sizeof entry.address));
            if (!neigh || !dst) return;
            rtnl_neigh_set_ifindex(neigh.get(), static_cast<int>(entry.ifIndex));
            rtnl_neigh_set_family(neigh.get(), AF_INET);
            rtnl_neigh_set_dst(neigh.get(), dst.get());
            rtnl_neigh_delete(sock.get(), neigh.get(), 0);
        });
    }

    bool GetIpNetTable(std::vector<IpNetRow>& rows) override {
        ndmsg header{};
        header.ndm_family = AF_INET;
        return DumpWithRetry(
            RTM_GETNEIGH, header, rows, [](nl_object* object, std::vector<IpNetRow>& out) {
                if (std::strcmp(nl_object_get_type(object), "route/neigh") != 0) return;
                auto* neigh = reinterpret_cast<rtnl_neigh*>(object);
                if (!IsIpv4Neighbour(neigh)) return;
                IpNetRow row;
                row.dwIndex = static_cast<std::uint32_t>(rtnl_neigh_get_ifindex(neigh));
                std::memcpy(&row.dwAddr, nl_addr_get_binary_addr(rtnl_neigh_get_dst(neigh)),
                            sizeof row.dwAddr);
                if (nl_addr* ll = rtnl_neigh_get_lladdr(neigh)) {
                    const unsigned len = nl_addr_get_len(ll);
                    row.dwPhysAddrLen = len <= sizeof row.bPhysAddr ? len : sizeof row.bPhysAddr;
                    std::memcpy(row.bPhysAddr, nl_addr_get_binary_addr(ll), row.dwPhysAddrLen);
                }
                row.dwType = TypeFromState(rtnl_neigh_get_state(neigh));
                out.push_back(row);
            });
    }

    bool GetIpForwardTable(std::vector<IpForwardRow>& rows) override {
        rtmsg header{};
        header.rtm_family = AF_INET;
        return DumpWithRetry(
            RTM_GETROUTE, header, rows, [](nl_object* object, std::vector<IpForwardRow>& out) {
                if (std::strcmp(nl_object_get_type(object), "route/route") != 0) return;
                auto* route = reinterpret_cast<rtnl_route*>(object);
                if (rtnl_route_get_family(route) != AF_INET) return;
                IpForwardRow base;
                if (nl_addr* dst = rtnl_route_get_dst(route);
                    dst != nullptr && nl_addr_get_len(dst) == sizeof base.dwForwardDest) {
                    std::memcpy(&base.dwForwardDest, nl_addr_get_binary_addr(dst),
                                sizeof base.dwForwardDest);
                    base.dwForwardPrefixLength = nl_addr_get_prefixlen(dst);
                }
                const int hops = rtnl_route_get_nnexthops(route);
                for (int i = 0; i < hops; ++i) {
                    rtnl_nexthop* hop = rtnl_route_nexthop_n(route, i);
                    if (hop == nullptr) continue;
                    IpForwardRow row = base;
                    row.dwForwardIfIndex =
                        static_cast<std::uint32_t>(rtnl_route_nh_get_ifindex(hop));
                    if (nl_addr* via = rtnl_route_nh_get_gateway(hop);
                        via != nullptr && nl_addr_get_len(via) == sizeof row.dwForwardNextHop)
                        std::memcpy(&row.dwForwardNextHop, nl_addr_get_binary_addr(via),
                                    sizeof row.dwForwardNextHop);
                    out.push_back(row);
                }
            });
    }

  private:
    NeighbourRecord m_record;
};

}  // namespace

NetTables& SystemNetTables() {
    static RtnetlinkTables tables;
    return tables;
}
