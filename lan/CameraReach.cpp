#include "lan/CameraReach.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "lan/TemporaryAddressChoice.h"
#include "model/AddressText.h"
#include "platform/DebugLog.h"
#include "platform/Sockets.h"

namespace {

// The RFC 3927 choice is seeded with the interface's own MAC, so that the PC tends to take the
// same link-local address each time.
std::uint32_t SeedOf(const MacAddress& mac) {
    std::uint32_t seed = 2166136261u;
    for (const std::uint8_t byte : mac) seed = (seed ^ byte) * 16777619u;
    return seed;
}

// The other interfaces with an address whose subnet overlaps `network`/`prefixLength` (host
// order), each once. An address of unknown prefix counts as itself alone.
std::vector<std::uint32_t> OverlappingInterfaces(const std::vector<IpAddrRow>& addresses,
                                                 std::uint32_t ifIndex, std::uint32_t network,
                                                 int prefixLength) {
    std::vector<std::uint32_t> found;
    for (const IpAddrRow& address : addresses) {
        if (address.dwIndex == ifIndex || address.dwIndex == 0) continue;
        const int own = address.dwPrefixLength == 0 ? 32 : static_cast<int>(address.dwPrefixLength);
        const std::uint32_t mask = PrefixMask(std::min(own, prefixLength));
        if ((HostOrder(address.dwAddr) & mask) != (network & mask)) continue;
        if (std::find(found.begin(), found.end(), address.dwIndex) == found.end())
            found.push_back(address.dwIndex);
    }
    return found;
}

// The interfaces other than `ifIndex` with an address whose own subnet holds `address` (host
// order), each once.
std::vector<std::uint32_t> InterfacesHolding(const std::vector<IpAddrRow>& addresses,
                                             std::uint32_t ifIndex, std::uint32_t address) {
    std::vector<std::uint32_t> found;
    for (const IpAddrRow& row : addresses) {
        if (row.dwIndex == ifIndex || row.dwIndex == 0) continue;
        const int own = row.dwPrefixLength == 0 ? 32 : static_cast<int>(row.dwPrefixLength);
        const std::uint32_t mask = PrefixMask(own);
        if ((HostOrder(row.dwAddr) & mask) != (address & mask)) continue;
        if (std::find(found.begin(), found.end(), row.dwIndex) == found.end())
            found.push_back(row.dwIndex);
    }
    return found;
}

}  // namespace

std::optional<NotReachedReason> NotReachedReasonOf(ReachOutcome outcome) {
    switch (outcome) {
        case ReachOutcome::OnLink:
        case ReachOutcome::Temporary:
            return std::nullopt;
        case ReachOutcome::Off:
            return NotReachedReason::TemporaryAddressesOff;
        case ReachOutcome::NoFreeAddress:
            return NotReachedReason::NoFreeAddress;
        case ReachOutcome::HeldElsewhere:
            return NotReachedReason::HeldElsewhere;
        case ReachOutcome::InterfaceGone:
            return NotReachedReason::InterfaceGone;
        case ReachOutcome::NotAllowed:
        case ReachOutcome::Failed:
            break;
    }
    return NotReachedReason::NoAddressAdded;
}

CameraReach::CameraReach(NetTables& tables, TemporaryAddresses& addresses, ArpNetwork& arp,
                         Clock& clock, ReachTiming timing, DebugLog& debug)
    : m_tables(tables),
      m_addresses(addresses),
      m_arp(arp),
      m_clock(clock),
      m_timing(timing),
      m_debug(debug) {}

CameraReach::~CameraReach() {
    ReleaseAll();
}

Reach CameraReach::Prepare(const CAMERA_INFO& row) {
    const std::uint32_t ifIndex = row.dwIfIndex;
    const std::uint32_t camera = row.dwIp;
    if (ifIndex == 0) return {ReachOutcome::InterfaceGone};
    // A row without an address, or one at the broadcast address, names no camera to reach.
    if (camera == 0 || camera == 0xFFFFFFFFu) return {ReachOutcome::Failed};
    const int prefixLength = row.nPrefixLen;

    // An interface unplugged (or deleted) since the camera answered: the routes would send its
    // questions out of another one.
    std::vector<NetInterfaceRow> links;
    if (!m_tables.GetInterfaceTable(links)) return {ReachOutcome::Failed};
    if (std::none_of(links.begin(), links.end(),
                     [&](const NetInterfaceRow& link) { return link.dwIndex == ifIndex; }))
        return {ReachOutcome::InterfaceGone};

    std::vector<IpAddrRow> rows;
    if (!m_tables.GetIpAddrTable(rows)) return {ReachOutcome::Failed};

    std::unique_lock lock(m_mutex);
    for (const IpAddrRow& address : rows) {
        const std::uint32_t local = HostOrder(address.dwAddr);
        if (address.dwIndex != ifIndex) continue;
        // The program's own temporary addresses come without a route to their subnet: they do
        // not make a camera reachable by themselves.
        const bool leased = std::any_of(m_leases.begin(), m_leases.end(), [&](const Lease& l) {
            return l.ifIndex == ifIndex && l.address == local;
        });
        if (leased) continue;
        const std::uint32_t mask = PrefixMask(static_cast<int>(address.dwPrefixLength));
        if ((local & mask) == (camera & mask)) return {ReachOutcome::OnLink, local};
    }
    if (!m_bEnabled.load()) return {ReachOutcome::Off};
    if (m_bStopped.load()) return {ReachOutcome::Failed};
    // A prefix no subnet has leaves nothing to borrow, and a subnet refused already stays
    // refused: neither is probed for.
    TemporaryAddressQuestion subnet;
    subnet.camera = camera;
    subnet.prefixLength = prefixLength;
    const int addressPrefix = TemporaryPrefixLength(subnet);
    if (addressPrefix < 1 || addressPrefix > 32) return {ReachOutcome::NoFreeAddress};
    const std::uint32_t network = camera & PrefixMask(addressPrefix);
    for (const Refusal& refusal : m_refusals) {
        if (refusal.ifIndex == ifIndex && refusal.network == network &&
            refusal.prefixLength == addressPrefix)
            return {refusal.outcome};
    }

    // The check probes for a second or more: it runs without the lock.
    lock.unlock();
    const std::uint32_t heldOn = HolderElsewhere(ifIndex, camera, rows);
    if (heldOn != 0) {
        DebugOutput(m_debug, "tempaddr(%u): %s is held on interface %u: not reached\n", ifIndex,
                    Ipv4Text(camera).c_str(), heldOn);
        return {ReachOutcome::HeldElsewhere, 0, heldOn};
    }
    if (m_bStopped.load()) return {ReachOutcome::Failed};
    lock.lock();

    // The broadcast address is no router's, and a gateway the search could not vouch for may be
    // another device's: neither is a gateway here.
    const std::uint32_t gateway =
        row.dwGateway == 0xFFFFFFFFu || row.IsUnvouched(CAMERA_INFO::kUnvouchedGateway)
            ? 0
            : row.dwGateway;
    return Borrow(lock, ifIndex, camera, prefixLength, gateway, rows);
}

Reach CameraReach::Borrow(std::unique_lock<std::mutex>& lock, std::uint32_t ifIndex,
                          std::uint32_t camera, int prefixLength, std::uint32_t gateway,
                          const std::vector<IpAddrRow>& pcAddresses) {
    std::vector<std::uint32_t> ownAddresses;
    ownAddresses.reserve(pcAddresses.size());
    for (const IpAddrRow& address : pcAddresses) ownAddresses.push_back(HostOrder(address.dwAddr));
    TemporaryAddressQuestion question;
    question.camera = camera;
    question.prefixLength = prefixLength;
    question.gateway = gateway;
    question.avoid = ownAddresses;
    const int addressPrefix = TemporaryPrefixLength(question);
    // A camera that tells a prefix no subnet has leaves nothing to borrow: no address is
    // probed for or added.
    if (addressPrefix < 1 || addressPrefix > 32) return {ReachOutcome::NoFreeAddress, 0};
    const std::uint32_t network = camera & PrefixMask(addressPrefix);
    const auto ofThisSubnet = [&](const auto& entry) {
        return entry.ifIndex == ifIndex && entry.network == network &&
               entry.prefixLength == addressPrefix;
    };

    // The other cameras of a subnet being probed for wait for its end and share its address;
    // cameras elsewhere go on meanwhile.
    m_probeEnded.wait(
        lock, [&] { return std::none_of(m_probing.begin(), m_probing.end(), ofThisSubnet); });
    for (Lease& lease : m_leases) {
        if (!ofThisSubnet(lease)) continue;
        Renew(lease);
        const ReachOutcome outcome = Route(lease, camera);
        return {outcome, outcome == ReachOutcome::Temporary ? lease.address : 0};
    }
    for (const Refusal& refusal : m_refusals) {
        if (ofThisSubnet(refusal)) return {refusal.outcome, 0};
    }
    const auto refuse = [&](ReachOutcome outcome) {
        m_refusals.push_back({ifIndex, network, addressPrefix, outcome});
        return Reach{outcome, 0};
    };
    if (m_bStopped.load()) return {ReachOutcome::Failed, 0};

    // The probe takes a second or more: it runs without the lock.
    m_probing.push_back({ifIndex, network, addressPrefix});
    lock.unlock();
    bool opened = false;
    const std::optional<std::uint32_t> chosen =
        ProbeForAddress(question, ifIndex, network, addressPrefix, pcAddresses, opened);
    lock.lock();
    m_probing.erase(std::find_if(m_probing.begin(), m_probing.end(), ofThisSubnet));
    m_probeEnded.notify_all();

    if (m_bStopped.load()) return {ReachOutcome::Failed, 0};
    if (!opened) return refuse(ReachOutcome::Failed);
    if (!chosen) return refuse(ReachOutcome::NoFreeAddress);

    const AddressChange added = m_addresses.AddAddress(ifIndex, NetworkOrder(*chosen),
                                                       addressPrefix, m_timing.lifetimeSeconds);
    if (added == AddressChange::NotAllowed) return refuse(ReachOutcome::NotAllowed);
    if (added != AddressChange::Done) return refuse(ReachOutcome::Failed);
    DebugOutput(m_debug, "tempaddr(%u): add %s/%d\n", ifIndex, Ipv4Text(*chosen).c_str(),
                addressPrefix);

    Lease lease;
    lease.ifIndex = ifIndex;
    lease.network = network;
    lease.prefixLength = addressPrefix;
    lease.address = *chosen;
    lease.addressPrefix = addressPrefix;
    lease.renewedAtMs = m_clock.MonotonicMs();
    m_leases.push_back(lease);
    const ReachOutcome outcome = Route(m_leases.back(), camera);
    return {outcome, outcome == ReachOutcome::Temporary ? *chosen : 0};
}

std::optional<std::uint32_t> CameraReach::ProbeForAddress(TemporaryAddressQuestion question,
                                                          std::uint32_t ifIndex,
                                                          std::uint32_t network, int prefixLength,
                                                          const std::vector<IpAddrRow>& pcAddresses,
                                                          bool& opened) {
    std::unique_ptr<ArpSocket> socket = m_arp.Open(ifIndex);
    opened = socket != nullptr;
    if (!socket) return std::nullopt;
    question.seed = SeedOf(socket->InterfaceMac());
    // Another interface whose subnet overlaps the camera's (the uplink holding 192.168.0.0/24,
    // say) has the candidates as neighbours too: an address a device there holds, its router
    // most of all, would become the PC's own and cut the PC off from it. The candidates are
    // probed on those interfaces as well (an interface whose ARP socket cannot be opened is left
    // out).
    std::vector<std::unique_ptr<ArpSocket>> overlapping;
    for (const std::uint32_t other :
         OverlappingInterfaces(pcAddresses, ifIndex, network, prefixLength)) {
        if (std::unique_ptr<ArpSocket> s = m_arp.Open(other)) overlapping.push_back(std::move(s));
    }
    // Any device that answers for a candidate holds it; the camera's own MAC is no exception.
    const MacAddress anyDevice{};
    const auto heldOn = [&](ArpSocket& on, std::uint32_t candidate) {
        return FindAddressHolder(on, m_clock, candidate, anyDevice, m_bStopped, m_timing.probe)
            .has_value();
    };
    return ChooseTemporaryAddress(question, m_timing.candidateLimit, [&](std::uint32_t candidate) {
        if (m_bStopped.load() || heldOn(*socket, candidate)) return false;
        return std::none_of(overlapping.begin(), overlapping.end(), [&](const auto& other) {
            return m_bStopped.load() || heldOn(*other, candidate);
        });
    });
}

std::uint32_t CameraReach::HolderElsewhere(std::uint32_t ifIndex, std::uint32_t camera,
                                           const std::vector<IpAddrRow>& pcAddresses) {
    const std::uint32_t cameraNet = NetworkOrder(camera);
    const std::vector<std::uint32_t> holding = InterfacesHolding(pcAddresses, ifIndex, camera);
    const auto holds = [&](std::uint32_t other) {
        return std::find(holding.begin(), holding.end(), other) != holding.end();
    };
    // A router of the PC's: the next hop of any route out of another interface.
    std::vector<IpForwardRow> routes;
    if (m_tables.GetIpForwardTable(routes)) {
        for (const IpForwardRow& route : routes) {
            if (route.dwForwardNextHop == cameraNet && route.dwForwardIfIndex != ifIndex &&
                route.dwForwardIfIndex != 0)
                return route.dwForwardIfIndex;
        }
    }
    // A device the PC knows on another interface whose subnet holds the address: a neighbour
    // entry that names one (an entry no device answered for names none). A camera of the same
    // address on another camera segment, whose subnet is another, is no holder of this one's.
    std::vector<IpNetRow> neighbours;
    if (!holding.empty() && m_tables.GetIpNetTable(neighbours)) {
        for (const IpNetRow& entry : neighbours) {
            if (entry.dwAddr == cameraNet && holds(entry.dwIndex) &&
                entry.dwType != IPNET_TYPE_INVALID && entry.dwPhysAddrLen != 0)
                return entry.dwIndex;
        }
    }
    // A device that answers for the address there; any device counts, the camera's own MAC too
    // (the camera's segment bridged to that network).
    const MacAddress anyDevice{};
    for (const std::uint32_t other : holding) {
        if (m_bStopped.load()) return 0;
        std::unique_ptr<ArpSocket> socket = m_arp.Open(other);
        // A network that cannot be probed cannot vouch that nobody there has the address.
        if (!socket) return other;
        if (FindAddressHolder(*socket, m_clock, camera, anyDevice, m_bStopped, m_timing.probe))
            return other;
    }
    return 0;
}

ReachOutcome CameraReach::Route(Lease& lease, std::uint32_t camera) {
    if (std::find(lease.routes.begin(), lease.routes.end(), camera) != lease.routes.end())
        return ReachOutcome::Temporary;
    const AddressChange routed = m_addresses.AddHostRoute(
        lease.ifIndex, NetworkOrder(camera), NetworkOrder(lease.address), m_timing.lifetimeSeconds);
    if (routed == AddressChange::NotAllowed) return ReachOutcome::NotAllowed;
    if (routed != AddressChange::Done) return ReachOutcome::Failed;
    lease.routes.push_back(camera);
    return ReachOutcome::Temporary;
}

void CameraReach::Renew(Lease& lease) {
    // A third of the lifetime gone: the address (and, where routes keep their own time, each
    // route) is given the whole lifetime again.
    const std::int64_t now = m_clock.MonotonicMs();
    if (now - lease.renewedAtMs < std::int64_t{m_timing.lifetimeSeconds / 3} * 1000) return;
    m_addresses.AddAddress(lease.ifIndex, NetworkOrder(lease.address), lease.addressPrefix,
                           m_timing.lifetimeSeconds);
    for (const std::uint32_t camera : lease.routes)
        m_addresses.AddHostRoute(lease.ifIndex, NetworkOrder(camera), NetworkOrder(lease.address),
                                 m_timing.lifetimeSeconds);
    lease.renewedAtMs = now;
}

void CameraReach::Release(Lease& lease) {
    for (const std::uint32_t camera : lease.routes)
        m_addresses.RemoveHostRoute(lease.ifIndex, NetworkOrder(camera),
                                    NetworkOrder(lease.address));
    m_addresses.RemoveAddress(lease.ifIndex, NetworkOrder(lease.address), lease.addressPrefix);
    DebugOutput(m_debug, "tempaddr(%u): remove %s/%d\n", lease.ifIndex,
                Ipv4Text(lease.address).c_str(), lease.addressPrefix);
}

void CameraReach::ReleaseAll() {
    std::unique_lock lock(m_mutex);
    // A probe under way would add its address after the release: it is let end first (closing
    // has stopped it already).
    m_probeEnded.wait(lock, [&] { return m_probing.empty(); });
    for (Lease& lease : m_leases) Release(lease);
    m_leases.clear();
    m_refusals.clear();
}
