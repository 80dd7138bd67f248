#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "camera_api/CameraApi.h"
#include "discovery/NicTable.h"
#include "discovery/Search.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "support/Fakes.h"
#include "support/KeyedCamera.h"
#include "support/RecordingSink.h"
#include "support/ScriptedPeer.h"
#include "support/TestRows.h"

namespace {

using Reply = ScriptedPeer::Reply;

class QueriesTest : public ::testing::Test {
  protected:
    void Start(const std::string& model, std::map<std::string, std::string> values) {
        camera = std::make_unique<KeyedCamera>(std::move(values));
        row = &PutCamera(table, 0, model);
        api = std::make_unique<CameraApi>(
            table, sink, clock,
            CameraApiOptions{.httpPort = camera->Port(), .receiveTimeoutMs = 2000});
        api->SetPassword("secret");
    }

    // The search's completion pass with this engine, the camera found on interface 1.
    void RunCompletion() {
        FakeNetTables tables{std::vector<IpAddrRow>{{FakeNetTables::Address(127, 0, 0, 1), 1}}};
        NicTable nics(tables);
        nics.m_nicTable[0].dwIfIndex = 1;
        nics.m_nicTable[0].strIp = "127.0.0.1";
        row->dwIfIndex = 1;  // the camera answered on that interface
        FakeCaptureDriver driver;
        SearchRun run(table, nics, sink, driver, *api, clock, SystemDatagramSockets());
        run.CompleteSearch(true);
    }

    // The requests one pass of the details sends a TR-T303H (four revisions, then the mode,
    // the gateway and the DHCP state) that answers as `respond` says; nothing is read.
    std::size_t RequestsOfOnePass(ScriptedPeer::Responder respond, CameraApiOptions options) {
        ScriptedPeer peer(std::move(respond));
        row = &PutCamera(table, 0, "TR-T303H");
        options.httpPort = peer.Port();
        CameraApi pass(table, sink, clock, options);
        pass.SetPassword("secret");
        EXPECT_FALSE(pass.QueryVersion(0));
        EXPECT_FALSE(pass.QueryGateway(0));
        EXPECT_FALSE(pass.QueryDhcpStatus(0));
        return peer.Requests().size();
    }

    CameraTable table;
    RecordingSink sink;
    FakeClock clock{FakeClock::Time::Still};
    std::unique_ptr<KeyedCamera> camera;
    std::unique_ptr<CameraApi> api;
    CAMERA_INFO* row = nullptr;
};

const std::vector<std::string> kRevisionKeys = {
    "system.software.revision(net)", "system.software.revision(sys)",
    "system.software.revision(cam)", "system.software.revision(lens)"};

// What a multi-revision camera answers to the four revision keys, and what the row holds
// afterwards: the first revision decides the result, every answer is stored in its own field.
struct RevisionCase {
    const char* name;
    const char* model;
    std::map<std::string, std::string> answers;
    bool succeeds;
    const char* net;
    const char* sys;
    const char* cam;
    const char* lens;
};

void PrintTo(const RevisionCase& c, std::ostream* os) {
    *os << c.name;
}

class MultiRevision : public QueriesTest, public ::testing::WithParamInterface<RevisionCase> {};

TEST_P(MultiRevision, AsksTheFourKeysInOrderAndStoresEachAnswer) {
    const RevisionCase& c = GetParam();
    Start(c.model, c.answers);
    EXPECT_EQ(api->QueryVersion(0), c.succeeds);
    EXPECT_STREQ(row->szVersion, c.net);
    EXPECT_STREQ(row->szRevSys, c.sys);
    EXPECT_STREQ(row->szRevCam, c.cam);
    EXPECT_STREQ(row->szRevLens, c.lens);
    EXPECT_EQ(camera->Asked(), kRevisionKeys);
    EXPECT_TRUE(sink.Failures().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MultiRevision,
    ::testing::Values(RevisionCase{"AllFour",
                                   "TR-T303",
                                   {{"system.software.revision(net)", "1.10"},
                                    {"system.software.revision(sys)", "2.20"},
                                    {"system.software.revision(cam)", "3.30"},
                                    {"system.software.revision(lens)", "4.40"}},
                                   true,
                                   "1.10",
                                   "2.20",
                                   "3.30",
                                   "4.40"},
                      RevisionCase{"OnlyTheFirst",
                                   "TR-T308",
                                   {{"system.software.revision(net)", "1.10"}},
                                   true,
                                   "1.10",
                                   "",
                                   "",
                                   ""},
                      RevisionCase{"FirstFailsOthersStored",
                                   "TR-T30",
                                   {{"system.software.revision(sys)", "2.20"},
                                    {"system.software.revision(cam)", "3.30"},
                                    {"system.software.revision(lens)", "4.40"}},
                                   false,
                                   "",
                                   "2.20",
                                   "3.30",
                                   "4.40"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
    const char* name;
    const char* model;
    const char* mode;
    const char* modelAfter;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeCheck : public QueriesTest, public ::testing::WithParamInterface<ModeCase> {};

// The engine changes the row's model; the list shows it from the search's report of the row.
TEST_P(ModeCheck, AsksTheModeAfterTheRevisions) {
    const ModeCase& c = GetParam();
    Start(c.model, {{"system.software.revision(net)", "1.10"}, {"system.mode", c.mode}});
    EXPECT_TRUE(api->QueryVersion(0));
    std::vector<std::string> expected = kRevisionKeys;
    expected.push_back("system.mode");
    EXPECT_EQ(camera->Asked(), expected);
    EXPECT_STREQ(row->szModel, c.modelAfter);
    EXPECT_EQ(sink.RowUpdates(), 0);
}

TEST_P(ModeCheck, TheListShowsTheModelAfterTheSearch) {
    const ModeCase& c = GetParam();
    Start(c.model, {{"system.software.revision(net)", "1.10"}, {"system.mode", c.mode}});
    RunCompletion();
    EXPECT_STREQ(row->szModel, c.modelAfter);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][1], c.modelAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeCheck,
    ::testing::Values(ModeCase{"HBecomesZqs", "TR-T303H", "TR-T303ZQS", "TR-T303ZQS"},
                      ModeCase{"HiBecomesZqs", "TR-T303HI", "TR-T303ZQS", "TR-T303ZQS"},
                      ModeCase{"OtherModeKeepsName", "TR-T303HI", "TR-T303HI", "TR-T303HI"},
                      // Whole-text comparison: a line end after the name is another text.
                      ModeCase{"ModeWithLineEndKeepsName", "TR-T303H", "TR-T303ZQS\r\n",
                               "TR-T303H"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, PlainModelAsksTheSingleRevision) {
    Start("TR-B98", {{"system.software.revision", "5.01"}});
    EXPECT_TRUE(api->QueryVersion(0));
    EXPECT_STREQ(row->szVersion, "5.01");
    EXPECT_EQ(camera->Asked(), std::vector<std::string>{"system.software.revision"});
}

TEST_F(QueriesTest, S388NeverYieldsAVersion) {
    // The page answer holds a version, but this model takes none of its characters.
    ScriptedPeer peer(Reply{{{"HTTP/1.1 200 OK\r\n\r\nVersion:1.234567"}}});
    row = &PutCamera(table, 0, "TR-S388");
    CameraApi plain(table, sink, clock, CameraApiOptions{.httpPort = peer.Port()});
    EXPECT_FALSE(plain.QueryVersion(0));
    EXPECT_STREQ(row->szVersion, "");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /GetVersion.cgi HTTP/1.1\r\n", 0), 0u);
}

struct DhcpCase {
    const char* name;
    const char* value;
    int lang;
    const char* shown;
    std::int32_t state;
    bool read = true;
};

void PrintTo(const DhcpCase& c, std::ostream* os) {
    *os << c.name;
}

class DhcpStatus : public QueriesTest, public ::testing::WithParamInterface<DhcpCase> {};

TEST_P(DhcpStatus, ShowsTheStateInTheLanguage) {
    const DhcpCase& c = GetParam();
    Start("TR-Y81", {{"network.interface.dhcp.status", c.value}});
    EXPECT_EQ(api->QueryDhcpStatus(0), c.read);
    // The engine keeps the state; the list makes the text in its language.
    EXPECT_EQ(DhcpText(*row, c.lang), c.shown);
    EXPECT_EQ(row->nDhcpState, c.state);
}

INSTANTIATE_TEST_SUITE_P(
    States, DhcpStatus,
    ::testing::Values(
        DhcpCase{"OnEnglish", "on", LANG_ENGLISH, "DHCP Enable", CAMERA_INFO::kDhcpOn},
        DhcpCase{"OnJapanese", "on", LANG_JAPANESE, "DHCP", CAMERA_INFO::kDhcpOn},
        DhcpCase{"OffEnglish", "off", LANG_ENGLISH, "DHCP Disable", CAMERA_INFO::kDhcpOff},
        DhcpCase{"OffJapanese", "off", LANG_JAPANESE, "固定IP", CAMERA_INFO::kDhcpOff},
        // A line end after the word is no part of it.
        DhcpCase{"OnWithLineEnd", "on\r\n", LANG_ENGLISH, "DHCP Enable", CAMERA_INFO::kDhcpOn},
        DhcpCase{"OffWithBlank", "off ", LANG_ENGLISH, "DHCP Disable", CAMERA_INFO::kDhcpOff},
        // Anything but "on" or "off" is not read: nothing shown, the state unknown.
        DhcpCase{"OtherValueNotRead", "auto", LANG_ENGLISH, "", CAMERA_INFO::kDhcpUnknown, false},
        DhcpCase{"WordBeginningWithOnNotRead", "onward", LANG_ENGLISH, "",
                 CAMERA_INFO::kDhcpUnknown, false},
        DhcpCase{"WordBeginningWithOffNotRead", "offline", LANG_ENGLISH, "",
                 CAMERA_INFO::kDhcpUnknown, false},
        DhcpCase{"CapitalsNotRead", "ON", LANG_ENGLISH, "", CAMERA_INFO::kDhcpUnknown, false},
        DhcpCase{"LeadingBlankNotRead", " on", LANG_ENGLISH, "", CAMERA_INFO::kDhcpUnknown, false},
        DhcpCase{"FormulaNotRead", "=cmd|' /C calc'!A0", LANG_ENGLISH, "",
                 CAMERA_INFO::kDhcpUnknown, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, GatewayStoredAsSent) {
    Start("TR-Y81", {{"network.gateway(ipv4)", "192.168.0.1"}});
    EXPECT_TRUE(api->QueryGateway(0));
    EXPECT_STREQ(row->szGateway, "192.168.0.1");
}

// A gateway answer is shown only when it is a dotted quad; anything else is not read.
struct GatewayCase {
    const char* name;
    const char* value;
    bool read;
    const char* stored;
};

void PrintTo(const GatewayCase& c, std::ostream* os) {
    *os << c.name;
}

class GatewayAnswers : public QueriesTest, public ::testing::WithParamInterface<GatewayCase> {};

TEST_P(GatewayAnswers, AreShownOnlyAsADottedQuad) {
    const GatewayCase& c = GetParam();
    Start("TR-Y81", {{"network.gateway(ipv4)", c.value}});
    EXPECT_EQ(api->QueryGateway(0), c.read);
    EXPECT_STREQ(row->szGateway, c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayAnswers,
    ::testing::Values(GatewayCase{"DottedQuad", "10.77.0.1", true, "10.77.0.1"},
                      GatewayCase{"WithLineEnd", "10.77.0.1\r\n", true, "10.77.0.1"},
                      GatewayCase{"NoGateway", "0.0.0.0", true, "0.0.0.0"},
                      GatewayCase{"Longest", "255.255.255.255", true, "255.255.255.255"},
                      GatewayCase{"Word", "none", false, ""},
                      GatewayCase{"ThreeFields", "10.77.0", false, ""},
                      GatewayCase{"FieldTooLarge", "10.77.0.256", false, ""},
                      GatewayCase{"LeadingZero", "10.77.0.01", false, ""},
                      GatewayCase{"TextBehind", "10.77.0.1x", false, ""},
                      GatewayCase{"LeadingBlank", " 10.77.0.1", false, ""},
                      GatewayCase{"Formula", "=1+1", false, ""},
                      GatewayCase{"Ipv6", "fe80::1", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The search's completion pass with this engine against a camera: which keys the camera was
// asked, in order, and what the camera's line of the list shows afterwards.
struct CompletionCase {
    const char* name;
    std::map<std::string, std::string> answers;
    std::vector<std::string> asked;
    std::vector<std::string> detailCells;  // gateway, IP setting, version
};

void PrintTo(const CompletionCase& c, std::ostream* os) {
    *os << c.name;
}

class CompletionPass : public QueriesTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionPass, AsksTheDhcpStateOnlyAfterAGateway) {
    const CompletionCase& c = GetParam();
    Start("TR-Y81", c.answers);
    RunCompletion();
    EXPECT_EQ(camera->Asked(), c.asked);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(std::vector<std::string>(items[0].begin() + 5, items[0].end()), c.detailCells);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CompletionPass,
    ::testing::Values(CompletionCase{"AllThree",
                                     {{"system.software.revision", "1.00"},
                                      {"network.gateway(ipv4)", "127.0.0.254"},
                                      {"network.interface.dhcp.status", "off"}},
                                     {"system.software.revision", "network.gateway(ipv4)",
                                      "network.interface.dhcp.status"},
                                     {"127.0.0.254", "DHCP Disable", "1.00"}},
                      CompletionCase{"NoGatewayNoDhcpQuestion",
                                     {{"system.software.revision", "1.00"},
                                      {"network.interface.dhcp.status", "on"}},
                                     {"system.software.revision", "network.gateway(ipv4)"},
                                     {"", "", "1.00"}},
                      CompletionCase{"NoVersionNoFurtherQuestion",
                                     {{"network.gateway(ipv4)", "127.0.0.254"},
                                      {"network.interface.dhcp.status", "on"}},
                                     {"system.software.revision"},
                                     {"", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A camera that cannot be connected to is asked nothing more in the pass: one box, not one
// per key; the gateway and DHCP questions find it given up too. The next pass asks it again.
TEST_F(QueriesTest, UnreachableMultiRevisionIsAskedOnceAPass) {
    RefusingPort port;
    row = &PutCamera(table, 0, "TR-T303H");
    CameraApi plain(table, sink, clock, CameraApiOptions{.httpPort = port.Port()});
    for (int pass = 1; pass <= 2; ++pass) {
        EXPECT_FALSE(plain.QueryVersion(0));
        EXPECT_FALSE(plain.QueryGateway(0));
        EXPECT_FALSE(plain.QueryDhcpStatus(0));
        const auto failures = sink.Failures();
        ASSERT_EQ(failures.size(), static_cast<std::size_t>(pass));
        EXPECT_EQ(failures.back().code, FailureCode::ConnectFailed);
        EXPECT_EQ(failures.back().model, "TR-T303H");
    }
    EXPECT_STREQ(row->szModel, "TR-T303H");
    EXPECT_STREQ(row->szRevSys, "");
}

// A camera that trickles its answer runs out the exchange's deadline on its first key, and one
// that takes the connection and then says nothing runs out its first receive wait: either is
// asked nothing more in the pass, one request instead of one wait for each of its keys. A
// camera that closes at once without a word is asked its other keys as before.
TEST_F(QueriesTest, ACameraOutOfTimeOrSilentIsAskedNothingMoreInThePass) {
    const auto trickle = [](const std::string&) {
        Reply reply;
        for (int i = 0; i < 40; ++i) reply.pieces.push_back({"x", 50});
        return reply;
    };
    EXPECT_EQ(RequestsOfOnePass(trickle, {.exchangeDeadlineMs = 300}), 1u);
    EXPECT_TRUE(sink.Failures().empty()) << "the camera answered; it was only too slow";
    EXPECT_STREQ(row->szVersion, "");
    EXPECT_STREQ(row->szRevLens, "");

    const auto silent = [](const std::string&) {
        Reply reply;
        reply.silent = true;
        return reply;
    };
    EXPECT_EQ(RequestsOfOnePass(silent, {.receiveTimeoutMs = 200}), 1u);
    EXPECT_TRUE(sink.Failures().empty());

    const auto closeAtOnce = [](const std::string&) { return Reply{}; };
    EXPECT_GT(RequestsOfOnePass(closeAtOnce, {.receiveTimeoutMs = 200}), 1u);
}

}  // namespace
