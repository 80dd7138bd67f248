// Reaching a camera from the interface its answer came in on: nothing for a camera on the PC's
// own subnet, one temporary address per interface and subnet for the others, a host route per
// camera, and all of it gone again when the questions are over.
#include "lan/CameraReach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Sockets.h"
#include "support/FakeArp.h"
#include "support/FakeTemporaryAddresses.h"
#include "support/Fakes.h"

namespace {

constexpr std::uint32_t kUplink = 1;
constexpr std::uint32_t kCameraNic = 2;

std::uint32_t HostIp(const char* text) {
    const std::uint32_t n = InetAddr(text);
    const auto* b = reinterpret_cast<const unsigned char*>(&n);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

CAMERA_INFO Camera(const char* ip, int prefix, std::uint32_t ifIndex = kCameraNic) {
    CAMERA_INFO row;
    SetCameraIp(row, HostIp(ip));
    SetCameraMac(row, {0x02, 0x00, 0x5e, 0x00, 0x53, 0x01});
    CopyText(row.szModel, "TR-Y81");
    row.nPrefixLen = prefix;
    row.dwIfIndex = ifIndex;
    row.nValid.store(1);
    return row;
}

class CameraReachTest : public ::testing::Test {
  protected:
    CameraReachTest() {
        // The uplink holds 192.168.0.0/24, as an office Wi-Fi often does; the camera interface
        // holds 10.77.0.1/24.
        tables.Connect(
            {{InetAddr("192.168.0.10"), kUplink, 24}, {InetAddr("10.77.0.1"), kCameraNic, 24}});
    }

    FakeClock clock;
    FakeNetTables tables;
    FakeTemporaryAddresses addresses;
    FakeArpNetwork arp{clock};
    CameraReach reach{tables, addresses, arp, clock};
};

TEST_F(CameraReachTest, ACameraOnItsInterfacesSubnetIsReachedAsToday) {
    const Reach result = reach.Prepare(Camera("10.77.0.42", 24));
    EXPECT_EQ(result.outcome, ReachOutcome::OnLink);
    EXPECT_EQ(result.from, HostIp("10.77.0.1"));
    EXPECT_TRUE(addresses.Calls().empty());
    EXPECT_TRUE(arp.Sent().empty()) << "no probe for a camera the PC reaches already";
}

TEST_F(CameraReachTest, CamerasOfAForeignSubnetShareOneAddressAndEachGetsItsRoute) {
    const Reach first = reach.Prepare(Camera("192.168.0.90", 24));
    const Reach second = reach.Prepare(Camera("192.168.0.91", 24));
    EXPECT_EQ(first.outcome, ReachOutcome::Temporary);
    EXPECT_EQ(first.from, HostIp("192.168.0.254"));
    EXPECT_EQ(second.from, HostIp("192.168.0.254"));
    // The address goes on the camera's interface, not on the uplink that holds the subnet.
    EXPECT_EQ(addresses.Calls(), (std::vector<std::string>{
                                     "add-address 2 192.168.0.254/24 120",
                                     "add-route 2 192.168.0.90 via 192.168.0.254",
                                     "add-route 2 192.168.0.91 via 192.168.0.254",
                                 }));
    // One probe run (three probes) for the subnet's address, not one per camera, on the
    // camera's interface and on the uplink that holds the subnet too; and before it, for each
    // camera, one on the uplink for the camera's own address, which nobody holds there.
    EXPECT_EQ(arp.Sent().size(), 12u);
    EXPECT_EQ(arp.Opened(), (std::vector<std::uint32_t>{kUplink, kCameraNic, kUplink, kUplink}));

    reach.ReleaseAll();
    EXPECT_TRUE(addresses.addresses.empty());
    EXPECT_TRUE(addresses.routes.empty());
    // Released, the next search probes afresh.
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24)).outcome, ReachOutcome::Temporary);
    EXPECT_EQ(arp.Sent().size(), 21u);
}

// The camera's own router is never the PC's temporary address, even where nobody answers for
// it; a gateway the camera tells as the broadcast address, or as none, is no router.
struct GatewayCase {
    const char* name;
    std::uint32_t gateway;
    const char* from;
};

class CameraReachGateway : public CameraReachTest,
                           public ::testing::WithParamInterface<GatewayCase> {};

TEST_P(CameraReachGateway, TheCamerasRouterIsPassedOver) {
    CAMERA_INFO camera = Camera("192.168.0.90", 24);
    SetCameraGateway(camera, GetParam().gateway);
    EXPECT_EQ(reach.Prepare(camera).from, HostIp(GetParam().from));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraReachGateway,
    ::testing::Values(GatewayCase{"RouterAtTheTop", 0xC0A800FEu, "192.168.0.253"},
                      GatewayCase{"RouterElsewhere", 0xC0A80001u, "192.168.0.254"},
                      GatewayCase{"Broadcast", 0xFFFFFFFFu, "192.168.0.254"},
                      GatewayCase{"None", 0u, "192.168.0.254"}),
    [](const auto& info) { return std::string(info.param.name); });

// The uplink's router at the top of the subnet, unseen on the camera's segment: taken as the
// PC's own, it would cut the PC off from its router, so it is passed over. A subnet no other
// interface overlaps is probed on the camera's interface alone.
TEST_F(CameraReachTest, AnAddressHeldOnAnOverlappingInterfaceIsPassedOver) {
    arp.HoldOn(kUplink, HostIp("192.168.0.254"), {0x02, 0, 0x5e, 0, 0x53, 0x7e});
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24)).from, HostIp("192.168.0.253"));
    EXPECT_EQ(addresses.Calls().front(), "add-address 2 192.168.0.253/24 120");

    const std::size_t opened = arp.Opened().size();
    EXPECT_EQ(reach.Prepare(Camera("169.254.23.7", 16)).outcome, ReachOutcome::Temporary);
    EXPECT_EQ(arp.Opened().size(), opened + 1);
    EXPECT_EQ(arp.Opened().back(), kCameraNic);
}

TEST_F(CameraReachTest, ATakenCandidateIsPassedOverAndLinkLocalGetsASlash16) {
    arp.Hold(HostIp("192.168.0.254"), {0x02, 0, 0x5e, 0, 0x53, 0x77});
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24)).from, HostIp("192.168.0.253"));

    const Reach linkLocal = reach.Prepare(Camera("169.254.23.7", 16));
    EXPECT_EQ(linkLocal.outcome, ReachOutcome::Temporary);
    const std::uint32_t from = linkLocal.from;
    EXPECT_GE(from, HostIp("169.254.1.0"));
    EXPECT_LE(from, HostIp("169.254.254.255"));
    EXPECT_EQ(addresses.addresses.back().prefixLength, 16);
}

TEST_F(CameraReachTest, EveryCandidateTakenIsAFailureThatIsNotProbedAgain) {
    CameraReach twoCandidates{tables, addresses, arp, clock, ReachTiming{.candidateLimit = 2}};
    arp.Hold(HostIp("192.168.0.254"), {0x02, 0, 0x5e, 0, 0x53, 0x77});
    arp.Hold(HostIp("192.168.0.253"), {0x02, 0, 0x5e, 0, 0x53, 0x78});
    EXPECT_EQ(twoCandidates.Prepare(Camera("192.168.0.90", 24)).outcome,
              ReachOutcome::NoFreeAddress);
    const std::size_t probes = arp.Sent().size();
    EXPECT_EQ(twoCandidates.Prepare(Camera("192.168.0.91", 24)).outcome,
              ReachOutcome::NoFreeAddress);
    EXPECT_EQ(arp.Sent().size(), probes);
    EXPECT_TRUE(addresses.Calls().empty());
}

TEST_F(CameraReachTest, WithoutTheRightNothingIsLeftAndTheRefusalIsKept) {
    addresses.addAnswer = AddressChange::NotAllowed;
    const Reach result = reach.Prepare(Camera("192.168.0.90", 24));
    EXPECT_EQ(result.outcome, ReachOutcome::NotAllowed);
    EXPECT_EQ(result.from, 0u);
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.91", 24)).outcome, ReachOutcome::NotAllowed);
    EXPECT_EQ(addresses.Calls().size(), 1u) << "asked once per interface and subnet";
}

TEST_F(CameraReachTest, SwitchedOffOrStoppedNothingIsAdded) {
    reach.SetEnabled(false);
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24)).outcome, ReachOutcome::Off);
    reach.SetEnabled(true);
    reach.Stop();
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24)).outcome, ReachOutcome::Failed);
    EXPECT_TRUE(addresses.Calls().empty());
    EXPECT_TRUE(arp.Sent().empty());
}

// The prefix length is the camera's own word, read from its answer: one no subnet has leaves
// nothing to borrow, and neither the interface nor the PC's addresses are touched for it. A /31
// and a /32 go as the choice of candidates says: both addresses of a /31 are hosts, a /32 has
// none to spare.
struct PrefixCase {
    const char* name;
    int prefix;
    ReachOutcome outcome;
    const char* from;  // "" when the camera is reached from nowhere
    std::vector<std::string> calls;
    std::size_t probes;
    bool interfaceUntouched;  // not even a socket is opened on the camera's interface
};

class CameraReachPrefix : public CameraReachTest,
                          public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(CameraReachPrefix, OnlyAPrefixOfASubnetBorrowsAnAddress) {
    const PrefixCase& c = GetParam();
    const Reach result = reach.Prepare(Camera("192.168.0.90", c.prefix));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.from, c.from[0] == '\0' ? 0u : HostIp(c.from));
    EXPECT_EQ(addresses.Calls(), c.calls);
    EXPECT_EQ(arp.Sent().size(), c.probes);
    if (c.interfaceUntouched) {
        EXPECT_TRUE(arp.Opened().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraReachPrefix,
    ::testing::Values(
        PrefixCase{"ThirtyThree", 33, ReachOutcome::NoFreeAddress, "", {}, 0, true},
        PrefixCase{"Largest", 0x7FFFFFFF, ReachOutcome::NoFreeAddress, "", {}, 0, true},
        PrefixCase{"Zero", 0, ReachOutcome::NoFreeAddress, "", {}, 0, true},
        PrefixCase{"Negative", -1, ReachOutcome::NoFreeAddress, "", {}, 0, true},
        PrefixCase{"Lowest", -0x7FFFFFFF - 1, ReachOutcome::NoFreeAddress, "", {}, 0, true},
        // The uplink, whose /24 holds the camera's address, is asked whether anybody has it
        // there (three probes) before any address is looked for.
        PrefixCase{"ThirtyTwo", 32, ReachOutcome::NoFreeAddress, "", {}, 3, false},
        PrefixCase{
            "ThirtyOne",
            31,
            ReachOutcome::Temporary,
            "192.168.0.91",
            {"add-address 2 192.168.0.91/31 120", "add-route 2 192.168.0.90 via 192.168.0.91"},
            9,  // and then on the camera's interface and the uplink, whose /24 holds the /31
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// The lease's time is the clock's: a third of its lifetime (40 s of 120) after it was added or
// last renewed, the next camera asked renews the address and every route through it; sooner,
// nothing is written again. (No other interface holds 172.20.0.0/24, so asking a camera there
// probes for nothing and takes none of the clock's time.)
struct RenewalCase {
    const char* name;
    int laterMs;  // since the address was added
    bool renewed;
};

class CameraReachRenewal : public CameraReachTest,
                           public ::testing::WithParamInterface<RenewalCase> {};

TEST_P(CameraReachRenewal, AnAddressInUseIsRenewedAfterAThirdOfItsLifetime) {
    reach.Prepare(Camera("172.20.0.90", 24));
    reach.Prepare(Camera("172.20.0.91", 24));
    clock.SleepMs(GetParam().laterMs);
    reach.Prepare(Camera("172.20.0.90", 24));
    std::vector<std::string> expected{
        "add-address 2 172.20.0.254/24 120",
        "add-route 2 172.20.0.90 via 172.20.0.254",
        "add-route 2 172.20.0.91 via 172.20.0.254",
    };
    if (GetParam().renewed) {
        expected.insert(expected.end(), {
                                            "add-address 2 172.20.0.254/24 120",
                                            "add-route 2 172.20.0.90 via 172.20.0.254",
                                            "add-route 2 172.20.0.91 via 172.20.0.254",
                                        });
    }
    EXPECT_EQ(addresses.Calls(), expected);
    EXPECT_EQ(addresses.routes.size(), 2u) << "a route renewed is not kept twice";
}

INSTANTIATE_TEST_SUITE_P(Table, CameraReachRenewal,
                         ::testing::Values(RenewalCase{"JustAdded", 0, false},
                                           RenewalCase{"JustShortOfAThird", 39999, false},
                                           RenewalCase{"AThird", 40000, true},
                                           RenewalCase{"PastItsLifetime", 130000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Renewed, the lease's time starts again: the next renewal is a third of the lifetime later.
TEST_F(CameraReachTest, ARenewalStartsTheLeasesTimeAgain) {
    reach.Prepare(Camera("172.20.0.90", 24));
    clock.SleepMs(40000);
    reach.Prepare(Camera("172.20.0.90", 24));
    clock.SleepMs(39999);
    reach.Prepare(Camera("172.20.0.90", 24));
    EXPECT_EQ(addresses.Calls().size(), 4u) << "one renewal, not two";
    clock.SleepMs(1);
    reach.Prepare(Camera("172.20.0.90", 24));
    EXPECT_EQ(addresses.Calls(), (std::vector<std::string>{
                                     "add-address 2 172.20.0.254/24 120",
                                     "add-route 2 172.20.0.90 via 172.20.0.254",
                                     "add-address 2 172.20.0.254/24 120",
                                     "add-route 2 172.20.0.90 via 172.20.0.254",
                                     "add-address 2 172.20.0.254/24 120",
                                     "add-route 2 172.20.0.90 via 172.20.0.254",
                                 }));
}

// The camera's gateway is never borrowed as the PC's address; a gateway the search could not
// vouch for may be another device's answer, and is no gateway of the camera's.
struct UnvouchedGatewayCase {
    const char* name;
    std::int32_t unvouched;
    const char* address;  // the temporary address taken
};

class CameraReachUnvouchedGateway : public CameraReachTest,
                           public ::testing::WithParamInterface<UnvouchedGatewayCase> {};

TEST_P(CameraReachUnvouchedGateway, OnlyAGatewayVouchedForIsPassedOver) {
    CAMERA_INFO camera = Camera("172.20.0.90", 24);
    SetCameraGateway(camera, 0xAC1400FEu);  // 172.20.0.254
    camera.nUnvouched = GetParam().unvouched;
    const Reach result = reach.Prepare(camera);
    EXPECT_EQ(result.outcome, ReachOutcome::Temporary);
    EXPECT_EQ(result.from, HostIp(GetParam().address));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraReachUnvouchedGateway,
    ::testing::Values(UnvouchedGatewayCase{"Vouched", 0, "172.20.0.253"},
                      UnvouchedGatewayCase{"Unvouched", CAMERA_INFO::kUnvouchedGateway, "172.20.0.254"},
                      UnvouchedGatewayCase{"OnlyTheVersionUnvouched", CAMERA_INFO::kUnvouchedVersion,
                                  "172.20.0.253"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraReachTest, CamerasAskedAtOnceShareOneAddress) {
    std::vector<std::thread> threads;
    threads.reserve(8);
    std::vector<Reach> results(8);
    for (int k = 0; k < 8; ++k) {
        threads.emplace_back([&, k] {
            const std::string ip = "192.168.0." + std::to_string(100 + k);
            results[k] = reach.Prepare(Camera(ip.c_str(), 24));
        });
    }
    for (std::thread& t : threads) t.join();
    for (const Reach& r : results) EXPECT_EQ(r.from, HostIp("192.168.0.254"));
    EXPECT_EQ(addresses.addresses.size(), 1u);
    EXPECT_EQ(addresses.routes.size(), 8u);
}

// A probe takes a second or more: meanwhile a camera on the PC's own subnet, or on another
// foreign subnet, is prepared at once, and a second camera of the probed subnet waits for the
// probe and shares its address.
TEST_F(CameraReachTest, AProbeHoldsUpOnlyTheCamerasOfItsOwnSubnet) {
    std::mutex mutex;
    std::condition_variable changed;
    bool othersDone = false;
    bool probing = false;
    bool heldUp = false;  // the probe's time ran out before the other cameras were prepared
    arp.OnProbe([&](std::uint32_t target) {
        if (target != HostIp("192.168.0.254")) return;
        std::unique_lock lock(mutex);
        probing = true;
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return othersDone; }))
            heldUp = true;
    });
    Reach first;
    std::thread prober([&] { first = reach.Prepare(Camera("192.168.0.90", 24)); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return probing; }));
    }
    EXPECT_EQ(reach.Prepare(Camera("10.77.0.42", 24)).outcome, ReachOutcome::OnLink);
    EXPECT_EQ(reach.Prepare(Camera("169.254.23.7", 16)).outcome, ReachOutcome::Temporary);
    Reach second;
    std::thread sameSubnet([&] { second = reach.Prepare(Camera("192.168.0.91", 24)); });
    {
        const std::lock_guard lock(mutex);
        othersDone = true;
    }
    changed.notify_all();
    prober.join();
    sameSubnet.join();
    EXPECT_FALSE(heldUp);
    EXPECT_EQ(first.from, HostIp("192.168.0.254"));
    EXPECT_EQ(second.from, HostIp("192.168.0.254"));
    EXPECT_EQ(addresses.addresses.size(), 2u) << "one for each foreign subnet";
}

// A device on the camera segment that answers from an address another network of the PC holds
// (the uplink's router, a host of the office Wi-Fi) is no camera to be reached on the camera's
// interface: a temporary address and a host route there would send the PC's own traffic for that
// address, and the password, to the device. Whatever holds it on the other network, nothing is
// added and the camera is not reached.
struct HolderCase {
    const char* name;
    const char* camera;
    int prefix;
    std::function<void(FakeNetTables&, FakeArpNetwork&)> hold;
    ReachOutcome outcome;
    std::uint32_t heldOn;
};

void PrintTo(const HolderCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraReachHolder : public CameraReachTest,
                          public ::testing::WithParamInterface<HolderCase> {};

TEST_P(CameraReachHolder, AnAddressHeldOnAnotherNetworkGetsNoAddressAndNoRoute) {
    const HolderCase& c = GetParam();
    c.hold(tables, arp);
    const Reach result = reach.Prepare(Camera(c.camera, c.prefix));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.heldOn, c.heldOn);
    if (c.outcome == ReachOutcome::HeldElsewhere) {
        EXPECT_EQ(result.from, 0u);
        EXPECT_TRUE(addresses.Calls().empty());
        EXPECT_EQ(NotReachedReasonOf(result.outcome), NotReachedReason::HeldElsewhere);
    } else {
        EXPECT_EQ(addresses.Calls().size(), 2u) << "an address and the camera's route";
    }
}

IpForwardRow RouteVia(const char* nextHop, std::uint32_t ifIndex) {
    IpForwardRow route;
    route.dwForwardIfIndex = ifIndex;
    route.dwForwardNextHop = InetAddr(nextHop);
    return route;
}

IpNetRow Neighbour(const char* ip, std::uint32_t ifIndex, std::uint32_t type) {
    IpNetRow row;
    row.dwIndex = ifIndex;
    row.dwAddr = InetAddr(ip);
    row.dwPhysAddrLen = 6;
    const std::uint8_t mac[6] = {0x02, 0x00, 0x5e, 0x00, 0x53, 0x42};
    std::copy(mac, mac + 6, row.bPhysAddr);
    row.dwType = type;
    return row;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraReachHolder,
    ::testing::Values(
        // The uplink's router as the PC's default route names it.
        HolderCase{"RouterOfTheDefaultRoute", "192.168.0.1", 24,
                   [](FakeNetTables& t, FakeArpNetwork&) {
                       t.routes = {RouteVia("192.168.0.1", kUplink)};
                   },
                   ReachOutcome::HeldElsewhere, kUplink},
        // A router the PC reaches a far network through, outside every subnet of the uplink.
        HolderCase{
            "NextHopOfAnyRoute", "172.31.9.9", 24,
            [](FakeNetTables& t, FakeArpNetwork&) {
                t.routes = {RouteVia("192.168.0.1", kUplink), RouteVia("172.31.9.9", kUplink)};
            },
            ReachOutcome::HeldElsewhere, kUplink},
        HolderCase{"NeighbourEntryOnTheUplink", "192.168.0.90", 24,
                   [](FakeNetTables& t, FakeArpNetwork&) {
                       t.neighbours = {Neighbour("192.168.0.90", kUplink, 3)};
                   },
                   ReachOutcome::HeldElsewhere, kUplink},
        HolderCase{"PermanentNeighbourEntryOnTheUplink", "192.168.0.90", 24,
                   [](FakeNetTables& t, FakeArpNetwork&) {
                       t.neighbours = {Neighbour("192.168.0.90", kUplink, IPNET_TYPE_STATIC)};
                   },
                   ReachOutcome::HeldElsewhere, kUplink},
        HolderCase{"AnswersAProbeOnTheUplink", "192.168.0.90", 24,
                   [](FakeNetTables&, FakeArpNetwork& a) {
                       a.HoldOn(kUplink, HostIp("192.168.0.90"), {0x02, 0, 0x5e, 0, 0x53, 0x42});
                   },
                   ReachOutcome::HeldElsewhere, kUplink},
        // The office case that is legitimate: nobody at .90 on the Wi-Fi.
        HolderCase{"NobodyHoldsItOnTheUplink", "192.168.0.90", 24,
                   [](FakeNetTables&, FakeArpNetwork&) {}, ReachOutcome::Temporary, 0},
        // What says nothing of the address on another network: an entry no device answered
        // for, an entry or a route on the camera's own interface, the camera answering on its
        // own segment.
        // A camera of the same address on a second camera segment (10.78.0.1/24), its entry
        // written for its own questions: that segment's subnet does not hold this camera's.
        HolderCase{"EntryOnASegmentWhoseSubnetIsAnother", "192.168.0.90", 24,
                   [](FakeNetTables& t, FakeArpNetwork&) {
                       t.Connect({{InetAddr("192.168.0.10"), kUplink, 24},
                                  {InetAddr("10.77.0.1"), kCameraNic, 24},
                                  {InetAddr("10.78.0.1"), 3, 24}});
                       t.neighbours = {Neighbour("192.168.0.90", 3, IPNET_TYPE_STATIC)};
                   },
                   ReachOutcome::Temporary, 0},
        HolderCase{"EntryNoDeviceAnsweredFor", "192.168.0.90", 24,
                   [](FakeNetTables& t, FakeArpNetwork&) {
                       t.neighbours = {Neighbour("192.168.0.90", kUplink, IPNET_TYPE_INVALID)};
                   },
                   ReachOutcome::Temporary, 0},
        HolderCase{"EntryAndRouteOnTheCamerasOwnInterface", "192.168.0.90", 24,
                   [](FakeNetTables& t, FakeArpNetwork& a) {
                       t.neighbours = {Neighbour("192.168.0.90", kCameraNic, 3)};
                       t.routes = {RouteVia("192.168.0.90", kCameraNic)};
                       a.HoldOn(kCameraNic, HostIp("192.168.0.90"), {0x02, 0, 0x5e, 0, 0x53, 0x01});
                   },
                   ReachOutcome::Temporary, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe for the camera's address goes only to the other interfaces whose subnet holds it;
// a camera there is asked only after it.
TEST_F(CameraReachTest, TheCamerasAddressIsProbedOnTheOtherInterfaceThatHoldsItsSubnet) {
    std::vector<std::uint32_t> targets;
    arp.OnProbe([&](std::uint32_t target) { targets.push_back(target); });
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24)).outcome, ReachOutcome::Temporary);
    ASSERT_GE(targets.size(), 3u);
    EXPECT_EQ(targets[0], HostIp("192.168.0.90"));
    EXPECT_EQ(arp.Opened().front(), kUplink);
    // A subnet no other interface holds: no probe for the camera's address at all.
    targets.clear();
    EXPECT_EQ(reach.Prepare(Camera("172.16.5.20", 24)).outcome, ReachOutcome::Temporary);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), HostIp("172.16.5.20")), 0);
}

// An uplink whose ARP socket cannot be opened cannot vouch that nobody there has the address.
TEST_F(CameraReachTest, AnOtherNetworkThatCannotBeProbedCountsAsHoldingTheAddress) {
    arp.FailOpen();
    const Reach result = reach.Prepare(Camera("192.168.0.90", 24));
    EXPECT_EQ(result.outcome, ReachOutcome::HeldElsewhere);
    EXPECT_EQ(result.heldOn, kUplink);
    EXPECT_TRUE(addresses.Calls().empty());
}

// The camera's interface unplugged (deleted) since its answer came, or a row that names none:
// nothing is probed or added, and the camera is not reached, whether on its subnet or not.
TEST_F(CameraReachTest, ACameraWhoseInterfaceIsGoneIsNotReached) {
    tables.interfaces = {FakeNetTables::Ethernet(kUplink)};
    EXPECT_EQ(reach.Prepare(Camera("10.77.0.42", 24)).outcome, ReachOutcome::InterfaceGone);
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24)).outcome, ReachOutcome::InterfaceGone);
    EXPECT_EQ(reach.Prepare(Camera("192.168.0.90", 24, 0)).outcome, ReachOutcome::InterfaceGone);
    EXPECT_TRUE(addresses.Calls().empty());
    EXPECT_TRUE(arp.Opened().empty());
    EXPECT_EQ(NotReachedReasonOf(ReachOutcome::InterfaceGone), NotReachedReason::InterfaceGone);
}

// Every outcome but the two that reach the camera on its own interface keeps it from being
// asked, each with the reason the user is told.
TEST(ReachOutcomes, OnlyOnLinkAndTemporaryLetACameraBeAsked) {
    EXPECT_TRUE(IsReached(ReachOutcome::OnLink));
    EXPECT_TRUE(IsReached(ReachOutcome::Temporary));
    EXPECT_EQ(NotReachedReasonOf(ReachOutcome::OnLink), std::nullopt);
    EXPECT_EQ(NotReachedReasonOf(ReachOutcome::Temporary), std::nullopt);
    const std::pair<ReachOutcome, NotReachedReason> notReached[] = {
        {ReachOutcome::Off, NotReachedReason::TemporaryAddressesOff},
        {ReachOutcome::NotAllowed, NotReachedReason::NoAddressAdded},
        {ReachOutcome::NoFreeAddress, NotReachedReason::NoFreeAddress},
        {ReachOutcome::Failed, NotReachedReason::NoAddressAdded},
        {ReachOutcome::HeldElsewhere, NotReachedReason::HeldElsewhere},
        {ReachOutcome::InterfaceGone, NotReachedReason::InterfaceGone},
    };
    for (const auto& [outcome, reason] : notReached) {
        EXPECT_FALSE(IsReached(outcome));
        EXPECT_EQ(NotReachedReasonOf(outcome), reason);
    }
}

}  // namespace
