#include <gtest/gtest.h>

#include <string>

#include "discovery/Capture.h"
#include "model/CameraText.h"
#include "result_list/Csv.h"
#include "support/Frames.h"

namespace {

const std::array<std::uint8_t, 6> kMac = {0x02, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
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
    EXPECT_EQ(ParseFrame(table, c.frame), c.result);
    int rows = 0;
    for (const auto& row : table.m_cameraTable) rows += row.IsValid() ? 1 : 0;
    EXPECT_EQ(rows, c.rows);
    if (c.rows > 0) {
        const CAMERA_INFO& row = table.m_cameraTable[0];
        EXPECT_STREQ(row.szModel, c.model);
        EXPECT_EQ(row.nPrefixLen, c.prefix);
        EXPECT_STREQ(row.szMac, "02-11-22-aa-bb-cc");
        EXPECT_STREQ(row.szIp, "192.168.0.10");
        // The numbers beside the texts, read from the same bytes.
        EXPECT_EQ(row.bMac, kMac);
        EXPECT_EQ(row.dwIp, 0xC0A8000Au);
        EXPECT_EQ(row.dwGateway, 0u);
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
        // Direction controls would show "evil.exe" as "exe.live": each becomes one blank.
        FrameCase{"RightToLeftOverrideBecomesABlank",
                  UdpFrame(kMac, kIp,
                           "system.id=evil\xe2\x80\xae"
                           "exe.\xe2\x80\xac(a/24)&200 OK\r\n"),
                  0, 1, "evil exe. ", 24},
        FrameCase{"EveryDirectionControlBecomesABlank",
                  UdpFrame(kMac, kIp,
                           "system.id=a\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7"
                           "\xe2\x81\xa8\xe2\x81\xa9"
                           "b(a/24)&200 OK\r\n"),
                  0, 1, "a       b", 24},
        // Other characters of the same block stay as they are.
        FrameCase{"OtherPunctuationStays",
                  UdpFrame(kMac, kIp, "system.id=TR\xe2\x80\x94Y81\xe2\x81\xa5(a/24)&200 OK\r\n"),
                  0, 1, "TR\xe2\x80\x94Y81\xe2\x81\xa5", 24},
        // Bytes that are no UTF-8 show as "?" everywhere alike; a whole character stays whole.
        FrameCase{
            "BytesThatAreNoUtf8BecomeQuestionMarks",
            UdpFrame(kMac, kIp,
                     "system.id=TR\x83J\x83\x81\x83\x89\xe6\x97\xa5\xc0\xaf(a/24)&200 OK\r\n"),
            0, 1, "TR?J????\xe6\x97\xa5??", 24},
        FrameCase{"CutCharacterAtTheEndBecomesQuestionMarks",
                  UdpFrame(kMac, kIp, "system.id=TR-Y81\xe6\x97(a/24)&200 OK\r\n"), 0, 1,
                  "TR-Y81??", 24},
        // The 32-byte field never ends inside a character: one that does not fit is left out.
        FrameCase{"CharacterAtTheCutIsLeftOutWhole",
                  UdpFrame(kMac, kIp, Reply(std::string(30, 'M') + "\xe6\x97\xa5", "8")), 0, 1,
                  "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", 8},
        FrameCase{"LastParenthesisAndSlash",
                  UdpFrame(kMac, kIp, "system.id=TR(X)(a/b/8)&200 OK\r\n"), 0, 1, "TR(X)", 8},
        FrameCase{"HugePrefixSaturates",
                  UdpFrame(kMac, kIp, Reply("TR-Y81", "99999999999999999999")), 0, 1, "TR-Y81",
                  0x7FFFFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// Every direction control is blanked alike, the marks as much as the overrides and isolates;
// the characters beside them in the same blocks stay. One row per code point, written as its
// UTF-8 bytes.
struct BidiCase {
    const char* name;
    const char* bytes;
    const char* expected;  // "a" + the character's replacement + "b"
};

class BidiControls : public ::testing::TestWithParam<BidiCase> {};

TEST_P(BidiControls, AreBlankedAlikeInTheTable) {
    const BidiCase& c = GetParam();
    char field[32];
    CopyCameraText(field, std::string("a") + c.bytes + "b");
    EXPECT_STREQ(field, c.expected);
    // The same through a camera's answer to the search.
    CameraTable table;
    ASSERT_EQ(
        ParseFrame(table, UdpFrame(kMac, kIp,
                                   std::string("system.id=a") + c.bytes + "b(a/24)&200 OK\r\n")),
        0);
    EXPECT_STREQ(table.m_cameraTable[0].szModel, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BidiControls,
    ::testing::Values(BidiCase{"LeftToRightMark200E", "\xe2\x80\x8e", "a b"},
                      BidiCase{"RightToLeftMark200F", "\xe2\x80\x8f", "a b"},
                      BidiCase{"ArabicLetterMark061C", "\xd8\x9c", "a b"},
                      BidiCase{"LeftToRightEmbedding202A", "\xe2\x80\xaa", "a b"},
                      BidiCase{"RightToLeftEmbedding202B", "\xe2\x80\xab", "a b"},
                      BidiCase{"PopDirectionalFormatting202C", "\xe2\x80\xac", "a b"},
                      BidiCase{"LeftToRightOverride202D", "\xe2\x80\xad", "a b"},
                      BidiCase{"RightToLeftOverride202E", "\xe2\x80\xae", "a b"},
                      BidiCase{"LeftToRightIsolate2066", "\xe2\x81\xa6", "a b"},
                      BidiCase{"RightToLeftIsolate2067", "\xe2\x81\xa7", "a b"},
                      BidiCase{"FirstStrongIsolate2068", "\xe2\x81\xa8", "a b"},
                      BidiCase{"PopDirectionalIsolate2069", "\xe2\x81\xa9", "a b"},
                      // Their neighbours are no direction controls.
                      BidiCase{"ZeroWidthJoiner200DStays", "\xe2\x80\x8d",
                               "a\xe2\x80\x8d"
                               "b"},
                      BidiCase{"NarrowNoBreakSpace202FStays", "\xe2\x80\xaf",
                               "a\xe2\x80\xaf"
                               "b"},
                      BidiCase{"ArabicSemicolon061BStays", "\xd8\x9b",
                               "a\xd8\x9b"
                               "b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseFrame, RecognisesCamerasByAddressAndMacTogether) {
    CameraTable table;
    auto enter = [&](std::array<std::uint8_t, 6> mac, std::array<std::uint8_t, 4> ip) {
        const auto f = UdpFrame(mac, ip, Reply("TR-Y81", "24"));
        ParseFrame(table, f);
    };
    enter(kMac, kIp);
    enter(kMac, kIp);                                  // the same camera again
    enter(kMac, {192, 168, 0, 11});                    // same MAC, other address
    enter({0x02, 0x11, 0x22, 0xaa, 0xbb, 0xcd}, kIp);  // same address, other MAC
    EXPECT_TRUE(table.m_cameraTable[2].IsValid());
    EXPECT_FALSE(table.m_cameraTable[3].IsValid());
    EXPECT_STREQ(table.m_cameraTable[1].szIp, "192.168.0.11");
    EXPECT_EQ(table.m_cameraTable[1].dwIp, 0xC0A8000Bu);
    EXPECT_STREQ(table.m_cameraTable[2].szMac, "02-11-22-aa-bb-cd");
    EXPECT_EQ(table.m_cameraTable[2].bMac, (MacAddress{0x02, 0x11, 0x22, 0xaa, 0xbb, 0xcd}));
}

// A camera is known by its numbers: one whose row a setting has moved to another address is the
// same camera when it answers from there, and its old address is free for another.
TEST(ParseFrame, ARowMovedByASettingIsFoundAtItsNewAddress) {
    CameraTable table;
    ASSERT_EQ(ParseFrame(table, UdpFrame(kMac, kIp, Reply("TR-Y81", "24"))), 0);
    SetCameraIp(table.m_cameraTable[0], 0xC0A80014u);  // 192.168.0.20
    ParseFrame(table, UdpFrame(kMac, {192, 168, 0, 20}, Reply("TR-Y81", "24")));
    EXPECT_FALSE(table.m_cameraTable[1].IsValid());
    ParseFrame(table, UdpFrame(kMac, kIp, Reply("TR-Y81", "24")));
    ASSERT_TRUE(table.m_cameraTable[1].IsValid());
    EXPECT_STREQ(table.m_cameraTable[1].szIp, "192.168.0.10");
}

// The window's copy passes the CSV through the toolkit's UTF-8 text; the tool writes its bytes.
// A model name that is no UTF-8 reads the same in both only when the table never holds such
// bytes.
TEST(ParseFrame, AModelThatIsNoUtf8CopiesAsTheSameTextInTheWindowAndTheTool) {
    CameraTable table;
    const auto f =
        UdpFrame(kMac, kIp, "system.id=\x83J\x83\x81\x83\x89-\xff\xfe\xe6\x97(a/24)&200 OK\r\n");
    ParseFrame(table, f);
    table.m_nCameraCount = 1;
    const std::string csv = BuildCsv(table, 0);
    EXPECT_NE(csv.find("\"?J????"
                       "-????\""),
              std::string::npos)
        << csv;
    // Well-formed UTF-8 throughout: a UTF-8 text of the toolkit holds these very bytes.
    for (std::string_view rest = csv; !rest.empty();) {
        const CameraTextChar c = DecodeCameraTextChar(rest);
        ASSERT_NE(c.length, 0u) << "no UTF-8 at " << csv.size() - rest.size();
        rest.remove_prefix(c.length);
    }
}

TEST(ParseFrame, DropsTheCameraBeyondTheLastRow) {
    CameraTable table;
    for (int i = 0; i < 256; ++i) {
        const auto f = UdpFrame(kMac, {10, 0, std::uint8_t(i / 250), std::uint8_t(i % 250 + 1)},
                                Reply("TR-Y81", "24"));
        // Only the 256th says it found no room.
        EXPECT_EQ(ParseFrame(table, f), i < 255 ? 0 : kReplyDropped);
    }
    // A camera already listed is no new one, full table or not.
    const auto again = UdpFrame(kMac, {10, 0, 0, 1}, Reply("TR-Y81", "24"));
    EXPECT_EQ(ParseFrame(table, again), 0);
    EXPECT_STREQ(table.m_cameraTable[254].szIp, "10.0.1.5");  // the 255th camera
    for (const auto& row : table.m_cameraTable) EXPECT_TRUE(row.IsValid());
    // The 256th (10.0.1.6) appears nowhere.
    for (const auto& row : table.m_cameraTable) EXPECT_STRNE(row.szIp, "10.0.1.6");
}

// A device on the camera segment may answer from any address it likes. One no camera can
// have is dropped before it becomes a row: the PC would otherwise send its questions, the
// password in them, to its own services or its own router. The PC here holds the laptop's
// addresses: the camera interface, the uplink and a container bridge.
struct SourceCase {
    const char* name;
    std::array<std::uint8_t, 4> source;
    const char* prefix;  // as the reply claims it
    bool dropped;
};

class ForgedSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ForgedSources, AnAnswerFromAnAddressNoCameraHasIsDropped) {
    const SourceCase& c = GetParam();
    const std::uint32_t pc[] = {0x0A4D0001u /* 10.77.0.1 */, 0xC000020Au /* 192.0.2.10 */,
                                0xAC110001u /* 172.17.0.1 */};
    CameraTable table;
    std::uint32_t source = 0;
    const int result =
        ParseFrame(table, UdpFrame(kMac, c.source, Reply("TR-Y81", c.prefix)), 2, {}, pc, &source);
    EXPECT_EQ(result, c.dropped ? kReplyImpossibleSource : 0);
    EXPECT_EQ(table.m_cameraTable[0].IsValid(), !c.dropped);
    const std::uint32_t expected = std::uint32_t{c.source[0]} << 24 |
                                   std::uint32_t{c.source[1]} << 16 |
                                   std::uint32_t{c.source[2]} << 8 | c.source[3];
    EXPECT_EQ(source, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForgedSources,
    ::testing::Values(SourceCase{"ThisNetwork", {0, 0, 0, 7}, "24", true},
                      SourceCase{"Loopback", {127, 0, 0, 53}, "8", true},
                      SourceCase{"LoopbackWithAnotherPrefix", {127, 1, 2, 3}, "24", true},
                      SourceCase{"Multicast", {224, 0, 0, 251}, "24", true},
                      SourceCase{"TopOfMulticast", {239, 255, 255, 250}, "24", true},
                      SourceCase{"Reserved", {240, 0, 0, 1}, "24", true},
                      SourceCase{"LimitedBroadcast", {255, 255, 255, 255}, "32", true},
                      SourceCase{"NetworkOfItsSubnet", {192, 168, 0, 0}, "24", true},
                      SourceCase{"BroadcastOfItsSubnet", {192, 168, 0, 255}, "24", true},
                      SourceCase{"BroadcastOfASlash30", {192, 168, 0, 3}, "30", true},
                      SourceCase{"NetworkOfASlash16", {172, 20, 0, 0}, "16", true},
                      SourceCase{"PcsCameraInterface", {10, 77, 0, 1}, "24", true},
                      SourceCase{"PcsUplink", {192, 0, 2, 10}, "24", true},
                      SourceCase{"PcsContainerBridge", {172, 17, 0, 1}, "16", true},
                      SourceCase{"PcsAddressClaimingASlash32", {10, 77, 0, 1}, "32", true},
                      // What a camera may well have: its reach decides the rest.
                      SourceCase{"FactoryCamera", {192, 168, 0, 90}, "24", false},
                      SourceCase{"LinkLocalCamera", {169, 254, 23, 7}, "16", false},
                      SourceCase{"UplinksRouterIsLeftToTheReach", {192, 0, 2, 1}, "24", false},
                      SourceCase{"EndOfASlash24InsideASlash16", {192, 168, 0, 255}, "16", false},
                      SourceCase{"BothEndsOfASlash31AreHosts", {192, 168, 0, 255}, "31", false},
                      SourceCase{"LowEndOfASlash31", {192, 168, 0, 254}, "31", false},
                      SourceCase{"Slash32", {192, 168, 0, 255}, "32", false},
                      SourceCase{"PrefixOfNoSubnetClaimsNoEnds", {192, 168, 0, 0}, "0", false},
                      SourceCase{"PrefixBeyond32ClaimsNoEnds", {192, 168, 0, 0}, "40", false},
                      SourceCase{"JustBelowLoopback", {126, 255, 255, 254}, "8", false},
                      SourceCase{"JustAboveThisNetwork", {1, 0, 0, 1}, "8", false},
                      SourceCase{"LastBelowMulticast", {223, 255, 255, 254}, "8", false},
                      SourceCase{"NeighbourOfThePc", {10, 77, 0, 2}, "24", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the PC's addresses (as the fuzzers call it) the fixed blocks are still dropped.
TEST(ParseFrame, FixedBlocksAreDroppedWithoutThePcsAddresses) {
    CameraTable table;
    EXPECT_EQ(ParseFrame(table, UdpFrame(kMac, {127, 0, 0, 1}, Reply("TR-Y81", "8"))),
              kReplyImpossibleSource);
    EXPECT_EQ(ParseFrame(table, UdpFrame(kMac, {10, 77, 0, 1}, Reply("TR-Y81", "24"))), 0);
    EXPECT_STREQ(table.m_cameraTable[0].szIp, "10.77.0.1");
}

}  // namespace
