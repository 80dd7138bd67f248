#include "camera_api/NetworkSetting.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/NetTables.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "support/CameraRows.h"
#include "support/FakeArp.h"
#include "support/FakeUi.h"
#include "support/Fakes.h"
#include "support/ScriptedPeer.h"

namespace {

using Reply = ScriptedPeer::Reply;

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

struct AddressCase {
    const char* name;
    std::uint32_t address;
    std::uint32_t mask;
    std::uint32_t gateway;
    int refusal;  // TXT_ id, or -1 when the values are taken
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

const AddressCase kAddressCases[] = {
    {"IpZero", Ip(0, 0, 0, 0), Ip(255, 255, 255, 0), 0, TXT_BAD_IP},
    {"IpAllOnes", Ip(255, 255, 255, 255), Ip(255, 255, 255, 0), 0, TXT_BAD_IP},
    {"IpLoopback", Ip(127, 0, 0, 1), Ip(255, 0, 0, 0), 0, TXT_BAD_IP},
    {"IpMulticast", Ip(224, 0, 0, 1), Ip(255, 255, 255, 0), 0, TXT_BAD_IP},
    {"IpBelowFirstRange", Ip(1, 0, 0, 0), Ip(255, 0, 0, 0), 0, TXT_BAD_IP},
    {"IpFirstRangeStart", Ip(1, 0, 0, 1), Ip(255, 0, 0, 0), 0, -1},
    {"IpFirstRangeEnd", Ip(126, 255, 255, 254), Ip(255, 0, 0, 0), 0, -1},
    {"IpAfterFirstRange", Ip(126, 255, 255, 255), Ip(255, 0, 0, 0), 0, TXT_BAD_IP},
    {"IpSecondRangeStartMinusOne", Ip(128, 0, 0, 0), Ip(255, 255, 0, 0), 0, TXT_BAD_IP},
    {"IpSecondRangeEndPlusOne", Ip(191, 255, 255, 255), Ip(255, 255, 0, 0), 0, TXT_BAD_IP},
    {"IpThirdRangeStartMinusOne", Ip(192, 0, 0, 0), Ip(255, 255, 255, 0), 0, TXT_BAD_IP},
    {"IpThirdRangeEnd", Ip(223, 255, 255, 254), Ip(255, 255, 255, 0), 0, -1},
    // The address is tested before the mask.
    {"BadIpBeforeBadMask", Ip(127, 0, 0, 1), 0, 0, TXT_BAD_IP},
    {"MaskZero", Ip(192, 168, 0, 20), 0, 0, TXT_BAD_IP_MASK},
    {"MaskAllOnes", Ip(192, 168, 0, 20), Ip(255, 255, 255, 255), 0, TXT_BAD_IP_MASK},
    {"HostPartZero", Ip(192, 168, 0, 0), Ip(255, 255, 255, 0), 0, TXT_BAD_IP_MASK},
    {"HostPartAllOnes", Ip(192, 168, 0, 255), Ip(255, 255, 255, 0), 0, TXT_BAD_IP_MASK},
    {"GatewayOtherSubnet", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1),
     TXT_BAD_IP_GATEWAY},
    {"GatewayBroadcast", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 255),
     TXT_BAD_GATEWAY_MASK},
    {"GatewayNetwork", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 0),
     TXT_BAD_GATEWAY_MASK},
    {"GatewayEqualsIp", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 20),
     TXT_BAD_IP_GATEWAY},
    {"GatewayZeroTaken", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), 0, -1},
    {"GatewayInSubnetTaken", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 1), -1},
    // The mask's one bits need not be contiguous.
    {"SplitMaskTaken", Ip(192, 168, 0, 20), Ip(255, 0, 255, 0), 0, -1},
};

class AddressRules : public ::testing::TestWithParam<AddressCase> {};

// Each case goes through the check and through the whole command: a refusal is the one box the
// command shows, values that pass reach the confirmation (answered Cancel here).
TEST_P(AddressRules, RefusesWithTheFirstRuleThatHolds) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(CheckSettingAddresses(c.address, c.mask, c.gateway), c.refusal);

    ScriptedPeer peer(Reply{{{"HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"}}});
    CameraTable table;
    PutCamera(table, 0, "TR-Y81");
    FakeUi ui;
    ui.ListInsertItem(0, "001");
    ui.Select(0);
    ui.SetText(IDC_PASSWORD, "secret");
    ui.AnswerNextBox(IDCANCEL);
    RecordingClock clock;
    FakeClock watchClock;
    FakeArpNetwork arp{watchClock};
    CameraApi api(table, ui, LANG_ENGLISH, clock);
    api.m_nHttpPort = peer.Port();
    FakeNetTables tables{std::vector<IpAddrRow>{{FakeNetTables::Address(127, 0, 0, 1), 1}}};
    NicTable nics(tables);
    RunNetworkSetting(api, table, ui, nics, arp, watchClock, LANG_ENGLISH, c.address, c.mask,
                      c.gateway);

    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    if (c.refusal >= 0) {
        EXPECT_EQ(boxes[0].text, Text(c.refusal, LANG_ENGLISH));
        EXPECT_EQ(boxes[0].flags, MB_ICONEXCLAMATION);
    } else {
        EXPECT_EQ(boxes[0].flags, MB_OKCANCEL);
    }
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_TRUE(peer.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressRules, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddressText, MostSignificantByteFirst) {
    EXPECT_EQ(AddressText(Ip(192, 168, 0, 20)), "192.168.0.20");
    EXPECT_EQ(AddressText(0), "0.0.0.0");
    EXPECT_EQ(AddressText(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(AddressText(Ip(10, 0, 255, 1)), "10.0.255.1");
}

// A camera that answers every write with `reply`, up to `answered` writes; later ones find a
// closed connection.
class SettingTest : public ::testing::Test {
  protected:
    void Start(const std::string& model, ScriptedPeer::Responder responder,
               const std::string& password = "secret") {
        peer = std::make_unique<ScriptedPeer>(std::move(responder));
        row = &PutCamera(table, 0, model);
        CopyText(row->szGateway, "192.168.0.1");
        CopyText(row->szDhcp, "DHCP Enable");
        for (int i = 0; i < table.m_nCameraCount; ++i)
            ui.ListInsertItem(i, "00" + std::to_string(i + 1));
        ui.SetText(IDC_PASSWORD, password);
        api = std::make_unique<CameraApi>(table, ui, LANG_ENGLISH, clock);
        api->m_nHttpPort = peer->Port();
        api->m_nReceiveTimeoutMs = 2000;
        nics.m_nicTable[0].dwIfIndex = 1;
        nics.m_nicTable[0].strIp = "127.0.0.1";
        row->dwIfIndex = 1;  // the camera answered on that interface
    }

    // The camera turns up at its new address at once, so the setting ends verified and quiet.
    void Run(std::uint32_t address = Ip(192, 168, 0, 20), std::uint32_t mask = Ip(255, 0, 255, 0),
             std::uint32_t gateway = 0, int lang = LANG_ENGLISH) {
        arp.Hold(address, kCameraMac);
        RunNetworkSetting(*api, table, ui, nics, arp, watchClock, lang, address, mask, gateway);
    }

    static constexpr MacAddress kCameraMac = {0x00, 0x80, 0x45, 0x12, 0x34, 0x56};

    // The parameter of each request the camera received.
    std::vector<std::string> Writes() {
        std::vector<std::string> writes;
        for (const auto& request : peer->Requests()) {
            const std::string prefix = "GET /api/param?";
            const auto end = request.find(" HTTP/1.1\r\n");
            if (request.rfind(prefix, 0) != 0 || end == std::string::npos) {
                writes.push_back("<malformed>");
                continue;
            }
            writes.push_back(request.substr(prefix.size(), end - prefix.size()));
        }
        return writes;
    }

    static ScriptedPeer::Responder Always(const std::string& answer) {
        return [answer](const std::string&) { return Reply{{{answer}}}; };
    }

    CameraTable table;
    FakeUi ui;
    RecordingClock clock;
    FakeClock watchClock;
    FakeArpNetwork arp{watchClock};
    FakeNetTables tables{std::vector<IpAddrRow>{{FakeNetTables::Address(127, 0, 0, 1), 1}}};
    NicTable nics{tables};
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<CameraApi> api;
    CAMERA_INFO* row = nullptr;
};

const std::vector<std::string> kFiveWrites = {
    "network.interface.dhcp.status=off", "network.interface.ip=192.168.0.20",
    "network.interface.subnetmask=255.0.255.0", "network.gateway(ipv4)=0.0.0.0",
    "network.interface.status=restart"};

// The command's refusals before it asks for confirmation, in the order it checks them: the
// selection, the model, the password, the addresses. Each is one box with the warning icon;
// nothing is written to the camera or to the neighbour table.
struct RefusalCase {
    const char* name;
    const char* model;
    const char* password;
    int selected;  // the list item selected; item 1 has no camera row behind it
    std::uint32_t address;
    const char* text;  // the box text
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingRefusal : public SettingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SettingRefusal, ShowsOneBoxAndSendsNothing) {
    const RefusalCase& c = GetParam();
    Start(c.model, Always("&200 OK"), c.password);
    ui.ListInsertItem(1, "002");  // an item without a camera row behind it
    ui.Select(c.selected);
    Run(c.address, Ip(255, 255, 255, 0), 0);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_EQ(boxes[0].flags, MB_ICONEXCLAMATION);
    EXPECT_TRUE(tables.Created().empty());
    EXPECT_TRUE(Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SettingRefusal,
    ::testing::Values(RefusalCase{"NoSelection", "TR-Y81", "", -1, 0, "Please choose camera."},
                      RefusalCase{"SelectionBeyondTheShownRows", "TR-Y81", "secret", 1,
                                  Ip(192, 168, 0, 20), "Please choose camera."},
                      RefusalCase{"PageRequestModelEvenWithoutPassword", "TR-S94", "", 0, 0,
                                  "The tool does not support the setting of this product."},
                      RefusalCase{"EmptyPasswordBeforeTheAddresses", "TR-Y81", "", 0, 0,
                                  "Please input admin password."},
                      RefusalCase{"BadAddress", "TR-Y81", "secret", 0, Ip(127, 0, 0, 1),
                                  "IP Address is wrong."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingTest, CancelSendsNothingButKeepsTheArpEntry) {
    Start("TR-Y81", Always("&200 OK"));
    ui.Select(0);
    ui.AnswerNextBox(IDCANCEL);
    Run();
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Setup of the selected camera is changed.\r\r\tIP Address: 192.168.0.20\r\t"
              "Subnet Mask: 255.0.255.0\r\tDefault Gateway: 0.0.0.0\r\tIP Setting: DHCP Disable");
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_EQ(boxes[0].flags, MB_OKCANCEL);
    EXPECT_TRUE(Writes().empty());
    const auto entries = tables.Created();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].dwAddr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(entries[0].dwIndex, 1u);
    EXPECT_EQ(entries[0].dwPhysAddrLen, 6u);
    const std::uint8_t mac[6] = {0x00, 0x80, 0x45, 0x12, 0x34, 0x56};
    EXPECT_EQ(std::memcmp(entries[0].bPhysAddr, mac, 6), 0);
    EXPECT_STREQ(row->szIp, "127.0.0.1");
}

TEST_F(SettingTest, WrongPasswordStopsAtTheFirstWrite) {
    Start("TR-Y81", Always("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n"));
    ui.Select(0);
    Run();
    EXPECT_EQ(Writes(), std::vector<std::string>{kFiveWrites[0]});
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Failed in the Setting.\r Please confirm admin password.");
    EXPECT_EQ(boxes[1].flags, MB_ICONEXCLAMATION);
    EXPECT_STREQ(row->szIp, "127.0.0.1");
    EXPECT_EQ(row->nPrefixLen, 24);
    EXPECT_EQ(ui.CellWrites(), 0);
}

TEST_F(SettingTest, FailedThirdWriteEndsTheSequence) {
    auto count = std::make_shared<int>(0);
    Start("TR-Y81", [count](const std::string&) {
        return ++*count <= 2 ? Reply{{{"HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"}}} : Reply{};
    });
    ui.Select(0);
    Run();
    EXPECT_EQ(Writes(), (std::vector<std::string>{kFiveWrites[0], kFiveWrites[1], kFiveWrites[2]}));
    // The camera closed without a byte: the write fails without a box of its own.
    EXPECT_EQ(ui.Boxes().size(), 1u);
    EXPECT_STREQ(row->szIp, "127.0.0.1");
    EXPECT_STREQ(row->szGateway, "192.168.0.1");
}

class SettingSuccess : public SettingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SettingSuccess, FiveConfirmedWritesUpdateRowAndList) {
    Start(GetParam(), Always("HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"));
    ui.Select(0);
    Run();
    const auto requests = peer->Requests();
    EXPECT_EQ(Writes(), kFiveWrites);
    for (const auto& request : requests) {
        EXPECT_NE(request.find("Authorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
    }
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(10, 350));
    EXPECT_EQ(ui.Boxes().size(), 1u);  // the confirmation alone
    EXPECT_STREQ(row->szIp, "192.168.0.20");
    EXPECT_EQ(row->nPrefixLen, 16);
    EXPECT_STREQ(row->szGateway, "0.0.0.0");
    EXPECT_STREQ(row->szDhcp, "DHCP Disable");
    EXPECT_EQ(ui.ListCellText(0, 2), "192.168.0.20");
    EXPECT_EQ(ui.ListCellText(0, 3), "255.255.0.0");
    EXPECT_EQ(ui.ListCellText(0, 5), "0.0.0.0");
    EXPECT_EQ(ui.ListCellText(0, 6), "DHCP Disable");
}

// "TR-A2" cameras confirm writes like every other camera.
INSTANTIATE_TEST_SUITE_P(Models, SettingSuccess, ::testing::Values("TR-Y81", "TR-A2", "TR-T303"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(SettingTest, JapaneseTextsAfterSuccess) {
    Start("TR-B98", Always("&202 Accepted"));
    ui.Select(0);
    Run(Ip(10, 1, 2, 3), Ip(255, 255, 0, 0), Ip(10, 1, 0, 1), LANG_JAPANESE);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        "選択したカメラの設定を変更します。\r\r\tIPアドレス: 10.1.2.3\r\t"
        "サブネットマスク: 255.255.0.0\r\tデフォルトゲートウェイ: 10.1.0.1\r\tIP設定: 固定IP");
    EXPECT_STREQ(row->szDhcp, "固定IP");
    EXPECT_EQ(row->nPrefixLen, 16);
}

}  // namespace
