#include <gtest/gtest.h>

#include <map>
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

using Reply = ScriptedPeer::Reply;

// A camera that answers each parameter key from a table; keys outside the table get a closed
// connection, which fails a read.
class KeyedCamera {
  public:
    explicit KeyedCamera(std::map<std::string, std::string> values)
        : m_peer([values](const std::string& request) {
              const std::string key = KeyOf(request);
              const auto it = values.find(key);
              if (it == values.end()) return Reply{};
              return Reply{{{"HTTP/1.1 200 OK\r\n\r\n" + key + "=" + it->second + "&200 OK\r\n"}}};
          }) {}

    std::uint16_t Port() const { return m_peer.Port(); }

    // The keys (or page paths) asked, in order.
    std::vector<std::string> Asked() {
        std::vector<std::string> keys;
        for (const auto& request : m_peer.Requests()) keys.push_back(KeyOf(request));
        return keys;
    }

    static std::string KeyOf(const std::string& request) {
        const std::string paramPrefix = "GET /api/param?";
        const std::size_t start =
            request.rfind(paramPrefix, 0) == 0 ? paramPrefix.size() : std::string("GET /").size();
        const std::size_t end = request.find(" HTTP/1.1");
        return end == std::string::npos ? std::string() : request.substr(start, end - start);
    }

  private:
    ScriptedPeer m_peer;
};

class QueriesTest : public ::testing::Test {
  protected:
    void Start(const std::string& model, std::map<std::string, std::string> values,
               int lang = LANG_ENGLISH) {
        camera = std::make_unique<KeyedCamera>(std::move(values));
        row = &PutCamera(table, 0, model);
        ui.ListInsertItem(0, "001");
        ui.SetText(IDC_PASSWORD, "secret");
        api = std::make_unique<CameraApi>(table, ui, lang, clock);
        api->m_nHttpPort = camera->Port();
        api->m_nReceiveTimeoutMs = 2000;
    }

    CameraTable table;
    FakeUi ui;
    RecordingClock clock;
    std::unique_ptr<KeyedCamera> camera;
    std::unique_ptr<CameraApi> api;
    CAMERA_INFO* row = nullptr;
};

const std::vector<std::string> kRevisionKeys = {
    "system.software.revision(net)", "system.software.revision(sys)",
    "system.software.revision(cam)", "system.software.revision(lens)"};

TEST_F(QueriesTest, MultiRevisionAsksFourKeysInOrder) {
    Start("TR-T303", {{"system.software.revision(net)", "1.10"},
                      {"system.software.revision(sys)", "2.20"},
                      {"system.software.revision(cam)", "3.30"},
                      {"system.software.revision(lens)", "4.40"}});
    EXPECT_TRUE(api->QueryVersion(0));
    EXPECT_STREQ(row->szVersion, "1.10");
    EXPECT_STREQ(row->szRevSys, "2.20");
    EXPECT_STREQ(row->szRevCam, "3.30");
    EXPECT_STREQ(row->szRevLens, "4.40");
    EXPECT_EQ(camera->Asked(), kRevisionKeys);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(QueriesTest, MultiRevisionOnlyFirstAnswers) {
    Start("TR-T308", {{"system.software.revision(net)", "1.10"}});
    EXPECT_TRUE(api->QueryVersion(0));
    EXPECT_STREQ(row->szVersion, "1.10");
    EXPECT_STREQ(row->szRevSys, "");
    EXPECT_STREQ(row->szRevCam, "");
    EXPECT_STREQ(row->szRevLens, "");
    EXPECT_EQ(camera->Asked(), kRevisionKeys);
}

TEST_F(QueriesTest, MultiRevisionFirstFailsOthersStored) {
    Start("TR-T30", {{"system.software.revision(sys)", "2.20"},
                     {"system.software.revision(cam)", "3.30"},
                     {"system.software.revision(lens)", "4.40"}});
    EXPECT_FALSE(api->QueryVersion(0));
    EXPECT_STREQ(row->szVersion, "");
    EXPECT_STREQ(row->szRevSys, "2.20");
    EXPECT_STREQ(row->szRevCam, "3.30");
    EXPECT_STREQ(row->szRevLens, "4.40");
}

struct ModeCase {
    const char* name;
    const char* model;
    const char* mode;
    const char* modelAfter;
    bool cellWritten;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeCheck : public QueriesTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeCheck, AsksTheModeAfterTheRevisions) {
    const ModeCase& c = GetParam();
    Start(c.model, {{"system.software.revision(net)", "1.10"}, {"system.mode", c.mode}});
    EXPECT_TRUE(api->QueryVersion(0));
    std::vector<std::string> expected = kRevisionKeys;
    expected.push_back("system.mode");
    EXPECT_EQ(camera->Asked(), expected);
    EXPECT_STREQ(row->szModel, c.modelAfter);
    EXPECT_EQ(ui.CellWrites(), c.cellWritten ? 1 : 0);
    EXPECT_EQ(ui.ListCellText(0, 1), c.cellWritten ? std::string(c.modelAfter) : std::string());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeCheck,
    ::testing::Values(ModeCase{"HBecomesZqs", "TR-T303H", "TR-T303ZQS", "TR-T303ZQS", true},
                      ModeCase{"HiBecomesZqs", "TR-T303HI", "TR-T303ZQS", "TR-T303ZQS", true},
                      ModeCase{"OtherModeKeepsName", "TR-T303HI", "TR-T303HI", "TR-T303HI", false},
                      // Whole-text comparison: a line end after the name is another text.
                      ModeCase{"ModeWithLineEndKeepsName", "TR-T303H", "TR-T303ZQS\r\n", "TR-T303H",
                               false}),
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
    CameraApi plain(table, ui, LANG_ENGLISH, clock);
    plain.m_nHttpPort = peer.Port();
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
};

void PrintTo(const DhcpCase& c, std::ostream* os) {
    *os << c.name;
}

class DhcpStatus : public QueriesTest, public ::testing::WithParamInterface<DhcpCase> {};

TEST_P(DhcpStatus, ShowsTheStateInTheLanguage) {
    const DhcpCase& c = GetParam();
    Start("TR-Y81", {{"network.interface.dhcp.status", c.value}}, c.lang);
    EXPECT_TRUE(api->QueryDhcpStatus(0));
    EXPECT_STREQ(row->szDhcp, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    States, DhcpStatus,
    ::testing::Values(DhcpCase{"OnEnglish", "on", LANG_ENGLISH, "DHCP Enable"},
                      DhcpCase{"OnJapanese", "on", LANG_JAPANESE, "DHCP"},
                      DhcpCase{"OffEnglish", "off", LANG_ENGLISH, "DHCP Disable"},
                      DhcpCase{"OffJapanese", "off", LANG_JAPANESE, "固定IP"},
                      // Only the leading bytes count.
                      DhcpCase{"OnWithLineEnd", "on\r\n", LANG_ENGLISH, "DHCP Enable"},
                      DhcpCase{"OtherValueKept", "auto", LANG_ENGLISH, "auto"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, GatewayStoredAsSent) {
    Start("TR-Y81", {{"network.gateway(ipv4)", "192.168.0.1"}});
    EXPECT_TRUE(api->QueryGateway(0));
    EXPECT_STREQ(row->szGateway, "192.168.0.1");
}

// The completion pass asks the DHCP state only after a gateway; a camera that gives no gateway
// is not asked.
TEST_F(QueriesTest, FailedGatewayStopsTheDhcpQuestion) {
    Start("TR-Y81",
          {{"system.software.revision", "1.00"}, {"network.interface.dhcp.status", "on"}});
    if (api->QueryVersion(0) && api->QueryGateway(0)) api->QueryDhcpStatus(0);
    EXPECT_STREQ(row->szVersion, "1.00");
    EXPECT_STREQ(row->szGateway, "");
    EXPECT_STREQ(row->szDhcp, "");
    EXPECT_EQ(camera->Asked(),
              (std::vector<std::string>{"system.software.revision", "network.gateway(ipv4)"}));
}

TEST_F(QueriesTest, UnreachableMultiRevisionShowsOneBoxPerRequest) {
    RefusingPort port;
    row = &PutCamera(table, 0, "TR-T303H");
    CameraApi plain(table, ui, LANG_ENGLISH, clock);
    plain.m_nHttpPort = port.Port();
    EXPECT_FALSE(plain.QueryVersion(0));
    EXPECT_EQ(ui.Boxes().size(), 5u);
    EXPECT_STREQ(row->szModel, "TR-T303H");
}

}  // namespace
