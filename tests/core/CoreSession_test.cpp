#include "core/CoreSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/System.h"
#include "res/Texts.h"
#include "result_list/Sort.h"
#include "support/FakeShell.h"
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
        // The interfaces, as a search takes them.
        core.Interfaces().RefreshNicTable();
        net.created.clear();
    }
    void Fill(const std::vector<RowFields>& rows) {
        FillTable(table, rows);
        for (int k = 0; k < table.m_nCameraCount; ++k) table.m_cameraTable[k].dwIfIndex = 7;
    }

    FakeNetTables net;
    FakeCaptureDriver capture;
    CameraTable table;
    RecordingSink sink;
    CoreSession core{table, sink,
                     CoreServices{net, capture, SystemClock(), SystemArpNetwork(),
                                  SystemDatagramSockets(), SystemTemporaryAddresses()}};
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

}  // namespace
