// ARP frames built and read, and the address probe and camera watch over a fake segment.
#include "lan/ArpFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lan/AddressWatch.h"
#include "support/FakeArp.h"
#include "support/Fakes.h"

namespace {

// The fake network takes this as the interface's own MAC, so probes leave from it and replies are
// addressed to it.
constexpr MacAddress kOwn = {0x02, 0x50, 0x43, 0x00, 0x00, 0x01};
constexpr MacAddress kCamera = {0x02, 0x00, 0x00, 0x00, 0x00, 0x21};
constexpr MacAddress kPrinter = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
// Held as a number with the first octet highest: 0x0A is 10, 0x3D is 61, 0x00 is 0 and 0x4D is 77,
// the order in which the probe must carry the bytes.
constexpr std::uint32_t kAddress = 0x0A3D004D;  // 10.61.0.77

TEST(ArpFrame, ProbeIsABroadcastRequestFromAddressZero) {
    const auto frame = BuildArpProbe(kOwn, kAddress);
    const std::vector<std::uint8_t> expected = {
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // to everyone
        0x02, 0x50, 0x43, 0x00, 0x00, 0x01,  // from the interface
        0x08, 0x06,                          // ARP
        0x00, 0x01, 0x08, 0x00, 0x06, 0x04,  // Ethernet, IPv4, 6, 4
        0x00, 0x01,                          // request
        0x02, 0x50, 0x43, 0x00, 0x00, 0x01,  // sender MAC
        0x00, 0x00, 0x00, 0x00,              // sender address 0.0.0.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // target MAC unknown
        0x0a, 0x3d, 0x00, 0x4d,              // 10.61.0.77
    };
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), expected);
}

// The reply is the well-formed frame that the parser tests pad, cut short or spoil; it is returned
// by value, so it outlives the clock and network made here.
std::vector<std::uint8_t> Reply() {
    FakeClock clock;
    return FakeArpNetwork(clock, kOwn).ReplyFrame(kAddress, kPrinter);
}

TEST(ArpFrame, ReadsAReplyAndAllowsPadding) {
    std::vector<std::uint8_t> frame = Reply();
    // An ARP frame over Ethernet takes 42 bytes (14 of header, 28 of ARP), so this adds 18 zeros
    // that the parser must accept.
    frame.resize(60, 0);  // the minimum Ethernet frame
    const auto message = ParseArpFrame(frame);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->operation, kArpReply);
    EXPECT_EQ(message->senderMac, kPrinter);
    EXPECT_EQ(message->senderIp, kAddress);
    EXPECT_EQ(message->targetMac, kOwn);
    EXPECT_EQ(message->targetIp, 0u);
}

TEST(ArpFrame, EveryTruncationIsRefused) {
    const std::vector<std::uint8_t> frame = Reply();
    // The span ends after n bytes, and n stops one short of the full frame, which is the first
    // length that parses.
    for (std::size_t n = 0; n < frame.size(); ++n)
        EXPECT_FALSE(ParseArpFrame(std::span(frame.data(), n))) << n << " bytes";
}

struct BadField {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
};

class ArpFrameFields : public ::testing::TestWithParam<BadField> {};

TEST_P(ArpFrameFields, OtherKindsOfFrameAreRefused) {
    std::vector<std::uint8_t> frame = Reply();
    // The untouched frame must parse first; otherwise the refusal below would prove nothing about
    // the changed byte.
    ASSERT_TRUE(ParseArpFrame(frame));
    frame[GetParam().offset] = GetParam().value;
    EXPECT_FALSE(ParseArpFrame(frame));
}

// Offsets count from the start of the Ethernet header, and each case changes one byte of a
// two-byte field or a length: 0x00 at 13 turns EtherType 0x0806 into 0x0800, and 3 at 21 turns
// operation 2 into 3.
INSTANTIATE_TEST_SUITE_P(Fields, ArpFrameFields,
                         ::testing::Values(BadField{"EtherTypeIpv4", 13, 0x00},
                                           BadField{"HardwareNotEthernet", 15, 0x06},
                                           BadField{"ProtocolNotIpv4", 16, 0x86},
                                           BadField{"HardwareLength8", 18, 8},
                                           BadField{"ProtocolLength16", 19, 16},
                                           BadField{"OperationRarp", 21, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both helpers pass kCamera, with opposite meaning: the holder search disregards that MAC, while
// the watch waits for it and disregards others.
class AddressWatchTest : public ::testing::Test {
  protected:
    std::optional<MacAddress> FindHolder() {
        auto socket = network.Open(7);
        return FindAddressHolder(*socket, clock, kAddress, kCamera, stop);
    }
    CameraWatch Watch(int waitMs) {
        auto socket = network.Open(7);
        return WatchForCamera(*socket, clock, kAddress, kCamera, waitMs, stop);
    }
    int ProbesSent() { return static_cast<int>(network.Sent().size()); }

    // The clock must stay declared before the network, which is constructed from it; members are
    // initialised in declaration order.
    FakeClock clock;
    FakeArpNetwork network{clock, kOwn};
    std::atomic<bool> stop{false};
};

TEST_F(AddressWatchTest, ThreeProbesOverAboutASecondFindNobody) {
    EXPECT_FALSE(FindHolder());
    EXPECT_EQ(ProbesSent(), 3);
    const auto probe = BuildArpProbe(kOwn, kAddress);
    for (const auto& frame : network.Sent())
        EXPECT_EQ(frame, std::vector<std::uint8_t>(probe.begin(), probe.end()));
    // The time is the fake clock's, in milliseconds, so the bounds check the pauses asked for and
    // not how fast the test runs.
    EXPECT_GE(clock.Slept(), 900);
    EXPECT_LE(clock.Slept(), 1500);
}

TEST_F(AddressWatchTest, AnotherDeviceAnsweringIsTheHolder) {
    network.Hold(kAddress, kPrinter);
    EXPECT_EQ(FindHolder(), kPrinter);
    EXPECT_EQ(ProbesSent(), 1);  // the first answer settles it
}

TEST_F(AddressWatchTest, TheCameraItselfAndOtherAddressesAreNoConflict) {
    network.Hold(kAddress, kCamera);
    network.Deliver(network.ReplyFrame(kAddress + 1, kPrinter));
    EXPECT_FALSE(FindHolder());
    EXPECT_EQ(ProbesSent(), 3);
}

TEST_F(AddressWatchTest, AnotherDeviceProbingForTheAddressIsAConflict) {
    // A probe's sender address is zero, so the conflict shows only in its target address, and the
    // holder is taken from the sender MAC.
    const auto probe = BuildArpProbe(kPrinter, kAddress);
    network.Deliver(std::vector<std::uint8_t>(probe.begin(), probe.end()));
    EXPECT_EQ(FindHolder(), kPrinter);
}

TEST_F(AddressWatchTest, BrokenFramesNamingTheAddressAreIgnored) {
    std::vector<std::uint8_t> shortFrame = network.ReplyFrame(kAddress, kPrinter);
    // One byte short of 42: the sender fields still name the address and the printer, so only the
    // length check keeps it from being reported.
    shortFrame.resize(41);
    std::vector<std::uint8_t> wideHardware = network.ReplyFrame(kAddress, kPrinter);
    wideHardware[18] = 8;
    network.Deliver(shortFrame);
    network.Deliver(wideHardware);
    network.Deliver({0x08, 0x06});
    EXPECT_FALSE(FindHolder());
}

TEST_F(AddressWatchTest, WatchSeesTheCameraOnceItHasMoved) {
    // The camera turns up while the fourth probe is on its way; the fifth is answered.
    int probes = 0;
    network.OnProbe([&](std::uint32_t) {
        if (++probes == 4) network.Hold(kAddress, kCamera);
    });
    EXPECT_EQ(Watch(30000), CameraWatch::Seen);
    EXPECT_EQ(probes, 5);
    EXPECT_LT(clock.Slept(), 30000);
}

TEST_F(AddressWatchTest, WatchIgnoresAnotherDeviceAtTheAddressAndTimesOut) {
    network.Hold(kAddress, kPrinter);
    // The printer answers at the address throughout, yet its MAC is not the camera's, so the watch
    // runs its full time.
    EXPECT_EQ(Watch(5000), CameraWatch::TimedOut);
    EXPECT_GE(clock.Slept(), 5000);
    EXPECT_EQ(ProbesSent(), 5);  // one a second
}

TEST_F(AddressWatchTest, StopEndsTheWatchPromptly) {
    // Setting the flag from within the clock's sleep raises it in the middle of the watch without
    // a second thread.
    clock.onSleep = [&](long long slept) {
        if (slept >= 2000) stop = true;
    };
    EXPECT_EQ(Watch(30000), CameraWatch::Stopped);
    // This leaves the watch at most 200 ms beyond the 2000 ms mark to notice the flag, far from
    // its 30000 ms limit.
    EXPECT_LE(clock.Slept(), 2200);
}

}  // namespace
