#include "camera_api/CameraApi.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "res/Texts.h"
#include "support/Base64.h"
#include "support/FakeClock.h"
#include "support/RecordingSink.h"
#include "support/ScriptedPeer.h"
#include "support/TestRows.h"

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
    std::vector<FailureCode> failures;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Padded(const std::string& head, std::size_t total, const std::string& tail) {
    std::string text = head;
    text.resize(total, 'x');
    return text + tail;
}

// The box text of each setting failure a write can end with.
std::string BoxText(FailureCode code) {
    switch (code) {
        case FailureCode::SettingRefused:
            return "Failed in the Setting.";
        case FailureCode::SettingRefusedPassword:
            return "Failed in the Setting.\r Please confirm admin password.";
        default:
            return "<no box expected>";
    }
}

// How the answer is judged is the classifier's table (AnswerClassifier_test.cpp); these cases
// check what the transport adds: pieces over a real connection, the end of the reading at the
// full buffer, the cut to the destination and the blanks for a camera's control characters,
// and the setting failure box.
const std::vector<AnswerCase> kAnswerCases = {
    {"ControlCharactersOfTheValueBecomeBlanks",
     "TR-Y81",
     "system.software.revision",
     {{{std::string(kHeader) + "system.software.revision=1.2\x7f\t\r\n&200 OK\r\n"}}},
     true,
     "1.2    ",
     {}},
    {"ValueSplitOverPieces",
     "TR-Y81",
     "network.gateway(ipv4)",
     {{{std::string(kHeader) + "network.gateway(ipv4)=192.16"}, {"8.0.1&200 OK\r\n", 100}}},
     true,
     "192.168.0.1",
     {}},
    // A camera that sends its header and its body half a second apart took the write: the
    // answer is read to its stop text, as a query's is.
    {"WriteInTwoPiecesHalfASecondApartConfirmed",
     "TR-Y81",
     "network.interface.subnetmask=255.255.255.0",
     {{{"HTTP/1.1 200 OK\r\n"}, {"\r\n&200 OK\r\n", 500}}},
     true,
     "ok",
     {}},
    // Pieces that never confirm: the box comes once, when the camera closes.
    {"WriteNeverConfirmedFails",
     "TR-Y81",
     "network.interface.subnetmask=255.255.255.0",
     {{{"HTTP/1.1 200 OK\r\n"}, {"\r\nbusy\r\n", 300}}},
     false,
     kUntouched,
     {FailureCode::SettingRefused}},
    {"WriteUnauthorizedAsksForThePassword",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {{{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n"}}},
     false,
     kUntouched,
     {FailureCode::SettingRefusedPassword}},
    // The reading ends with the 2000th byte, though the camera keeps the connection open.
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
    {"VersionPageFiveCharacters",
     "TR-S358",
     "GetVersion.cgi",
     {{{std::string(kHeader) + "<html>Version:1.234567</html>"}}},
     true,
     "1.234",
     {}},
};

class AnswerHandling : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerHandling, ClassifiesTheAnswer) {
    const AnswerCase& c = GetParam();
    ScriptedPeer peer(c.reply);
    CameraTable table;
    PutCamera(table, 0, c.model);
    RecordingSink sink;
    FakeClock clock{FakeClock::Time::Still};
    CameraApi api(table, sink, clock,
                  CameraApiOptions{.httpPort = peer.Port(), .receiveTimeoutMs = 2000});
    api.SetPassword("secret");

    // The destination has 16 bytes; the guard behind it must stay as it is.
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    std::snprintf(buffer, sizeof buffer, "%s", kUntouched);
    char* result = api.SendCameraRequest(0, c.parameter, buffer, 16, 0);

    EXPECT_EQ(result != nullptr, c.succeeds);
    if (result != nullptr) {
        EXPECT_EQ(result, buffer);
    }
    EXPECT_EQ(std::string(buffer), c.value);
    for (std::size_t i = 16; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
    const auto failures = sink.Failures();
    const auto texts = sink.FailureTexts();
    ASSERT_EQ(failures.size(), c.failures.size());
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].code, c.failures[i]);
        EXPECT_EQ(texts[i], BoxText(c.failures[i]));
    }
    EXPECT_EQ(peer.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerHandling, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

class EngineTest : public ::testing::Test {
  protected:
    // The requests of this test, to the camera the options name.
    CameraApi& Api(CameraApiOptions options) {
        m_api = std::make_unique<CameraApi>(table, sink, clock, options);
        return *m_api;
    }

    CameraTable table;
    RecordingSink sink;
    FakeClock clock{FakeClock::Time::Still};
    std::unique_ptr<CameraApi> m_api;
};

// What goes over the wire for one request, byte for byte: a parameter request carries the
// admin user and the password of the moment (the user name also without a password), a page
// request no credentials and an extra empty line.
struct WireCase {
    const char* name;
    const char* model;
    const char* password;
    const char* parameter;
    const char* answer;
    const char* request;
};

void PrintTo(const WireCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestBytes : public EngineTest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(RequestBytes, SendsExactlyTheRequest) {
    const WireCase& c = GetParam();
    ScriptedPeer peer(Reply{{{std::string(kHeader) + c.answer}}});
    PutCamera(table, 0, c.model);
    CameraApi& api = Api({.httpPort = peer.Port()});
    api.SetPassword(c.password);
    char value[16] = {};
    ASSERT_NE(api.SendCameraRequest(0, c.parameter, value, sizeof value, 0), nullptr);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], c.request);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestBytes,
    ::testing::Values(WireCase{"ParameterWrite", "TR-G2", "password",
                               "network.gateway(ipv4)=0.0.0.0", "&200 OK\r\n",
                               "GET /api/param?network.gateway(ipv4)=0.0.0.0 HTTP/1.1\r\n"
                               "HOST: 127.0.0.1\r\n"
                               "Connection: Keep-Alive\r\n"
                               "Authorization: Basic YWRtaW46cGFzc3dvcmQ=\r\n"
                               "\r\n"},
                      WireCase{"ParameterReadWithoutPassword", "TR-Y81", "",
                               "system.software.revision",
                               "system.software.revision=1.00&200 OK\r\n",
                               "GET /api/param?system.software.revision HTTP/1.1\r\n"
                               "HOST: 127.0.0.1\r\n"
                               "Connection: Keep-Alive\r\n"
                               "Authorization: Basic YWRtaW46\r\n"
                               "\r\n"},
                      WireCase{"VersionPage", "TR-S548", "password", "GetVersion.cgi",
                               "Version:2.345",
                               "GET /GetVersion.cgi HTTP/1.1\r\n"
                               "HOST: 127.0.0.1\r\n"
                               "Connection: Keep-Alive\r\n"
                               "\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, LongPasswordReachesTheWireWhole) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    std::string password;
    for (int i = 0; i < 200; ++i) password.push_back(static_cast<char>('a' + i % 26));
    CameraApi& api = Api({.httpPort = peer.Port()});
    api.SetPassword(password);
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
    CameraApi& api = Api({.httpPort = peer.Port()});
    api.SetPassword(std::string(1000, 'p'));

    char value[16] = {};
    EXPECT_EQ(api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0),
              nullptr);
    EXPECT_TRUE(sink.Failures().empty());

    EXPECT_EQ(
        api.SendCameraRequest(0, "network.interface.dhcp.status=off", value, sizeof value, 350),
        nullptr);
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_STREQ(value, "");
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::SettingRefusedPassword);
    EXPECT_EQ(sink.FailureTexts()[0], "Failed in the Setting.\r Please confirm admin password.");
}

// A camera's questions go out of the interface its answer came in on alone: bound there, they
// reach the camera; with that interface gone nothing is sent at all, rather than the password
// out of whatever interface the routes would take.
TEST_F(EngineTest, QuestionsGoOutOfTheCamerasOwnInterfaceOrNotAtAll) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    table.m_cameraTable[0].dwIfIndex = if_nametoindex("lo");
    ASSERT_NE(table.m_cameraTable[0].dwIfIndex, 0u);
    CameraApi& api = Api({.httpPort = peer.Port()});
    api.SetPassword("secret");
    char value[16] = {};
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    EXPECT_EQ(peer.Requests().size(), 1u);
    EXPECT_TRUE(sink.Failures().empty());

    table.m_cameraTable[0].dwIfIndex = 0x7FFFFFF0u;  // no interface has it
    EXPECT_EQ(api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0),
              nullptr);
    EXPECT_EQ(peer.Requests().size(), 1u) << "a question went out without its interface";
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::ConnectFailed);
    EXPECT_EQ(failures[0].socketError, 10050);
}

TEST_F(EngineTest, PasswordIsReadAtEveryCall) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    CameraApi& api = Api({.httpPort = peer.Port()});
    char value[16] = {};
    api.SetPassword("first");
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    api.SetPassword("second");
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("Basic YWRtaW46Zmlyc3Q=\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("Basic YWRtaW46c2Vjb25k\r\n"), std::string::npos);
}

TEST_F(EngineTest, PausesBeforeAndAfterSending) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    PutCamera(table, 0, "TR-Y81");
    CameraApi& api = Api({.httpPort = peer.Port()});
    api.SetPassword("secret");
    char value[16] = {};
    api.SendCameraRequest(0, "network.interface.status=restart", value, sizeof value, 350);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{350, 350}));
    api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{350, 350}));
}

TEST_F(EngineTest, SilentCameraEndsAtTheReceiveTimeout) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "system.software.revision=1.0"}}, true});
    PutCamera(table, 0, "TR-Y81");
    CameraApi& api = Api({.httpPort = peer.Port(), .receiveTimeoutMs = 200});
    char value[16] = "untouched";
    // The key came but no "&200 OK": success with nothing written.
    EXPECT_EQ(api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0), value);
    EXPECT_STREQ(value, "untouched");
    EXPECT_TRUE(sink.Failures().empty());
}

TEST_F(EngineTest, SilentCameraOnAWriteShowsNoBox) {
    ScriptedPeer peer(Reply{{}, true});
    PutCamera(table, 0, "TR-Y81");
    CameraApi& api = Api({.httpPort = peer.Port(), .receiveTimeoutMs = 200});
    char value[16] = {};
    EXPECT_EQ(api.SendCameraRequest(0, "network.interface.dhcp.status=off", value, sizeof value, 0),
              nullptr);
    EXPECT_TRUE(sink.Failures().empty());
}

// A camera that sends its answer a byte at a time, each well inside the receive time-out,
// is given up at the exchange's deadline as if it had closed the connection.
TEST_F(EngineTest, TricklingCameraEndsAtTheExchangeDeadline) {
    std::vector<Piece> trickle;
    for (char c : std::string(kHeader) + "system.software.revision=1.23&200 OK\r\n")
        trickle.push_back({std::string(1, c), 100});
    ScriptedPeer peer(Reply{trickle});
    PutCamera(table, 0, "TR-Y81");
    CameraApi& api =
        Api({.httpPort = peer.Port(), .receiveTimeoutMs = 2000, .exchangeDeadlineMs = 500});
    char value[16] = "untouched";
    const auto start = std::chrono::steady_clock::now();
    // The key never came within the deadline: a read that fails.
    EXPECT_EQ(api.SendCameraRequest(0, "system.software.revision", value, sizeof value, 0),
              nullptr);
    // The whole answer would take about eight seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_STREQ(value, "untouched");
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_EQ(peer.Requests().size(), 1u);
}

// Cancel and closing end a detail query in flight at once, as a camera that closed the
// connection, and keep every later one from going out. Cancel is the search's: a setting
// write still goes out; after closing nothing does.
struct StopCase {
    const char* name;
    void (*stop)(CameraApi&);
    bool settingWriteGoesOut;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StoppingRequests : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppingRequests, EndTheRequestInFlightAndKeepLaterOnesBack) {
    const StopCase& c = GetParam();
    std::atomic<int> asked{0};
    ScriptedPeer peer([&](const std::string&) {
        ++asked;
        return asked.load() == 1 ? Reply{{}, true} : Reply{{{std::string(kHeader) + "&200 OK"}}};
    });
    CameraTable table;
    CAMERA_INFO& row = PutCamera(table, 0, "TR-Y81");
    RecordingSink sink;
    FakeClock clock{FakeClock::Time::Still};
    // Only the stop can end the first query within the test's bound.
    CameraApi api(
        table, sink, clock,
        CameraApiOptions{
            .httpPort = peer.Port(), .receiveTimeoutMs = 60000, .exchangeDeadlineMs = 60000});
    api.SetPassword("secret");

    std::atomic<bool> answered{false};
    std::thread worker([&] {
        api.QueryGateway(0);
        answered = true;
    });
    while (asked.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto stopped = std::chrono::steady_clock::now();
    c.stop(api);
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
    EXPECT_TRUE(answered.load());
    EXPECT_STREQ(row.szGateway, "");

    EXPECT_FALSE(api.QueryDhcpStatus(0));
    EXPECT_FALSE(api.QueryVersion(0));
    char answer[16] = {};
    const char* result =
        api.SendCameraRequest(0, "network.interface.status=restart", answer, sizeof answer, 0);
    EXPECT_EQ(result != nullptr, c.settingWriteGoesOut);
    EXPECT_EQ(peer.Requests().size(), c.settingWriteGoesOut ? 2u : 1u);
    EXPECT_TRUE(sink.Failures().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StoppingRequests,
    ::testing::Values(StopCase{"Cancel", [](CameraApi& api) { api.CancelQueries(); }, true},
                      StopCase{"Closing", [](CameraApi& api) { api.StopForClosing(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, QueriesGoOutAgainAfterACancelIsLifted) {
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "network.gateway(ipv4)=10.0.0.1&200 OK"}}});
    PutCamera(table, 0, "TR-Y81");
    CameraApi& api = Api({.httpPort = peer.Port()});
    api.CancelQueries();
    EXPECT_FALSE(api.QueryGateway(0));
    api.ResumeQueries();
    EXPECT_TRUE(api.QueryGateway(0));
    EXPECT_STREQ(table.m_cameraTable[0].szGateway, "10.0.0.1");
    EXPECT_EQ(peer.Requests().size(), 1u);
}

// Closing keeps a setting write back whenever it begins before the request goes out: before
// the request is built (a password set afterwards changes nothing), or during the pause before
// sending. Nothing reaches the camera and nothing is reported.
struct ClosingCase {
    const char* name;
    bool closeBeforeTheRequest;  // else during the first pause
};

void PrintTo(const ClosingCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineClosing : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(EngineClosing, AWriteNeverGoesOutOnceClosingHasBegun) {
    const ClosingCase& c = GetParam();
    ScriptedPeer peer(Reply{{{std::string(kHeader) + "&200 OK\r\n"}}});
    CameraTable table;
    PutCamera(table, 0, "TR-Y81");
    RecordingSink sink;
    FakeClock clock{FakeClock::Time::Still};
    CameraApi api(table, sink, clock, CameraApiOptions{.httpPort = peer.Port()});
    int pauses = 0;
    clock.onSleep = [&](long long) {
        ++pauses;
        if (!c.closeBeforeTheRequest) api.StopForClosing();
    };
    if (c.closeBeforeTheRequest) api.StopForClosing();
    api.SetPassword("secret");
    char value[16] = {};
    EXPECT_EQ(
        api.SendCameraRequest(0, "network.interface.dhcp.status=off", value, sizeof value, 350),
        nullptr);
    // A connection may have been taken, but not a byte of the request went over it.
    for (const std::string& request : peer.Requests()) EXPECT_EQ(request, "");
    EXPECT_EQ(pauses, c.closeBeforeTheRequest ? 0 : 2);
    EXPECT_TRUE(sink.Failures().empty());
}

INSTANTIATE_TEST_SUITE_P(Moments, EngineClosing,
                         ::testing::Values(ClosingCase{"BeforeTheRequest", true},
                                           ClosingCase{"DuringThePauseBeforeSending", false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    RecordingSink sink(c.lang);
    FakeClock clock{FakeClock::Time::Still};
    CameraApi api(table, sink, clock, CameraApiOptions{.httpPort = port.Port()});
    api.SetPassword("secret");
    char value[16] = "untouched";
    char* result = api.SendCameraRequest(1, c.parameter, value, sizeof value, 0);
    EXPECT_EQ(result != nullptr, c.succeeds);
    EXPECT_STREQ(value, "untouched");
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::ConnectFailed);
    EXPECT_EQ(failures[0].row, 1);
    EXPECT_EQ(failures[0].model, c.model);
    EXPECT_EQ(failures[0].ip, "127.0.0.1");
    EXPECT_EQ(failures[0].socketError, 10061);
    EXPECT_EQ(sink.FailureTexts(), std::vector<std::string>{c.boxText});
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

}  // namespace
