#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CaptureDriver.h"
#include "platform/DebugLog.h"
#include "platform/common/PcapCaptureDriver.h"
#include "support/NetnsTest.h"
#include "support/RecordingDebugLog.h"

namespace {

using nt_test::NetnsTest;
using nt_test::RunInNetns;

CaptureDriver& Driver() {
    return SystemCaptureDriver();
}

struct SlotCase {
    const char* name;
    int slot;
};

class CaptureSlotOutOfRange : public ::testing::TestWithParam<SlotCase> {};

TEST_P(CaptureSlotOutOfRange, FailsWithoutTouchingTheTable) {
    const int slot = GetParam().slot;
    EXPECT_EQ(Driver().OpenAdapter("lo", slot), 0);
    EXPECT_EQ(Driver().LastError(), ERR_OPEN_LIVE);
    EXPECT_EQ(Driver().CloseAdapter(slot), 0);
    EXPECT_EQ(Driver().LastError(), ERR_SLOT_CLOSED);
    std::vector<std::uint8_t> buffer(kFrameBufferSize);
    int length = 99;
    EXPECT_EQ(Driver().ReadPacket(buffer.data(), length, slot), 0);
    EXPECT_EQ(Driver().LastError(), ERR_SLOT_CLOSED);
    EXPECT_EQ(length, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureSlotOutOfRange,
                         ::testing::Values(SlotCase{"Negative", -1}, SlotCase{"Ten", 10},
                                           SlotCase{"Large", 1 << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureSlots, EmptySlotReportsClosed) {
    std::vector<std::uint8_t> buffer(kFrameBufferSize);
    int length = 5;
    EXPECT_EQ(Driver().ReadPacket(buffer.data(), length, 7), 0);
    EXPECT_EQ(Driver().LastError(), ERR_SLOT_CLOSED);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(Driver().CloseAdapter(7), 0);
    EXPECT_EQ(Driver().LastError(), ERR_SLOT_CLOSED);
}

// The library's reason comes with the code, for the user to read; the next open starts without
// it, and a slot refused before the library is asked has none.
TEST(CaptureSlots, UnknownDeviceFailsToOpenWithTheLibrarysReason) {
    EXPECT_EQ(Driver().OpenAdapter("nt-no-such-dev", 8), 0);
    EXPECT_EQ(Driver().LastError(), ERR_OPEN_LIVE);
    const std::string why = Driver().LastOpenErrorText();
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_EQ(Driver().CloseAdapter(8), 0);  // nothing was kept
    EXPECT_EQ(Driver().OpenAdapter("lo", kCaptureSlots), 0);
    EXPECT_EQ(Driver().LastOpenErrorText(), "");
}

// The library's error buffer as the user reads it: up to its end or its size, one line.
TEST(CaptureErrorText, IsOneLineWithinTheBuffer) {
    struct Case {
        std::string buffer;
        std::string text;
    };
    const Case cases[] = {
        {std::string("socket: Operation not permitted\0garbage", 39),
         "socket: Operation not permitted"},
        {"no end in sight", "no end in sight"},  // the buffer filled to its last byte
        {"first line\nsecond line", "first line"},
        {"first line\r\nsecond line", "first line"},
        {std::string(1, '\0'), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcap_capture::ErrorText(c.buffer.data(), c.buffer.size()), c.text) << c.text;
}

TEST(CaptureSlots, LastErrorBelongsToTheCallingThread) {
    EXPECT_EQ(Driver().CloseAdapter(6), 0);
    int otherThreadsError = -1;
    std::thread([&] { otherThreadsError = Driver().LastError(); }).join();
    EXPECT_EQ(otherThreadsError, 0);
    EXPECT_EQ(Driver().LastError(), ERR_SLOT_CLOSED);
}

std::mutex g_linesMutex;
std::vector<std::string> g_lines;
void Collect(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.push_back(line);
}

// The capture side "cap" (vc0, 10.82.1.1) and a peer "peer" (vc1, 10.82.1.2, a fixed MAC),
// joined by a veth pair.
class CaptureNetns : public NetnsTest {
  protected:
    static constexpr const char* kPeerMac = "02:00:00:00:82:02";

    void SetUp() override {
        NetnsTest::SetUp();
        if (IsSkipped()) return;
        m_cap = Name("cap");
        m_peer = Name("peer");
        ASSERT_TRUE(AddNamespace(m_cap));
        ASSERT_TRUE(AddNamespace(m_peer));
        ASSERT_TRUE(Ip(m_cap, "link add vc0 type veth peer name vc1 netns " + m_peer));
        ASSERT_TRUE(Ip(m_peer, std::string("link set vc1 address ") + kPeerMac));
        ASSERT_TRUE(Ip(m_cap, "addr add 10.82.1.1/24 dev vc0"));
        ASSERT_TRUE(Ip(m_peer, "addr add 10.82.1.2/24 dev vc1"));
        ASSERT_TRUE(Ip(m_cap, "link set vc0 up"));
        ASSERT_TRUE(Ip(m_peer, "link set vc1 up"));
    }

    void TearDown() override {
        for (int slot : m_opened) Driver().CloseAdapter(slot);
        NetnsTest::TearDown();
    }

    bool Open(const std::string& ns, const char* dev, int slot, int* error) {
        int result = 0;
        RunInNetns(ns, [&] {
            result = Driver().OpenAdapter(dev, slot);
            *error = Driver().LastError();
        });
        if (result == 1) m_opened.push_back(slot);
        return result == 1;
    }

    std::string m_cap;
    std::string m_peer;
    std::vector<int> m_opened;
};

// What the peer puts on the wire, in this order: a UDP probe to a closed port (the capture side
// answers with ICMP), a TCP connect to a closed port (SYN, then RST), then the marker datagram.
// Returns false when a step did not show that its frames crossed the link.
bool SendFromPeer(const std::string& marker) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    inet_pton(AF_INET, "10.82.1.1", &to.sin_addr);

    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    timeval wait{5, 0};
    ::setsockopt(probe, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    bool icmpSeen = false;
    if (::connect(probe, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(probe, "probe", 5, 0) == 5) {
        char b[8];
        icmpSeen = ::recv(probe, b, sizeof b, 0) < 0 && errno == ECONNREFUSED;
    }
    ::close(probe);

    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    ::setsockopt(tcp, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const bool refused =
        ::connect(tcp, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno == ECONNREFUSED;
    ::close(tcp);

    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    to.sin_port = htons(80);
    const bool sent =
        ::sendto(udp, marker.data(), marker.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) == static_cast<long>(marker.size());
    ::close(udp);
    return icmpSeen && refused && sent;
}

TEST_F(CaptureNetns, FilteredCaptureDeliversThePeersUdpFrame) {
    int error = 0;
    ASSERT_TRUE(Open(m_cap, "vc0", 3, &error)) << "error " << error;

    bool peerOk = false;
    const std::string marker = "system.id=TR-Y81(abc/24)&200 OK\r\n";
    ASSERT_NO_THROW(RunInNetns(m_peer, [&] { peerOk = SendFromPeer(marker); }));
    ASSERT_TRUE(peerOk) << "the peer's ICMP/TCP/UDP traffic did not cross the link";

    std::vector<std::uint8_t> frame(kFrameBufferSize);
    std::vector<std::vector<std::uint8_t>> delivered;
    bool found = false;
    // Bounded by count, not by time: each wait lasts at most the read time-out.
    const int slots[] = {3};
    for (int i = 0; i < 1000 && !found; ++i) {
        Driver().WaitForFrames(slots, 1, 20);
        int length = -1;
        ASSERT_EQ(Driver().ReadPacket(frame.data(), length, 3), 1);
        ASSERT_GE(length, 0);
        if (length == 0) continue;
        delivered.emplace_back(frame.begin(), frame.begin() + length);
        const std::string bytes(frame.begin(), frame.begin() + length);
        found = bytes.find(marker) != std::string::npos;
    }
    ASSERT_TRUE(found);

    // ARP, ICMP and TCP crossed the link before the marker; only IPv4/UDP frames came through.
    for (const auto& f : delivered) {
        ASSERT_GE(f.size(), 30u);
        EXPECT_EQ(f[12], 0x08);
        EXPECT_EQ(f[13], 0x00);
        EXPECT_EQ(f[23], 17);
    }
    const auto& last = delivered.back();
    const std::uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x82, 0x02};
    EXPECT_TRUE(std::equal(mac, mac + 6, last.begin() + 6));
    const std::uint8_t ip[4] = {10, 82, 1, 2};
    EXPECT_TRUE(std::equal(ip, ip + 4, last.begin() + 26));
}

TEST_F(CaptureNetns, QuietLinkReadsAsSuccessWithLengthZero) {
    int error = 0;
    ASSERT_TRUE(Open(m_cap, "vc0", 4, &error)) << "error " << error;
    // Read until the link is quiet: every answer is a success, and silence has length 0.
    bool quiet = false;
    std::vector<std::uint8_t> frame(kFrameBufferSize);
    for (int i = 0; i < 1000 && !quiet; ++i) {
        int length = -1;
        ASSERT_EQ(Driver().ReadPacket(frame.data(), length, 4), 1);
        quiet = length == 0;
    }
    EXPECT_TRUE(quiet);
}

TEST_F(CaptureNetns, SlotInUseIsNotOpenedTwice) {
    int error = 0;
    ASSERT_TRUE(Open(m_cap, "vc0", 5, &error)) << "error " << error;
    EXPECT_FALSE(Open(m_cap, "vc0", 5, &error));
    EXPECT_EQ(error, ERR_SLOT_IN_USE);
    EXPECT_EQ(Driver().CloseAdapter(5), 1);
    m_opened.clear();
    EXPECT_EQ(Driver().CloseAdapter(5), 0);
    EXPECT_EQ(Driver().LastError(), ERR_SLOT_CLOSED);
    // The slot is free again.
    EXPECT_TRUE(Open(m_cap, "vc0", 5, &error)) << "error " << error;
}

TEST_F(CaptureNetns, EnumAdapterListsTheNamespacesIpv4Adapter) {
    g_lines.clear();
    DebugLines debug{&Collect};
    const std::unique_ptr<CaptureDriver> driver = MakeSystemCaptureDriver(debug);
    std::uint32_t addresses[kCaptureSlots] = {};
    char names[kCaptureSlots][kAdapterNameSize] = {};
    int count = 0;
    int result = 0;
    ASSERT_NO_THROW(RunInNetns(
        m_cap, [&] { result = driver->EnumAdapter(addresses, names, count, kCaptureSlots); }));
    ASSERT_EQ(result, 1);
    ASSERT_GE(count, 1);
    int vc0 = -1;
    for (int i = 0; i < count; ++i) {
        if (std::string(names[i]) == "vc0") vc0 = i;
    }
    ASSERT_NE(vc0, -1);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &addresses[vc0], 4);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 82);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 1);

    const std::string header = "nic(" + std::to_string(vc0) + "): vc0, ";
    const std::string address = "nic(" + std::to_string(vc0) + "): 10:82:1:1\n";
    const std::string family = "nic(" + std::to_string(vc0) + "): sa_family = 2\n";
    std::lock_guard<std::mutex> lock(g_linesMutex);
    EXPECT_NE(std::find_if(g_lines.begin(), g_lines.end(),
                           [&](const std::string& l) { return l.rfind(header, 0) == 0; }),
              g_lines.end());
    EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), family), g_lines.end());
    EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), address), g_lines.end());
}

TEST_F(CaptureNetns, EnumAdapterNeverStoresPastCapacity) {
    // Two more addressed adapters than the table below has room for.
    ASSERT_TRUE(Ip(m_cap, "link set lo up"));
    ASSERT_TRUE(Ip(m_cap, "link add vx0 type veth peer name vx1"));
    ASSERT_TRUE(Ip(m_cap, "addr add 10.82.2.1/24 dev vx0"));
    ASSERT_TRUE(Ip(m_cap, "addr add 10.82.3.1/24 dev vx1"));
    ASSERT_TRUE(Ip(m_cap, "link set vx0 up"));
    ASSERT_TRUE(Ip(m_cap, "link set vx1 up"));

    struct Table {
        std::uint32_t addresses[3];
        char names[3][kAdapterNameSize];
        char guard[64];
    } table{};
    std::memset(table.guard, 0x5a, sizeof table.guard);
    int count = 1;  // the first entry is already taken
    int result = 0;
    ASSERT_NO_THROW(RunInNetns(
        m_cap, [&] { result = Driver().EnumAdapter(table.addresses, table.names, count, 3); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(table.addresses[0], 0u);
    EXPECT_STREQ(table.names[0], "");
    EXPECT_NE(table.names[2][0], '\0');
    EXPECT_TRUE(std::all_of(std::begin(table.guard), std::end(table.guard),
                            [](char c) { return c == 0x5a; }));
}

}  // namespace
