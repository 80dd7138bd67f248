#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "camera_api/CameraApi.h"
#include "core/NetworkSetting.h"
#include "core/Search.h"
#include "lan/NicTable.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "support/Fakes.h"
#include "support/KeyedCamera.h"
#include "support/RecordingSink.h"
#include "support/ScriptedPeer.h"
#include "support/SearchRunPass.h"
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
        nics.RefreshNicTable();  // slot 0: interface 1, 127.0.0.1
        row->dwIfIndex = 1;      // the camera answered on that interface
        FakeCaptureDriver driver;
        SearchRun run(table, nics, sink, driver, *api, clock, SystemDatagramSockets());
        SearchRunPass::Complete(run, true);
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
    // Why the version is missing, as the sink hears it: the net revision's question alone.
    std::vector<FailureCode> told = {};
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
    std::vector<FailureCode> told;
    for (const CoreFailure& failure : sink.Failures()) told.push_back(failure.code);
    EXPECT_EQ(told, c.told);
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
                                   "4.40",
                                   // The camera closed the net revision's connection at once.
                                   {FailureCode::ConnectionLost}}),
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

// A search's final pass over a legacy camera that never reports a version: its empty version is
// no failure of the search (the status counts the camera) and nothing names it.
TEST_F(QueriesTest, AModelThatNeverReportsAVersionIsNoFailureOfTheSearch) {
    ScriptedPeer peer(Reply{{{"HTTP/1.1 200 OK\r\n\r\nVersion:1.234567"}}});
    row = &PutCamera(table, 0, "TR-S388");
    api =
        std::make_unique<CameraApi>(table, sink, clock, CameraApiOptions{.httpPort = peer.Port()});
    api->SetPassword("secret");
    RunCompletion();
    EXPECT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(sink.StatusLine(), "Detected 1 product.");
    EXPECT_TRUE(sink.Failures().empty());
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

// A gateway answer is shown only when it is a dotted quad, and gives the row its gateway number
// then; anything else is not read, and the row has no gateway.
struct GatewayCase {
    const char* name;
    const char* value;
    bool read;
    const char* stored;
    std::uint32_t number;
};

void PrintTo(const GatewayCase& c, std::ostream* os) {
    *os << c.name;
}

class GatewayAnswers : public QueriesTest, public ::testing::WithParamInterface<GatewayCase> {};

TEST_P(GatewayAnswers, AreShownOnlyAsADottedQuad) {
    const GatewayCase& c = GetParam();
    Start("TR-Y81", {{"network.gateway(ipv4)", c.value}});
    // What an earlier answer left is not kept.
    row->dwGateway = 0x0A4D00FEu;
    EXPECT_EQ(api->QueryGateway(0), c.read);
    EXPECT_STREQ(row->szGateway, c.stored);
    EXPECT_EQ(row->dwGateway, c.number);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayAnswers,
    ::testing::Values(GatewayCase{"DottedQuad", "10.77.0.1", true, "10.77.0.1", 0x0A4D0001u},
                      GatewayCase{"WithLineEnd", "10.77.0.1\r\n", true, "10.77.0.1", 0x0A4D0001u},
                      GatewayCase{"NoGateway", "0.0.0.0", true, "0.0.0.0", 0u},
                      GatewayCase{"Longest", "255.255.255.255", true, "255.255.255.255",
                                  0xFFFFFFFFu},
                      GatewayCase{"Word", "none", false, "", 0u},
                      GatewayCase{"ThreeFields", "10.77.0", false, "", 0u},
                      GatewayCase{"FieldTooLarge", "10.77.0.256", false, "", 0u},
                      GatewayCase{"LeadingZero", "10.77.0.01", false, "", 0u},
                      GatewayCase{"TextBehind", "10.77.0.1x", false, "", 0u},
                      GatewayCase{"LeadingBlank", " 10.77.0.1", false, "", 0u},
                      GatewayCase{"Formula", "=1+1", false, "", 0u},
                      GatewayCase{"Ipv6", "fe80::1", false, "", 0u}),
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

// The codes the sink was told since the last look, in order.
std::vector<FailureCode> CodesSince(RecordingSink& sink, std::size_t& seen) {
    std::vector<FailureCode> codes;
    const auto failures = sink.Failures();
    for (std::size_t i = seen; i < failures.size(); ++i) codes.push_back(failures[i].code);
    seen = failures.size();
    return codes;
}

// A camera that trickles its answer runs out the exchange's deadline on its first key, and one
// that takes the connection and then says nothing runs out its first receive wait: either is
// asked nothing more in the pass, one request instead of one wait for each of its keys, and is
// named once for the pass as a camera that did not answer. A camera that closes at once without
// a word is asked its other keys as before, and is named once as one that ended the connection.
TEST_F(QueriesTest, ACameraOutOfTimeOrSilentIsAskedNothingMoreInThePass) {
    std::size_t seen = 0;
    const auto trickle = [](const std::string&) {
        Reply reply;
        for (int i = 0; i < 40; ++i) reply.pieces.push_back({"x", 50});
        return reply;
    };
    EXPECT_EQ(RequestsOfOnePass(trickle, {.exchangeDeadlineMs = 300}), 1u);
    EXPECT_EQ(CodesSince(sink, seen), std::vector<FailureCode>{FailureCode::NoAnswer});
    EXPECT_EQ(sink.Failures().back().socketError, 10060);
    EXPECT_EQ(sink.Failures().back().model, "TR-T303H");
    EXPECT_STREQ(row->szVersion, "");
    EXPECT_STREQ(row->szRevLens, "");

    const auto silent = [](const std::string&) {
        Reply reply;
        reply.silent = true;
        return reply;
    };
    EXPECT_EQ(RequestsOfOnePass(silent, {.receiveTimeoutMs = 200}), 1u);
    EXPECT_EQ(CodesSince(sink, seen), std::vector<FailureCode>{FailureCode::NoAnswer});

    const auto closeAtOnce = [](const std::string&) { return Reply{}; };
    EXPECT_GT(RequestsOfOnePass(closeAtOnce, {.receiveTimeoutMs = 200}), 1u);
    EXPECT_EQ(CodesSince(sink, seen), std::vector<FailureCode>{FailureCode::ConnectionLost});
}

// What a camera did with its version question, and how the sink hears of it: the code and the
// line the end-of-search box and the tool show for the camera, in both languages. Only a 401 is
// the password's.
struct DiagnosisCase {
    const char* name;
    const char* model;
    Reply reply;
    bool refuseConnections;  // no server at all: the port refuses the connection
    std::vector<FailureCode> told;
    const char* english;  // the camera's line, after "No. 001  <model>  127.0.0.1  "
    const char* japanese;
};

void PrintTo(const DiagnosisCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* kOkHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

Reply Answer(const std::string& bytes) {
    return Reply{{{bytes}}};
}

std::string Oversized() {
    // The key and its value come after everything that is read of an answer.
    std::string bytes = kOkHeader;
    bytes.resize(2500, 'x');
    return bytes + "system.software.revision=1.23&200 OK\r\n";
}

class Diagnosis : public QueriesTest, public ::testing::WithParamInterface<DiagnosisCase> {};

TEST_P(Diagnosis, EachCameraIsToldWithTheReasonItsQuestionMet) {
    const DiagnosisCase& c = GetParam();
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<RefusingPort> refusing;
    std::uint16_t port = 0;
    if (c.refuseConnections) {
        refusing = std::make_unique<RefusingPort>();
        port = refusing->Port();
    } else {
        peer = std::make_unique<ScriptedPeer>(c.reply);
        port = peer->Port();
    }
    row = &PutCamera(table, 0, c.model);
    CameraApi engine(table, sink, clock,
                     CameraApiOptions{.httpPort = port, .receiveTimeoutMs = 300});
    engine.SetPassword("secret");
    EXPECT_FALSE(engine.QueryVersion(0));
    EXPECT_STREQ(row->szVersion, "");
    // Asked again in the same pass, the camera is not named twice.
    engine.QueryGateway(0);

    const auto failures = sink.Failures();
    std::vector<FailureCode> told;
    told.reserve(failures.size());
    for (const CoreFailure& failure : failures) told.push_back(failure.code);
    EXPECT_EQ(told, c.told);
    if (failures.empty()) return;
    EXPECT_EQ(failures[0].row, 0);
    EXPECT_EQ(failures[0].model, c.model);
    EXPECT_EQ(failures[0].ip, "127.0.0.1");
    const std::string lead = std::string("No. 001  ") + c.model + "  127.0.0.1  ";
    EXPECT_EQ(SearchFailureLines(failures, LANG_ENGLISH),
              std::vector<std::string>{lead + c.english});
    EXPECT_EQ(SearchFailureLines(failures, LANG_JAPANESE),
              std::vector<std::string>{lead + c.japanese});
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, Diagnosis,
    ::testing::Values(
        DiagnosisCase{"Silent",
                      "TR-Y81",
                      Reply{{}, true},
                      false,
                      {FailureCode::NoAnswer},
                      "The camera did not answer. (WSAETIMEDOUT)",
                      "カメラから応答がありませんでした。 (WSAETIMEDOUT)"},
        DiagnosisCase{"Reset",
                      "TR-Y81",
                      Reply{{}, false, true},
                      false,
                      {FailureCode::ConnectionLost},
                      "The camera ended the connection before its answer was complete.",
                      "カメラが応答の途中で接続を切断しました。"},
        DiagnosisCase{"ClosedAtOnce",
                      "TR-Y81",
                      Reply{},
                      false,
                      {FailureCode::ConnectionLost},
                      "The camera ended the connection before its answer was complete.",
                      "カメラが応答の途中で接続を切断しました。"},
        DiagnosisCase{"ResetAfterTheHeader",
                      "TR-Y81",
                      Reply{{{"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n"}}, false, true},
                      false,
                      {FailureCode::ConnectionLost},
                      "The camera ended the connection before its answer was complete.",
                      "カメラが応答の途中で接続を切断しました。"},
        DiagnosisCase{"Garbage",
                      "TR-Y81",
                      Answer("\x16\x03\x01\x02\x05 no http here\r\n"),
                      false,
                      {FailureCode::AnswerNotUnderstood},
                      "The camera's answer could not be understood.",
                      "カメラの応答を解釈できませんでした。"},
        DiagnosisCase{"Oversized",
                      "TR-Y81",
                      Answer(Oversized()),
                      false,
                      {FailureCode::AnswerNotUnderstood},
                      "The camera's answer could not be understood.",
                      "カメラの応答を解釈できませんでした。"},
        DiagnosisCase{"Unauthorized",
                      "TR-Y81",
                      Answer("HTTP/1.1 401 Unauthorized\r\n\r\n"),
                      false,
                      {FailureCode::DetailsNotRead},
                      "The details could not be read. Please confirm admin password.",
                      "詳細を取得できませんでした。admin passwordを確認してください。"},
        DiagnosisCase{"ServerError",
                      "TR-Y81",
                      Answer("HTTP/1.1 500 Internal Server Error\r\n\r\n"),
                      false,
                      {FailureCode::QuestionRefused},
                      "The camera refused the question.",
                      "カメラが問い合わせを拒否しました。"},
        DiagnosisCase{"Refused",
                      "TR-Y81",
                      Reply{},
                      true,
                      {FailureCode::ConnectFailed},
                      "Connect Error (WSAECONNREFUSED)",
                      "接続できませんでした。 (WSAECONNREFUSED)"},
        // A legacy page camera that takes none of its version's characters answered all the
        // same: nothing to tell.
        DiagnosisCase{"LegacyWithoutAVersion",
                      "TR-S388",
                      Answer(std::string(kOkHeader) + "Version:1.234567"),
                      false,
                      {},
                      "",
                      ""},
        // The same model silent is named like any camera.
        DiagnosisCase{"LegacySilent",
                      "TR-S388",
                      Reply{{}, true},
                      false,
                      {FailureCode::NoAnswer},
                      "The camera did not answer. (WSAETIMEDOUT)",
                      "カメラから応答がありませんでした。 (WSAETIMEDOUT)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera that defeats the exchange's bounds: it waits most of a receive wait, sends its
// status line and one header, waits as long again, then sends the rest. Each question is
// answered within every bound of its own exchange; the camera's bound ends its questions as a
// whole: the one in flight is cut and the rest are not sent, and the camera is named as given
// up.
TEST_F(QueriesTest, ATricklingCameraIsGivenUpAtItsBound) {
    std::atomic<int> asked{0};
    ScriptedPeer peer([&](const std::string& request) {
        ++asked;
        const std::string key = KeyedCamera::KeyOf(request);
        return Reply{{{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", 490},
                      {"\r\n" + key + "=" + (key == "system.software.revision" ? "1.23" : "on") +
                           "&200 OK\r\n",
                       485}}};
    });
    row = &PutCamera(table, 0, "TR-Y81");
    CameraApi engine(table, sink, clock,
                     CameraApiOptions{.httpPort = peer.Port(),
                                      .receiveTimeoutMs = 600,
                                      .exchangeDeadlineMs = 1200,
                                      .cameraDeadlineMs = 1500});
    engine.SetPassword("secret");
    const auto start = std::chrono::steady_clock::now();
    // The first question fits within the bound; the second is cut at it.
    EXPECT_TRUE(engine.QueryVersion(0));
    EXPECT_STREQ(row->szVersion, "1.23");
    EXPECT_FALSE(engine.QueryGateway(0));
    EXPECT_FALSE(engine.QueryDhcpStatus(0));
    // Three whole questions would take almost three seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_STREQ(row->szGateway, "");
    EXPECT_STREQ(row->szDhcp, "");
    EXPECT_EQ(peer.Requests().size(), 2u);
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::CameraGivenUp);
    EXPECT_EQ(failures[0].seconds, 2);
    EXPECT_EQ(SearchFailureLines(failures, LANG_ENGLISH),
              std::vector<std::string>{"No. 001  TR-Y81  127.0.0.1  The camera was given up: its "
                                       "answers took longer than 2 s in all."});

    // The next pass begins the camera's bound afresh.
    EXPECT_TRUE(engine.QueryVersion(0));
    EXPECT_EQ(peer.Requests().size(), 3u);
}

// A setting's writes are not held to the camera's bound: a camera that answers each write slowly,
// longer than the bound in all, gets all five, so it is never left half set.
TEST_F(QueriesTest, ASettingsWritesAllGoWhateverTheCamerasBound) {
    ScriptedPeer peer([](const std::string&) {
        return Reply{{{"HTTP/1.1 200 OK\r\n\r\nok&200 OK\r\n", 400}}};
    });
    row = &PutCamera(table, 0, "TR-Y81");
    CameraApi engine(table, sink, clock,
                     CameraApiOptions{.httpPort = peer.Port(), .cameraDeadlineMs = 1000});
    engine.SetPassword("secret");
    const auto write = CameraWriter(engine, 0);
    EXPECT_EQ(write("network.interface.dhcp.status=off"), WriteAnswer::Confirmed);
    EXPECT_EQ(write("network.interface.ip=10.0.0.9"), WriteAnswer::Confirmed);
    EXPECT_EQ(write("network.interface.subnetmask=255.255.255.0"), WriteAnswer::Confirmed);
    EXPECT_EQ(write("network.gateway(ipv4)=10.0.0.1"), WriteAnswer::Confirmed);
    EXPECT_EQ(write("network.interface.status=restart"), WriteAnswer::Confirmed);
    EXPECT_EQ(peer.Requests().size(), 5u);
    EXPECT_TRUE(sink.Failures().empty());
}

}  // namespace
