#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "lan/AddressWatch.h"
#include "lan/TemporaryAddressChoice.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "platform/ArpSocket.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/NetTables.h"
#include "platform/TemporaryAddresses.h"

// How a camera is reached from the PC. A camera is asked only through the interface its answer
// came in on: every outcome but OnLink and Temporary means it is not asked at all, since the
// routes would take its questions, the password in them, out of another interface.
enum class ReachOutcome {
    OnLink,         // an address of the camera's own interface lies in the camera's subnet
    Temporary,      // through a temporary address on that interface
    Off,            // it needs a temporary address, and temporary addresses are switched off
    NotAllowed,     // the program may not add an address
    NoFreeAddress,  // every candidate on the camera's subnet answered for, or there is none
    Failed,         // the interface could not be probed, or the address or route not be added
    HeldElsewhere,  // another network of the PC holds the camera's address
    InterfaceGone,  // the interface its answer came in on is no more
};

// True when the camera may be asked: through its own interface.
inline bool IsReached(ReachOutcome outcome) {
    return outcome == ReachOutcome::OnLink || outcome == ReachOutcome::Temporary;
}

// What the user is told of a camera that is not reached; nothing for one that is.
std::optional<NotReachedReason> NotReachedReasonOf(ReachOutcome outcome);

struct Reach {
    ReachOutcome outcome = ReachOutcome::Failed;
    std::uint32_t from = 0;  // the PC's address the camera is reached from (host order), or 0
    // With HeldElsewhere: the other interface that holds the camera's address.
    std::uint32_t heldOn = 0;
};

struct ReachTiming {
    // The address's valid and preferred lifetime, renewed while it is in use.
    int lifetimeSeconds = 120;
    // Candidates probed per interface and subnet at the most.
    int candidateLimit = 4;
    AddressWatchTiming probe{};
};

// Makes cameras on a subnet the PC has no address in reachable from the interface their answer
// came in on: one temporary address per interface and subnet, shared by the cameras there, and
// one host route per camera through it. Any thread; cameras of a subnet that is being probed
// wait for the probe's end, the others go on meanwhile.
class CameraReach {
  public:
    CameraReach(NetTables& tables, TemporaryAddresses& addresses, ArpNetwork& arp, Clock& clock,
                ReachTiming timing = {}, DebugLog& debug = SystemDebugLog());
    ~CameraReach();
    CameraReach(const CameraReach&) = delete;
    CameraReach& operator=(const CameraReach&) = delete;

    // Off: no address is ever added; a camera that would need one is not reached.
    void SetEnabled(bool enabled) { m_bEnabled.store(enabled); }
    bool Enabled() const { return m_bEnabled.load(); }

    // Before the first request to the camera of `row`. A camera outside every subnet of its
    // interface gets its route through a temporary address there (added, or renewed when held),
    // unless another interface's network holds the camera's address: a neighbour entry there,
    // a router of the PC's routes, or a device there that answers a probe for it. Such an
    // address is no camera's to be reached on the camera's interface, and borrowing a route for
    // it would divert the PC's own traffic to whoever answered from it.
    Reach Prepare(const CAMERA_INFO& row);
    // Removes every temporary address and host route added, when nothing needs them any more.
    void ReleaseAll();
    // Closing: a probe under way ends, and no address is added from here on.
    void Stop() { m_bStopped.store(true); }

  private:
    struct Lease {
        std::uint32_t ifIndex = 0;
        std::uint32_t network = 0;  // host order, with the camera's prefix
        int prefixLength = 0;       // the camera's
        std::uint32_t address = 0;  // host order
        int addressPrefix = 0;
        std::vector<std::uint32_t> routes;  // the cameras routed through it, host order
        std::int64_t renewedAtMs = 0;       // on the clock's monotonic time
    };
    // An interface and subnet where no address could be had, so that its other cameras are not
    // probed for again.
    struct Refusal {
        std::uint32_t ifIndex = 0;
        std::uint32_t network = 0;
        int prefixLength = 0;
        ReachOutcome outcome = ReachOutcome::Failed;
    };

    // With `lock` held on m_mutex; it is let go for the probe.
    Reach Borrow(std::unique_lock<std::mutex>& lock, std::uint32_t ifIndex, std::uint32_t camera,
                 int prefixLength, std::uint32_t gateway,
                 const std::vector<IpAddrRow>& pcAddresses);
    // A free address for the camera's subnet, probed for on its interface and on those whose
    // subnets overlap it; `opened` false when the interface cannot be probed at all.
    std::optional<std::uint32_t> ProbeForAddress(TemporaryAddressQuestion question,
                                                 std::uint32_t ifIndex, std::uint32_t network,
                                                 int prefixLength,
                                                 const std::vector<IpAddrRow>& pcAddresses,
                                                 bool& opened);
    // The other interface whose network holds `camera` (host order), or 0.
    std::uint32_t HolderElsewhere(std::uint32_t ifIndex, std::uint32_t camera,
                                  const std::vector<IpAddrRow>& pcAddresses);
    ReachOutcome Route(Lease& lease, std::uint32_t camera);
    void Renew(Lease& lease);
    void Release(Lease& lease);

    NetTables& m_tables;
    TemporaryAddresses& m_addresses;
    ArpNetwork& m_arp;
    Clock& m_clock;
    const ReachTiming m_timing;
    DebugLog& m_debug;
    std::atomic<bool> m_bEnabled{true};
    std::atomic<bool> m_bStopped{false};

    // An interface and subnet whose address is being probed for.
    struct ProbeUnderWay {
        std::uint32_t ifIndex = 0;
        std::uint32_t network = 0;
        int prefixLength = 0;
    };

    std::mutex m_mutex;
    std::condition_variable m_probeEnded;
    std::vector<Lease> m_leases;
    std::vector<Refusal> m_refusals;
    std::vector<ProbeUnderWay> m_probing;
};
