#include "core/CoreSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/System.h"
#include "res/Texts.h"
#include "result_list/Sort.h"
#include "support/FakeArp.h"
#include "support/FakeClock.h"
#include "support/FakeShell.h"
#include "support/FakeTemporaryAddresses.h"
#include "support/Fakes.h"
#include "support/RecordingSink.h"
#include "support/TestRows.h"

namespace {

// A browser that notes how many neighbour entries had been written when it was started.
class OrderedShell : public FakeShell {
  public:
    explicit OrderedShell(FakeNetTables& net) : m_net(net) {}
    void OpenWebPage(const std::string& target) override {
        entriesAtLaunch.push_back(m_net.Created().size());
        FakeShell::OpenWebPage(target);
    }
    std::vector<std::size_t> entriesAtLaunch;

  private:
    FakeNetTables& m_net;
};

// The web page command on a core whose search took two interfaces, 3 and 7.
class OpenCameraPageTest : public testing::Test {
  protected:
    OpenCameraPageTest() {
        net.Connect({{FakeNetTables::Address(10, 1, 0, 5), 3},
                     {FakeNetTables::Address(192, 168, 0, 5), 7}});
        // The interfaces, as a search takes them (one that finds no camera, in no time).
        core.Search(SearchRequest{});
        net.created.clear();
    }
    void Fill(const std::vector<RowFields>& rows) {
        FillTable(table, rows);
        for (int k = 0; k < table.m_nCameraCount; ++k) table.m_cameraTable[k].dwIfIndex = 7;
    }

    FakeNetTables net;
    FakeCaptureDriver capture;
    FakeClock clock;
    FakeDatagramSockets sockets;
    CameraTable table;
    RecordingSink sink;
    CoreSession core{
        table, sink,
        CoreServices{net, capture, clock, SystemArpNetwork(), sockets, SystemTemporaryAddresses()}};
    OrderedShell shell{net};
};

const std::vector<RowFields> kThree = {
    {.model = "TR-T58", .ip = "192.168.0.20", .mac = "02-00-00-00-00-01"},
    {.model = "TR-G2", .ip = "192.168.0.10", .mac = "02-00-00-00-00-02"},
    {.model = "TR-A2", .ip = "192.168.0.30", .mac = "02-00-00-00-00-03"},
};

TEST_F(OpenCameraPageTest, NoSelectionDoesNothing) {
    Fill(kThree);
    core.OpenCameraPage(-1, shell);
    EXPECT_TRUE(net.Created().empty());
    EXPECT_TRUE(shell.webPages.empty());
}

TEST_F(OpenCameraPageTest, WritesTheNeighbourEntryOnItsInterfaceThenOpensThePage) {
    Fill(kThree);
    core.OpenCameraPage(1, shell);
    const std::vector<IpNetRow> created = net.Created();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].dwIndex, 7u);
    EXPECT_EQ(created[0].dwAddr, FakeNetTables::Address(192, 168, 0, 10));
    ASSERT_EQ(created[0].dwPhysAddrLen, 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(created[0].bPhysAddr, created[0].bPhysAddr + 6),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00, 0x00, 0x02}));
    EXPECT_EQ(created[0].dwType, IPNET_TYPE_STATIC);
    // The entry was there before the browser asked the camera for its page.
    EXPECT_EQ(shell.entriesAtLaunch, std::vector<std::size_t>{1});
    EXPECT_EQ(shell.webPages,
              std::vector<std::string>{"https://192.168.0.10/g2viewer/g2monitor.html"});
}

TEST_F(OpenCameraPageTest, ModelsWithoutAWebPageAreSkipped) {
    for (const char* model : {"TR-A2", "TR-A5", "XTR-A5Y"}) {
        Fill({{.model = model, .ip = "192.168.0.30", .mac = "02-00-00-00-00-03"}});
        core.OpenCameraPage(0, shell);
        EXPECT_TRUE(net.Created().empty()) << model;
        EXPECT_TRUE(shell.webPages.empty()) << model;
    }
}

TEST_F(OpenCameraPageTest, SelectionOutsideTheCameraRowsDoesNothing) {
    Fill(kThree);
    core.OpenCameraPage(3, shell);  // an item without a camera row
    EXPECT_TRUE(net.Created().empty());
    EXPECT_TRUE(shell.webPages.empty());
}

TEST_F(OpenCameraPageTest, AfterASortOpensTheCameraOfTheSelectedLine) {
    Fill(kThree);
    SortCameraTable(table, 2, LANG_ENGLISH);  // by address: .10, .20, .30
    ASSERT_STREQ(table.m_cameraTable[0].szIp, "192.168.0.10");
    core.OpenCameraPage(0, shell);
    ASSERT_EQ(shell.webPages.size(), 1u);
    EXPECT_EQ(shell.webPages[0], "https://192.168.0.10/g2viewer/g2monitor.html");
    ASSERT_EQ(net.Created().size(), 1u);
    EXPECT_EQ(net.Created()[0].bPhysAddr[5], 0x02);

    SortCameraTable(table, 2, LANG_ENGLISH);  // descending: .30 (TR-A2) on top
    core.OpenCameraPage(0, shell);
    EXPECT_EQ(shell.webPages.size(), 1u);
    core.OpenCameraPage(1, shell);
    ASSERT_EQ(shell.webPages.size(), 2u);
    EXPECT_EQ(shell.webPages[1], "192.168.0.20");
}

// A camera that answered on an interface the search did not take gets no entry there (the
// entries of every other interface are never touched); its page still opens.
TEST_F(OpenCameraPageTest, AnInterfaceOutsideTheSearchGetsNoEntryButThePageOpens) {
    Fill(kThree);
    table.m_cameraTable[0].dwIfIndex = 9;
    core.OpenCameraPage(0, shell);
    EXPECT_TRUE(net.Created().empty());
    EXPECT_EQ(shell.webPages, std::vector<std::string>{"192.168.0.20"});
}

// A stop stays for every later setting, whichever way it is run: the setting is confirmed, and
// then abandoned before the new address is even probed for, with nothing written. Without the
// stop the same setting goes on to the probe (a device holds the new address here, so that it
// ends there too).
struct StoppedSettingCase {
    const char* name;
    bool stopFirst;
    bool blocking;  // Setting, or StartSetting and the wait
    bool probed;
    std::vector<FailureCode> failures;
};

std::ostream& operator<<(std::ostream& out, const StoppedSettingCase& c) {
    return out << c.name;
}

class SessionSetting : public testing::TestWithParam<StoppedSettingCase> {
  protected:
    SessionSetting() {
        net.Connect({{FakeNetTables::Address(10, 1, 0, 5), 3}});
        core.Search(SearchRequest{});
        FillTable(table, std::vector<RowFields>{
                             {.model = "TR-Y81", .ip = "10.1.0.20", .mac = "02-00-5e-00-53-01"}});
        table.m_cameraTable[0].dwIfIndex = 3;
        arp.Hold(0x0A01001E /* 10.1.0.30 */, {0x02, 0x00, 0x5e, 0x00, 0x53, 0x09});
    }

    FakeNetTables net;
    FakeCaptureDriver capture;
    FakeClock clock;
    FakeArpNetwork arp{clock};
    FakeDatagramSockets sockets;
    FakeTemporaryAddresses addresses;
    CameraTable table;
    RecordingSink sink;
    CoreSession core{table, sink, CoreServices{net, capture, clock, arp, sockets, addresses}};
};

TEST_P(SessionSetting, AStopBeforeTheSettingAbandonsItBeforeAnythingIsAsked) {
    const StoppedSettingCase& c = GetParam();
    if (c.stopFirst) core.Stop();
    SettingRequest request;
    request.row = 0;
    request.address = 0x0A01001E;  // 10.1.0.30
    request.mask = 0xFFFFFF00;
    request.gateway = 0x0A010001;
    request.password = "secret";
    for (int run = 0; run < 2; ++run) {
        sink.AnswerNextQuestion(true);
        if (c.blocking) {
            const SettingOutcome outcome = core.Setting(request);
            EXPECT_EQ(outcome,
                      c.stopFirst ? SettingOutcome::Abandoned : SettingOutcome::AddressInUse);
        } else {
            ASSERT_TRUE(core.StartSetting(request));
            core.WaitForSettingEnd();
        }
    }
    EXPECT_EQ(sink.Questions().size(), 2u) << "each setting is asked for first";
    EXPECT_EQ(arp.Sent().empty(), !c.probed);
    std::vector<FailureCode> codes;
    for (const CoreFailure& failure : sink.Failures()) codes.push_back(failure.code);
    EXPECT_EQ(codes, c.failures);
    EXPECT_FALSE(core.IsSettingRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionSetting,
    testing::Values(StoppedSettingCase{"StopThenSetting", true, true, false, {}},
                    StoppedSettingCase{"StopThenStartSetting", true, false, false, {}},
                    StoppedSettingCase{"NoStopSetting",
                                       false,
                                       true,
                                       true,
                                       {FailureCode::AddressInUse, FailureCode::AddressInUse}},
                    StoppedSettingCase{"NoStopStartSetting",
                                       false,
                                       false,
                                       true,
                                       {FailureCode::AddressInUse, FailureCode::AddressInUse}}),
    [](const testing::TestParamInfo<StoppedSettingCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
