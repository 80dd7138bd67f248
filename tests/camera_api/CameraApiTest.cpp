#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "CameraRows.h"
#include "ScriptedPeer.h"
#include "camera_api/CameraApi.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "support/FakeUi.h"

namespace {

using Piece = ScriptedPeer::Piece;
using Reply = ScriptedPeer::Reply;

constexpr const char* kHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
constexpr const char* kUntouched = "untouched";

// One request against a scripted camera and what it must leave behind.
struct AnswerCase {
    const char* name;
    const char* model;
    const char* parameter;
    Reply reply;
    bool succeeds;
    std::string value;  // the destination afterwards; kUntouched when nothing was written
    std::vector<FakeUi::Box> boxes;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Padded(const std::string& head, std::size_t total, const std::string& tail) {
    std::string text = head;
    text.resize(total, 'x');
    return text + tail;
}

const FakeUi::Box kSettingFailed{"Failed in the Setting.", "Nalder Tarvex", MB_ICONEXCLAMATION};
const FakeUi::Box kSettingFailedPassword{"Failed in the Setting.\r Please confirm admin password.",
                                         "Nalder Tarvex", MB_ICONEXCLAMATION};

const std::vector<AnswerCase> kAnswerCases = {
    {"ValueBetweenKeyAndOkKeepsLineEnds",
     "TR-Y81",
     "system.software.revision",
     {{{std::string(kHeader) + "system.software.revision=1.23\r\n&200 OK\r\n"}}},
     true,
     "1.23\r\n",
     {}},
    {"ValueSplitOverPieces",
     "TR-Y81",
     "network.gateway(ipv4)",
     {{{std::string(kHeader) + "network.gateway(ipv4)=192.16"}, {"8.0.1&200 OK\r\n", 100}}},
     true,
     "192.168.0.1",
     {}},
    {"KeyWithoutOkWritesNothing",
     "TR-Y81",
     "system.software.revision",
     {{{std::string(kHeader) + "system.software.revision=1.23\r\n"}}},
     true,
     kUntouched,
     {}},
    {"OkBeforeTheKeyEndsWritesNothing",
     "TR-Y81",
     "system.software.revision",
     {{{std::string(kHeader) + "&200 OK system.software.revision=1.23"}}},
     true,
     kUntouched,
     {}},
    {"KeyMissingFails",
     "TR-Y81",
     "system.software.revision",
     {{{std::string(kHeader) + "system.mode=TR-Y81&200 OK\r\n"}}},
     false,
     kUntouched,
     {}},
    {"FiveHundredInAHeaderFailsARead",
     "TR-Y81",
     "system.software.revision",
     {{{"HTTP/1.1 200 OK\r\nX-Request: 500\r\n\r\nsystem.software.revision=1.23&200 OK\r\n"}}},
     false,
     kUntouched,
     {}},
    {"FiveHundredInAHeaderFailsAWrite",
     "TR-Y81",
     "network.interface.ip=192.168.0.20",
     {{{"HTTP/1.1 200 OK\r\nX-Request: 500\r\n\r\n&200 OK\r\n"}}},
     false,
     kUntouched,
     {}},
    {"UnauthorizedReadFailsWithoutABox",
     "TR-Y81",
     "system.software.revision",
     {{{"HTTP/1.1 401 Unauthorized\r\n\r\n"}}},
     false,
     kUntouched,
     {}},
    {"WriteConfirmedWithOk",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {{{std::string(kHeader) + "&200 OK\r\n"}}},
     true,
     "ok",
     {}},
    {"WriteAcceptedGivesOk",
     "TR-Y81",
     "network.interface.status=restart",
     {{{std::string(kHeader) + "&202 Accepted\r\n"}}},
     true,
     "ok",
     {}},
    {"WriteInTwoPiecesFails",
     "TR-Y81",
     "network.interface.subnetmask=255.255.255.0",
     {{{"HTTP/1.1 200 OK\r\n"}, {"\r\n&200 OK\r\n", 300}}},
     false,
     kUntouched,
     {kSettingFailed}},
    {"WriteUnauthorizedAsksForThePassword",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {{{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n"}}},
     false,
     kUntouched,
     {kSettingFailedPassword}},
    {"WriteClosedWithoutAByteFailsQuietly",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {{}},
     false,
     kUntouched,
     {}},
    // The reading ends with the 2000th byte: the "&200 OK" behind it is never seen.
    {"TwoThousandBytesWithoutStopText",
     "TR-Y81",
     "system.software.revision",
     {{{Padded(std::string(kHeader) + "system.software.revision=", 2000, "&200 OK")}}, true},
     true,
     kUntouched,
     {}},
    {"ValueCutToTheDestination",
     "TR-Y81",
     "system.software.revision",
     {{{std::string(kHeader) + "system.software.revision=0123456789ABCDEFGHIJ&200 OK\r\n"}}},
     true,
     "0123456789ABCDE",
     {}},
    {"TrA2ReadsKeyAndEquals",
     "TR-A2",
     "system.software.revision",
     {{{std::string(kHeader) + "system.software.revision=3.10&200 OK\r\n"}}},
     true,
     "3.10",
     {}},
    {"TrA2WriteConfirmed",
     "TR-A2",
     "network.interface.ip=192.168.0.20",
     {{{std::string(kHeader) + "&200 OK\r\n"}}},
     true,
     "ok",
     {}},
    {"TrA5ReadsAsParameterAnswer",
     "TR-A5",
     "system.software.revision",
     {{{std::string(kHeader) + "system.software.revision=2.0&200 OK"}}},
     true,
     "2.0",
     {}},
    {"VersionPageFiveCharacters",
     "TR-S358",
     "GetVersion.cgi",
     {{{std::string(kHeader) + "<html>Version:1.234567</html>"}}},
     true,
     "1.234",
     {}},
    {"VersionPageThreeForS94",
     "TR-S94",
     "GetVersion.cgi",
     {{{std::string(kHeader) + "Version:1.234567"}}},
     true,
     "1.2",
     {}},
    {"VersionPageNothingForS388",
     "TR-S388",
     "GetVersion.cgi",
     {{{std::string(kHeader) + "Version:1.234567"}}},
     true,
     "",
     {}},
    {"VersionPageOnlyReceivedBytes",
     "TR-S358",
     "GetVersion.cgi",
     {{{std::string(kHeader) + "Version:1.2"}}},
     true,
     "1.2",
     {}},
    {"VersionPageWithoutVersionSucceedsEmpty",
     "TR-S358",
     "GetVersion.cgi",
     {{{std::string(kHeader) + "<html></html>"}}},
     true,
     kUntouched,
     {}},
};

class AnswerHandling : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerHandling, ClassifiesTheAnswer) {
    const AnswerCase& c = GetParam();
    ScriptedPeer peer(c.reply);
    CameraTable table;
    PutCamera(table, 0, c.model);
    FakeUi ui;
    ui.SetText(IDC_PASSWORD, "secret");
    RecordingClock clock;
    CameraApi api(table, ui, LANG_ENGLISH, clock);
    api.m_nHttpPort = peer.Port();
    api.m_nReceiveTimeoutMs = 2000;

    // The destination has 16 bytes; the guard behind it must stay as it is.
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, kUntouched);
    char* result = api.SendCameraRequest(0, c.parameter, buffer, 16, 0);

    EXPECT_EQ(result != nullptr, c.succeeds);
    if (result != nullptr) {
        EXPECT_EQ(result, buffer);
    }
    EXPECT_EQ(std::string(buffer), c.value);
    for (std::size_t i = 16; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, c.boxes[i].text);
        EXPECT_EQ(boxes[i].caption, c.boxes[i].caption);
        EXPECT_EQ(boxes[i].flags, c.boxes[i].flags);
    }
    EXPECT_EQ(peer.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerHandling, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : api(table, ui, LANG_ENGLISH, clock) {}

    CameraTable table;
    FakeUi ui;
    RecordingClock clock;
    CameraApi api;
};

TEST_F(EngineTest, ParameterRequestTextByteForByte) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-G2");
    ui.SetText(IDC_PASSWORD, "password");
    api.m_nHttpPort = peer.Port();
    char value[16] = {};
    ASSERT_NE(api.SendCameraRequest(0, "network.gateway(ipv4)=0.0.0.0", value, sizeof value, 0),
              nullptr);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              "GET /api/param?network.gateway(ipv4)=0.0.0.0 HTTP/1.1\r\n"
              "HOST: 127.0.0.1\r\n"
              "Connection: Keep-Alive\r\n"
              "Authorization: Basic YWRtaW46cGFzc3dvcmQ=\r\n"
              "\r\n");
}

TEST_F(EngineTest, PageRequestTextByteForByte) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "Version:2.345"}}});
    PutCamera(table, 0, "TR-S548");
    ui.SetText(IDC_PASSWORD, "password");
    api.m_nHttpPort = peer.Port();
    char value[16] = {};
    ASSERT_NE(api.SendCameraRequest(0, "GetVersion.cgi", value, sizeof value, 0), nullptr);
    EXPECT_STREQ(value, "2.345");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              "GET /GetVersion.cgi HTTP/1.1\r\n"
              "HOST: 127.0.0.1\r\n"
              "Connection: Keep-Alive\r\n"
              "\r\n\r\n");
}

TEST_F(EngineTest, EmptyPasswordStillSendsTheUserName) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    api.m_nHttpPort = peer.Port();
    char value[16] = {};
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("Authorization: Basic YWRtaW46\r\n"), std::string::npos);
}

TEST_F(EngineTest, LongPasswordReachesTheWireWhole) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    std::string password;
    for (int i = 0; i < 200; ++i) password.push_back(static_cast<char>('a' + i % 26));
    ui.SetText(IDC_PASSWORD, password);
    api.m_nHttpPort = peer.Port();
    char value[16] = {};
    ASSERT_NE(api.SendCameraRequest(0, "network.interface.status=restart", value, sizeof value, 0),
              nullptr);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string marker = "Authorization: Basic ";
    const auto at = requests[0].find(marker);
    ASSERT_NE(at, std::string::npos);
    const auto end = requests[0].find("\r\n", at);
    const std::string encoded = requests[0].substr(at + marker.size(), end - at - marker.size());
    EXPECT_EQ(DecodeBase64(encoded), "admin:" + password);
}

// A password so long that the request would pass its bound is not sent at all: a read ends
// without a value and without a box, a setting write shows the password box once.
TEST_F(EngineTest, OverlongRequestIsNotSent) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    ui.SetText(IDC_PASSWORD, std::string(1000, 'p'));
    api.m_nHttpPort = peer.Port();

    char value[16] = {};
    EXPECT_EQ(api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0),
              nullptr);
    EXPECT_TRUE(ui.Boxes().empty());

    EXPECT_EQ(
        api.SendCameraRequest(0, "network.interface.dhcp.status=off", value, sizeof value, 350),
        nullptr);
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_STREQ(value, "");
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(TXT_SETTING_FAILED_PASSWORD, LANG_ENGLISH));
    EXPECT_EQ(boxes[0].caption, Text(TXT_APP_NAME, LANG_ENGLISH));
}

TEST_F(EngineTest, PasswordIsReadAtEveryCall) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    api.m_nHttpPort = peer.Port();
    char value[16] = {};
    ui.SetText(IDC_PASSWORD, "first");
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    ui.SetText(IDC_PASSWORD, "second");
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("Basic YWRtaW46Zmlyc3Q=\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("Basic YWRtaW46c2Vjb25k\r\n"), std::string::npos);
}

TEST_F(EngineTest, PausesBeforeAndAfterSending) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    ui.SetText(IDC_PASSWORD, "secret");
    api.m_nHttpPort = peer.Port();
    char value[16] = {};
    api.SendCameraRequest(0, "network.interface.status=restart", value, sizeof value, 350);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{350, 350}));
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{350, 350}));
}

TEST_F(EngineTest, SilentCameraEndsAtTheReceiveTimeout) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "system.software.revision=1.0"}}, true});
    PutCamera(table, 0, "TR-Y81");
    api.m_nHttpPort = peer.Port();
    api.m_nReceiveTimeoutMs = 200;
    char value[16] = "untouched";
    // The key came but no "&200 OK": success with nothing written.
    EXPECT_EQ(api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0), value);
    EXPECT_STREQ(value, "untouched");
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(EngineTest, SilentCameraOnAWriteShowsNoBox) {
    ScriptedPeer peer(Reply{{}, true});
    PutCamera(table, 0, "TR-Y81");
    api.m_nHttpPort = peer.Port();
    api.m_nReceiveTimeoutMs = 200;
    char value[16] = {};
    EXPECT_EQ(api.SendCameraRequest(0, "network.interface.dhcp.status=off", value, sizeof value, 0),
              nullptr);
    EXPECT_TRUE(ui.Boxes().empty());
}

struct RefusedCase {
    const char* name;
    const char* model;
    const char* parameter;
    int lang;
    bool succeeds;
    std::string boxText;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectionRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ConnectionRefused, ShowsTheConnectErrorOnce) {
    const RefusedCase& c = GetParam();
    RefusingPort port;
    CameraTable table;
    PutCamera(table, 0, "TR-S94", "127.0.0.2");
    PutCamera(table, 1, c.model);
    FakeUi ui;
    ui.SetText(IDC_PASSWORD, "secret");
    RecordingClock clock;
    CameraApi api(table, ui, c.lang, clock);
    api.m_nHttpPort = port.Port();
    char value[16] = "untouched";
    char* result = api.SendCameraRequest(1, c.parameter, value, sizeof value, 0);
    EXPECT_EQ(result != nullptr, c.succeeds);
    EXPECT_STREQ(value, "untouched");
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.boxText);
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_EQ(boxes[0].flags, MB_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, ConnectionRefused,
    ::testing::Values(
        RefusedCase{"Read", "TR-Y81", "system.software.revision", LANG_ENGLISH, false,
                    "Connect Error (WSAECONNREFUSED)\n\tNo. 002\n\tModel: TR-Y81\n\t"
                    "IP Address: 127.0.0.1"},
        // Nothing received is no failure for a version page: the version stays empty.
        RefusedCase{"PageRequest", "TR-S358", "GetVersion.cgi", LANG_ENGLISH, true,
                    "Connect Error (WSAECONNREFUSED)\n\tNo. 002\n\tModel: TR-S358\n\t"
                    "IP Address: 127.0.0.1"},
        // A setting write that cannot connect shows the connect error and nothing else.
        RefusedCase{"SettingWrite", "TR-Y81", "network.interface.dhcp.status=off", LANG_ENGLISH,
                    false,
                    "Connect Error (WSAECONNREFUSED)\n\tNo. 002\n\tModel: TR-Y81\n\t"
                    "IP Address: 127.0.0.1"},
        RefusedCase{"Japanese", "TR-Y81", "system.software.revision", LANG_JAPANESE, false,
                    "接続できませんでした。 (WSAECONNREFUSED)\n\tNo. 002\n\t機種名: TR-Y81\n\t"
                    "IPアドレス: 127.0.0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WinsockErrorName, NamesTheKnownCodesAndNoOthers) {
    EXPECT_STREQ(WinsockErrorName(10004), "WSAEINTR");
    EXPECT_STREQ(WinsockErrorName(10038), "WSAENOTSOCK");
    EXPECT_STREQ(WinsockErrorName(10060), "WSAETIMEDOUT");
    EXPECT_STREQ(WinsockErrorName(10061), "WSAECONNREFUSED");
    EXPECT_STREQ(WinsockErrorName(10065), "WSAEHOSTUNREACH");
    EXPECT_STREQ(WinsockErrorName(10093), "WSANOTINITIALISED");
    EXPECT_STREQ(WinsockErrorName(10054), "UNKNOWN");
    EXPECT_STREQ(WinsockErrorName(0), "UNKNOWN");
}

}  // namespace
