#include "core/NetworkSetting.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetTables.h"
#include "res/Messages.h"
#include "res/Texts.h"
#include "result_list/ListText.h"
#include "support/FakeArp.h"
#include "support/Fakes.h"
#include "support/RecordingSink.h"
#include "support/ScriptedPeer.h"
#include "support/TestRows.h"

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
    std::optional<FailureCode> refusal;  // nothing when the values are taken
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

const AddressCase kAddressCases[] = {
    {"IpZero", Ip(0, 0, 0, 0), Ip(255, 255, 255, 0), 0, FailureCode::BadAddress},
    {"IpAllOnes", Ip(255, 255, 255, 255), Ip(255, 255, 255, 0), 0, FailureCode::BadAddress},
    {"IpLoopback", Ip(127, 0, 0, 1), Ip(255, 0, 0, 0), 0, FailureCode::BadAddress},
    {"IpMulticast", Ip(224, 0, 0, 1), Ip(255, 255, 255, 0), 0, FailureCode::BadAddress},
    {"IpBelowFirstRange", Ip(1, 0, 0, 0), Ip(255, 0, 0, 0), 0, FailureCode::BadAddress},
    {"IpFirstRangeStart", Ip(1, 0, 0, 1), Ip(255, 0, 0, 0), 0, std::nullopt},
    {"IpFirstRangeEnd", Ip(126, 255, 255, 254), Ip(255, 0, 0, 0), 0, std::nullopt},
    {"IpAfterFirstRange", Ip(126, 255, 255, 255), Ip(255, 0, 0, 0), 0, FailureCode::BadAddress},
    {"IpSecondRangeStartMinusOne", Ip(128, 0, 0, 0), Ip(255, 255, 0, 0), 0,
     FailureCode::BadAddress},
    {"IpSecondRangeEndPlusOne", Ip(191, 255, 255, 255), Ip(255, 255, 0, 0), 0,
     FailureCode::BadAddress},
    {"IpThirdRangeStartMinusOne", Ip(192, 0, 0, 0), Ip(255, 255, 255, 0), 0,
     FailureCode::BadAddress},
    {"IpThirdRangeEnd", Ip(223, 255, 255, 254), Ip(255, 255, 255, 0), 0, std::nullopt},
    // The address is tested before the mask.
    {"BadIpBeforeBadMask", Ip(127, 0, 0, 1), 0, 0, FailureCode::BadAddress},
    {"MaskZero", Ip(192, 168, 0, 20), 0, 0, FailureCode::BadAddressOrMask},
    {"MaskAllOnes", Ip(192, 168, 0, 20), Ip(255, 255, 255, 255), 0, FailureCode::BadAddressOrMask},
    {"HostPartZero", Ip(192, 168, 0, 0), Ip(255, 255, 255, 0), 0, FailureCode::BadAddressOrMask},
    {"HostPartAllOnes", Ip(192, 168, 0, 255), Ip(255, 255, 255, 0), 0,
     FailureCode::BadAddressOrMask},
    {"GatewayOtherSubnet", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1),
     FailureCode::BadAddressOrGateway},
    {"GatewayBroadcast", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 255),
     FailureCode::BadGatewayOrMask},
    {"GatewayNetwork", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 0),
     FailureCode::BadGatewayOrMask},
    {"GatewayEqualsIp", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 20),
     FailureCode::BadAddressOrGateway},
    {"GatewayZeroTaken", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), 0, std::nullopt},
    {"GatewayInSubnetTaken", Ip(192, 168, 0, 20), Ip(255, 255, 255, 0), Ip(192, 168, 0, 1),
     std::nullopt},
    // A camera's subnet: one run of one bits from the top, /1 to /30. A mask with holes (the
    // camera would be written a subnet no router shares) is refused whatever else holds.
    {"SplitMaskRefused", Ip(192, 168, 0, 20), Ip(255, 0, 255, 0), 0, FailureCode::BadAddressOrMask},
    {"MaskWithOneHoleRefused", Ip(10, 0, 0, 20), Ip(255, 255, 254, 128), 0,
     FailureCode::BadAddressOrMask},
    {"MaskFromTheBottomRefused", Ip(10, 0, 0, 20), Ip(0, 0, 0, 255), 0,
     FailureCode::BadAddressOrMask},
    {"MaskWithGatewayInBothReadingsRefused", Ip(192, 168, 0, 20), Ip(255, 255, 0, 255),
     Ip(192, 168, 1, 20), FailureCode::BadAddressOrMask},
    {"Prefix1Taken", Ip(100, 0, 0, 20), Ip(128, 0, 0, 0), Ip(1, 0, 0, 1), std::nullopt},
    {"Prefix8Taken", Ip(10, 1, 2, 3), Ip(255, 0, 0, 0), Ip(10, 0, 0, 1), std::nullopt},
    {"Prefix30Taken", Ip(192, 168, 0, 21), Ip(255, 255, 255, 252), Ip(192, 168, 0, 22),
     std::nullopt},
    // /31 and /32 leave no room for a gateway: every address is a network or broadcast one.
    {"Prefix31Refused", Ip(192, 168, 0, 20), Ip(255, 255, 255, 254), 0,
     FailureCode::BadAddressOrMask},
    {"Prefix31OddRefused", Ip(192, 168, 0, 21), Ip(255, 255, 255, 254), 0,
     FailureCode::BadAddressOrMask},
    {"Prefix30NetworkRefused", Ip(192, 168, 0, 20), Ip(255, 255, 255, 252), 0,
     FailureCode::BadAddressOrMask},
    {"Prefix30BroadcastRefused", Ip(192, 168, 0, 23), Ip(255, 255, 255, 252), 0,
     FailureCode::BadAddressOrMask},
    {"Prefix30GatewayBroadcastRefused", Ip(192, 168, 0, 21), Ip(255, 255, 255, 252),
     Ip(192, 168, 0, 23), FailureCode::BadGatewayOrMask},
    {"Prefix16GatewayOutsideRefused", Ip(172, 16, 5, 5), Ip(255, 255, 0, 0), Ip(172, 17, 0, 1),
     FailureCode::BadAddressOrGateway},
};

// The box each address refusal shows.
const std::map<FailureCode, std::string> kRefusalTexts = {
    {FailureCode::BadAddress, "IP Address is wrong."},
    {FailureCode::BadAddressOrMask, "IP Address / Subnet Mask is wrong."},
    {FailureCode::BadGatewayOrMask, "Default Gateway / Subnet Mask is wrong."},
    {FailureCode::BadAddressOrGateway, "IP Address / Default Gateway is wrong."},
};

class AddressRules : public ::testing::TestWithParam<AddressCase> {};

// Each case goes through the check and through the whole command: a refusal is the one failure
// the command reports, values that pass reach the confirmation (answered no here).
TEST_P(AddressRules, RefusesWithTheFirstRuleThatHolds) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(CheckSettingAddresses(c.address, c.mask, c.gateway), c.refusal);

    ScriptedPeer peer(Reply{{{"HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"}}});
    CameraTable table;
    PutCamera(table, 0, "TR-Y81");
    RecordingSink sink;
    sink.AnswerNextQuestion(false);
    FakeClock clock{FakeClock::Time::Still};
    FakeClock watchClock;
    FakeArpNetwork arp{watchClock};
    CameraApi api(table, sink, clock, CameraApiOptions{.httpPort = peer.Port()});
    FakeNetTables tables{std::vector<IpAddrRow>{{FakeNetTables::Address(127, 0, 0, 1), 1}}};
    NicTable nics(tables);
    SettingRequest request;
    request.row = 0;
    request.address = c.address;
    request.mask = c.mask;
    request.gateway = c.gateway;
    request.password = "secret";
    EXPECT_EQ(RunNetworkSetting(api, table, sink, nics, arp, watchClock, request),
              c.refusal ? SettingOutcome::Rejected : SettingOutcome::Declined);

    const auto failures = sink.Failures();
    const auto questions = sink.Questions();
    if (c.refusal) {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].code, *c.refusal);
        EXPECT_EQ(sink.FailureTexts()[0], kRefusalTexts.at(*c.refusal));
        EXPECT_TRUE(questions.empty());
    } else {
        EXPECT_TRUE(failures.empty());
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].row, 0);
        EXPECT_EQ(questions[0].address, c.address);
        EXPECT_EQ(questions[0].mask, c.mask);
        EXPECT_EQ(questions[0].gateway, c.gateway);
    }
    EXPECT_TRUE(peer.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressRules, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera that answers every write with `reply`, up to `answered` writes; later ones find a
// closed connection.
class SettingTest : public ::testing::Test {
  protected:
    void Start(const std::string& model, ScriptedPeer::Responder responder,
               const std::string& typedPassword = "secret") {
        peer = std::make_unique<ScriptedPeer>(std::move(responder));
        row = &PutCamera(table, 0, model);
        SetCameraGateway(*row, 0xC0A80001u);  // 192.168.0.1
        CopyText(row->szDhcp, "DHCP Enable");
        password = typedPassword;
        api = std::make_unique<CameraApi>(
            table, sink, clock,
            CameraApiOptions{.httpPort = peer->Port(), .receiveTimeoutMs = 2000});
        // The setting's writes carry the request's password, not one set before.
        api->SetPassword("earlier");
        nics.RefreshNicTable();  // slot 0: interface 1, 127.0.0.1
        row->dwIfIndex = 1;      // the camera answered on that interface
    }

    // The setting of camera row `selected`. The camera turns up at its new address at once,
    // so the setting ends verified and quiet.
    SettingOutcome Run(std::uint32_t address = Ip(192, 168, 0, 20),
                       std::uint32_t mask = Ip(255, 255, 0, 0), std::uint32_t gateway = 0) {
        arp.Hold(address, kCameraMac);
        SettingRequest request;
        request.row = selected;
        request.address = address;
        request.mask = mask;
        request.gateway = gateway;
        request.password = password;
        return RunNetworkSetting(*api, table, sink, nics, arp, watchClock, request);
    }

    static constexpr MacAddress kCameraMac = {0x02, 0x00, 0x00, 0x12, 0x34, 0x56};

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
    RecordingSink sink;
    std::string password;
    int selected = 0;
    FakeClock clock{FakeClock::Time::Still};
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
    "network.interface.subnetmask=255.255.0.0", "network.gateway(ipv4)=0.0.0.0",
    "network.interface.status=restart"};

// The command's refusals before it asks for confirmation, in the order it checks them: the
// camera row, the model, the password, the addresses. Each is one failure (a box with the
// warning icon in the window); nothing is asked, and nothing is written to the camera or to the
// neighbour table.
struct RefusalCase {
    const char* name;
    const char* model;
    const char* password;
    int selected;  // the camera row of the request; row 1 holds no camera
    std::uint32_t address;
    FailureCode refusal;
    const char* text;  // the box text
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kTooLongPassword(kMaxPasswordBytes + 1, 'p');

class SettingRefusal : public SettingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SettingRefusal, ReportsOneFailureAndSendsNothing) {
    const RefusalCase& c = GetParam();
    Start(c.model, Always("&200 OK"), c.password);
    selected = c.selected;
    EXPECT_EQ(Run(c.address, Ip(255, 255, 255, 0), 0), SettingOutcome::Rejected);
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, c.refusal);
    EXPECT_EQ(sink.FailureTexts(), std::vector<std::string>{c.text});
    EXPECT_TRUE(sink.Questions().empty());
    EXPECT_TRUE(tables.Created().empty());
    EXPECT_TRUE(Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SettingRefusal,
    ::testing::Values(RefusalCase{"NoSelection", "TR-Y81", "", -1, 0, FailureCode::NoCameraSelected,
                                  "Please choose camera."},
                      RefusalCase{"SelectionBeyondTheShownRows", "TR-Y81", "secret", 1,
                                  Ip(192, 168, 0, 20), FailureCode::NoCameraSelected,
                                  "Please choose camera."},
                      RefusalCase{"PageRequestModelEvenWithoutPassword", "TR-S94", "", 0, 0,
                                  FailureCode::SettingUnsupported,
                                  "The tool does not support the setting of this product."},
                      RefusalCase{"EmptyPasswordBeforeTheAddresses", "TR-Y81", "", 0, 0,
                                  FailureCode::NoPassword, "Please input admin password."},
                      RefusalCase{"BadAddress", "TR-Y81", "secret", 0, Ip(127, 0, 0, 1),
                                  FailureCode::BadAddress, "IP Address is wrong."},
                      // One byte beyond what a write's request can carry, before the addresses:
                      // refused with its reason rather than sent as nothing.
                      RefusalCase{"PasswordTooLongBeforeTheAddresses", "TR-Y81",
                                  kTooLongPassword.c_str(), 0, 0, FailureCode::PasswordTooLong,
                                  "The admin password is longer than 512 bytes. Nothing was sent "
                                  "to the cameras."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingTest, NoSendsNothingButKeepsTheArpEntry) {
    Start("TR-Y81", Always("&200 OK"));
    sink.AnswerNextQuestion(false);
    EXPECT_EQ(Run(), SettingOutcome::Declined);
    const auto questions = sink.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].row, 0);
    EXPECT_EQ(QuestionText(questions[0], LANG_ENGLISH),
              "Setup of the selected camera is changed.\r\r\tIP Address: 192.168.0.20\r\t"
              "Subnet Mask: 255.255.0.0\r\tDefault Gateway: 0.0.0.0\r\tIP Setting: DHCP Disable");
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_TRUE(Writes().empty());
    const auto entries = tables.Created();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].dwAddr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(entries[0].dwIndex, 1u);
    EXPECT_EQ(entries[0].dwPhysAddrLen, 6u);
    const std::uint8_t mac[6] = {0x02, 0x00, 0x00, 0x12, 0x34, 0x56};
    EXPECT_EQ(std::memcmp(entries[0].bPhysAddr, mac, 6), 0);
    EXPECT_STREQ(row->szIp, "127.0.0.1");
}

TEST_F(SettingTest, WrongPasswordStopsAtTheFirstWrite) {
    Start("TR-Y81", Always("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n"));
    EXPECT_EQ(Run(), SettingOutcome::WriteRefused);
    EXPECT_EQ(Writes(), std::vector<std::string>{kFiveWrites[0]});
    EXPECT_EQ(sink.Questions().size(), 1u);
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, FailureCode::SettingRefusedPassword);
    EXPECT_EQ(sink.FailureTexts()[0], "Failed in the Setting.\r Please confirm admin password.");
    EXPECT_STREQ(row->szIp, "127.0.0.1");
    EXPECT_EQ(row->nPrefixLen, 24);
    EXPECT_EQ(sink.RowUpdates(), 0);
}

// The third write not taken, in each way a camera can leave it: the sequence ends there, the
// row keeps its values, and the outcome tells a refusal from a camera that gave no answer.
struct ThirdWriteCase {
    const char* name;
    Reply third;  // the camera's answer to the third write
    SettingOutcome outcome;
    std::vector<FailureCode> failures;
};

void PrintTo(const ThirdWriteCase& c, std::ostream* os) {
    *os << c.name;
}

class ThirdWrite : public SettingTest, public ::testing::WithParamInterface<ThirdWriteCase> {};

TEST_P(ThirdWrite, EndsTheSequenceWithItsOutcome) {
    const ThirdWriteCase& c = GetParam();
    auto count = std::make_shared<int>(0);
    Start("TR-Y81", [count, third = c.third](const std::string&) {
        return ++*count <= 2 ? Reply{{{"HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"}}} : third;
    });
    EXPECT_EQ(Run(), c.outcome);
    EXPECT_EQ(Writes(), (std::vector<std::string>{kFiveWrites[0], kFiveWrites[1], kFiveWrites[2]}));
    EXPECT_EQ(sink.Questions().size(), 1u);
    std::vector<FailureCode> failures;
    for (const CoreFailure& failure : sink.Failures()) failures.push_back(failure.code);
    EXPECT_EQ(failures, c.failures);
    EXPECT_STREQ(row->szIp, "127.0.0.1");
    EXPECT_STREQ(row->szGateway, "192.168.0.1");
    EXPECT_EQ(sink.RowUpdates(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ThirdWrite,
    ::testing::Values(
        // The camera closed without a byte: the write fails without a failure of its own.
        ThirdWriteCase{"ClosedWithoutAByte", Reply{}, SettingOutcome::WriteFailed, {}},
        ThirdWriteCase{"Refused",
                       Reply{{{"HTTP/1.1 500 Internal Server Error\r\n\r\n"}}},
                       SettingOutcome::WriteRefused,
                       {FailureCode::SettingRefused}},
        ThirdWriteCase{"PasswordRefused",
                       Reply{{{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n"}}},
                       SettingOutcome::WriteRefused,
                       {FailureCode::SettingRefusedPassword}}),
    [](const auto& info) { return std::string(info.param.name); });

class SettingSuccess : public SettingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SettingSuccess, FiveConfirmedWritesUpdateRowAndList) {
    Start(GetParam(), Always("HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"));
    EXPECT_EQ(Run(), SettingOutcome::Verified);
    const auto requests = peer->Requests();
    EXPECT_EQ(Writes(), kFiveWrites);
    for (const auto& request : requests) {
        // admin:secret
        EXPECT_NE(request.find("Authorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
    }
    EXPECT_EQ(clock.Sleeps(), std::vector<int>(10, 350));
    EXPECT_EQ(sink.Questions().size(), 1u);  // the confirmation alone
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_STREQ(row->szIp, "192.168.0.20");
    EXPECT_EQ(row->nPrefixLen, 16);
    EXPECT_STREQ(row->szGateway, "0.0.0.0");
    EXPECT_EQ(DhcpText(*row, LANG_ENGLISH), "DHCP Disable");
    EXPECT_EQ(row->nDhcpState, CAMERA_INFO::kDhcpOff);
    // The row is reported once, and the list shows it.
    EXPECT_EQ(sink.RowUpdates(), 1);
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][2], "192.168.0.20");
    EXPECT_EQ(items[0][3], "255.255.0.0");
    EXPECT_EQ(items[0][5], "0.0.0.0");
    EXPECT_EQ(items[0][6], "DHCP Disable");
}

// Details the search could not vouch for: the setting wrote the gateway and the DHCP state, so
// those are the camera's own now and show as written; the version it never wrote stays a "-"
// (and the mismatch fact stays set).
TEST_F(SettingTest, TheSettingsOwnDetailsAreVouchedForAndTheVersionStaysADash) {
    Start("TR-Y81", Always("HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"));
    CopyText(row->szVersion, "1.23");
    row->nUnvouched = CAMERA_INFO::kUnvouchedVersion | CAMERA_INFO::kUnvouchedGateway |
                      CAMERA_INFO::kUnvouchedDhcp;
    row->bNeighbourMismatch = 1;
    EXPECT_EQ(Run(Ip(192, 168, 0, 20), Ip(255, 255, 0, 0), Ip(192, 168, 0, 254)),
              SettingOutcome::Verified);
    EXPECT_EQ(row->nUnvouched, CAMERA_INFO::kUnvouchedVersion);
    EXPECT_EQ(row->bNeighbourMismatch, 1);
    EXPECT_STREQ(row->szVersion, "1.23");
    const auto items = sink.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0][5], "192.168.0.254");
    EXPECT_EQ(items[0][6], "DHCP Disable");
    EXPECT_EQ(items[0][7], "-");
    ASSERT_EQ(sink.Rows().size(), 1u);
    EXPECT_EQ(sink.Rows().at(0).nUnvouched, CAMERA_INFO::kUnvouchedVersion);
}

// Another camera may share the present address (several fresh from their box): every write
// goes out in the camera's turn, after its own entry was written once more, and a camera of the
// same address being asked holds the setting back until it is done.
TEST_F(SettingTest, TheWritesRunInTheCamerasTurnAfterItsOwnEntry) {
    std::mutex mutex;
    std::vector<bool> heldAtWrite;
    Start("TR-Y81", [&](const std::string&) {
        std::lock_guard lock(mutex);
        heldAtWrite.push_back(nics.Turns().IsHeld(1, 0x7F000001u));
        return Reply{{{"HTTP/1.1 200 OK\r\n\r\n&200 OK\r\n"}}};
    });
    AddressTurns::Turn otherCamera = nics.Turns().Take(1, 0x7F000001u);  // 127.0.0.1
    std::optional<SettingOutcome> outcome;
    std::thread setting([&] { outcome = Run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(tables.Created().empty());
    otherCamera.Release();
    setting.join();

    EXPECT_EQ(outcome, SettingOutcome::Verified);
    EXPECT_EQ(Writes(), kFiveWrites);
    EXPECT_EQ(heldAtWrite, std::vector<bool>(5, true));
    EXPECT_FALSE(nics.Turns().IsHeld(1, 0x7F000001u));
    // The entry before the question, and again in the turn, before the first write.
    const auto entries = tables.Created();
    ASSERT_EQ(entries.size(), 2u);
    const std::uint8_t mac[6] = {0x02, 0x00, 0x00, 0x12, 0x34, 0x56};
    for (const IpNetRow& entry : entries) {
        EXPECT_EQ(entry.dwAddr, htonl(INADDR_LOOPBACK));
        EXPECT_EQ(entry.dwIndex, 1u);
        EXPECT_EQ(std::memcmp(entry.bPhysAddr, mac, 6), 0);
    }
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
    EXPECT_EQ(Run(Ip(10, 1, 2, 3), Ip(255, 255, 0, 0), Ip(10, 1, 0, 1)), SettingOutcome::Verified);
    const auto questions = sink.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(
        QuestionText(questions[0], LANG_JAPANESE),
        "選択したカメラの設定を変更します。\r\r\tIPアドレス: 10.1.2.3\r\t"
        "サブネットマスク: 255.255.0.0\r\tデフォルトゲートウェイ: 10.1.0.1\r\tIP設定: 固定IP");
    EXPECT_TRUE(sink.Failures().empty());
    EXPECT_EQ(DhcpText(*row, LANG_JAPANESE), "固定IP");
    EXPECT_EQ(row->nPrefixLen, 16);
}

}  // namespace
