#include <gtest/gtest.h>

#include <string>

#include "discovery/Capture.h"
#include "support/Frames.h"

namespace {

const std::array<std::uint8_t, 6> kMac = {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
const std::array<std::uint8_t, 4> kIp = {192, 168, 0, 10};

struct FrameCase {
    const char* name;
    std::vector<std::uint8_t> frame;
    int result;
    int rows;           // rows in use afterwards
    const char* model;  // of row 0 when rows > 0
    int prefix;
};

class ParseFrameCases : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ParseFrameCases, EntersOnlyCompleteReplies) {
    const FrameCase& c = GetParam();
    CameraTable table;
    EXPECT_EQ(ParseFrame(table, c.frame.data(), static_cast<std::uint32_t>(c.frame.size())),
              c.result);
    int rows = 0;
    for (const auto& row : table.m_cameraTable) rows += row.IsValid() ? 1 : 0;
    EXPECT_EQ(rows, c.rows);
    if (c.rows > 0) {
        const CAMERA_INFO& row = table.m_cameraTable[0];
        EXPECT_STREQ(row.szModel, c.model);
        EXPECT_EQ(row.nPrefixLen, c.prefix);
        EXPECT_STREQ(row.szMac, "00-11-22-aa-bb-cc");
        EXPECT_STREQ(row.szIp, "192.168.0.10");
    }
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> f, std::size_t n) {
    f.resize(n);
    return f;
}

const std::string kModel40(40, 'M');

INSTANTIATE_TEST_SUITE_P(
    Frames, ParseFrameCases,
    ::testing::Values(
        FrameCase{"WorkedExample", UdpFrame(kMac, kIp, Reply("TR-Y81", "24")), 0, 1, "TR-Y81", 24},
        FrameCase{"OutgoingQuery", UdpFrame(kMac, kIp, "system.id\r\n"), 0, 0, "", 0},
        FrameCase{"NoParenthesis", UdpFrame(kMac, kIp, "system.id=TR-Y81 abc/24)&200 OK\r\n"), 0, 0,
                  "", 0},
        FrameCase{"NoTerminator", UdpFrame(kMac, kIp, "system.id=TR-Y81(abc/24)&200 OK"), 0, 0, "",
                  0},
        FrameCase{"ParenthesisWithoutSlash", UdpFrame(kMac, kIp, "system.id=TR-Y81(24)&200 OK\r\n"),
                  0, 1, "TR-Y81", 0},
        FrameCase{"EmptyModel", UdpFrame(kMac, kIp, "system.id=(abc/24)&200 OK\r\n"), 0, 0, "", 0},
        FrameCase{"VlanTagged", UdpFrame(kMac, kIp, Reply("TR-Y81", "24"), 0x8100), -1, 0, "", 0},
        FrameCase{"Arp", UdpFrame(kMac, kIp, Reply("TR-Y81", "24"), 0x0806), -1, 0, "", 0},
        FrameCase{"Tcp", UdpFrame(kMac, kIp, Reply("TR-Y81", "24"), 0x0800, 6), -1, 0, "", 0},
        FrameCase{"RuntFrame", Cut(UdpFrame(kMac, kIp, ""), 20), -1, 0, "", 0},
        FrameCase{"CutBeforeAddresses", Cut(UdpFrame(kMac, kIp, ""), 28), 0, 0, "", 0},
        // The key as the very last bytes captured: nothing behind it may be read.
        FrameCase{"KeyAtEnd", UdpFrame(kMac, kIp, "system.id="), 0, 0, "", 0},
        FrameCase{"KeyCutShort", UdpFrame(kMac, kIp, "system.id"), 0, 0, "", 0},
        FrameCase{"ValueEndsAtNul",
                  UdpFrame(kMac, kIp, std::string("system.id=TR-Y81(a/24)\0&200 OK\r\n", 32)), 0, 0,
                  "", 0},
        FrameCase{"LongModelCut", UdpFrame(kMac, kIp, Reply(kModel40, "16")), 0, 1,
                  "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 16},
        // A camera's control characters never reach the table: each becomes a blank.
        FrameCase{"ControlCharactersBecomeBlanks",
                  UdpFrame(kMac, kIp, "system.id==HYPERLINK(\"x\")\r\n\t\x7f(a/24)&200 OK\r\n"), 0,
                  1, "=HYPERLINK(\"x\")    ", 24},
        FrameCase{"LastParenthesisAndSlash",
                  UdpFrame(kMac, kIp, "system.id=TR(X)(a/b/8)&200 OK\r\n"), 0, 1, "TR(X)", 8},
        FrameCase{"HugePrefixSaturates",
                  UdpFrame(kMac, kIp, Reply("TR-Y81", "99999999999999999999")), 0, 1, "TR-Y81",
                  0x7FFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseFrame, RecognisesCamerasByAddressAndMacTogether) {
    CameraTable table;
    auto enter = [&](std::array<std::uint8_t, 6> mac, std::array<std::uint8_t, 4> ip) {
        const auto f = UdpFrame(mac, ip, Reply("TR-Y81", "24"));
        ParseFrame(table, f.data(), static_cast<std::uint32_t>(f.size()));
    };
    enter(kMac, kIp);
    enter(kMac, kIp);                                  // the same camera again
    enter(kMac, {192, 168, 0, 11});                    // same MAC, other address
    enter({0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcd}, kIp);  // same address, other MAC
    EXPECT_TRUE(table.m_cameraTable[2].IsValid());
    EXPECT_FALSE(table.m_cameraTable[3].IsValid());
    EXPECT_STREQ(table.m_cameraTable[1].szIp, "192.168.0.11");
    EXPECT_STREQ(table.m_cameraTable[2].szMac, "00-11-22-aa-bb-cd");
}

TEST(ParseFrame, DropsTheCameraBeyondTheLastRow) {
    CameraTable table;
    for (int i = 0; i < 256; ++i) {
        const auto f = UdpFrame(kMac, {10, 0, std::uint8_t(i / 250), std::uint8_t(i % 250 + 1)},
                                Reply("TR-Y81", "24"));
        ParseFrame(table, f.data(), static_cast<std::uint32_t>(f.size()));
    }
    EXPECT_STREQ(table.m_cameraTable[254].szIp, "10.0.1.5");  // the 255th camera
    for (const auto& row : table.m_cameraTable) EXPECT_TRUE(row.IsValid());
    // The 256th (10.0.1.6) appears nowhere.
    for (const auto& row : table.m_cameraTable) EXPECT_STRNE(row.szIp, "10.0.1.6");
}

}  // namespace
