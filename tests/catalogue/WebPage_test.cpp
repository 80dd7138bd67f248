#include "catalogue/WebPage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "res/Texts.h"
#include "result_list/ListText.h"
#include "result_list/Sort.h"
#include "support/FakeShell.h"
#include "support/TestRows.h"

namespace {

// Which page each model opens is the catalogue's table (ModelRules_test.cpp); these cases add
// what the address does to the target: the longest address whole, and no address at all.
struct TargetCase {
    const char* name;
    const char* model;
    const char* ip;
    const char* target;
};

class WebPageTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(WebPageTargetTest, PutsTheAddressInFront) {
    EXPECT_EQ(BuildWebPageTarget(GetParam().model, GetParam().ip), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebPageTargetTest,
    testing::Values(
        // The longest target: a 15-character address and the 43-character path.
        TargetCase{"LongestAddressAndPath", "TR-T303I", "192.168.100.200",
                   "192.168.100.200/cgi-bin/t303viewing.cgi?t303monitor_j.html"},
        TargetCase{"LongestAddressBehindTheScheme", "TR-G2", "192.168.100.200",
                   "https://192.168.100.200/g2viewer/g2monitor.html"},
        TargetCase{"NoAddress", "TR-T58", "", ""}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

class OpenWebPageTest : public testing::Test {
  protected:
    void Fill(const std::vector<RowFields>& fieldList) { FillTable(table, fieldList); }
    void Open() {
        OpenWebPage(
            table, selected,
            [this](const char* ip, const char* mac, std::uint32_t ifIndex) {
                arp.emplace_back(ip, mac);
                arpInterfaces.push_back(ifIndex);
            },
            launcher);
    }

    CameraTable table;
    int selected = -1;  // the list's selected item
    FakeShell launcher;
    std::vector<std::pair<std::string, std::string>> arp;
    std::vector<std::uint32_t> arpInterfaces;
};

const std::vector<RowFields> kThree = {
    {.model = "TR-T58", .ip = "192.168.0.20", .mac = "02-00-00-00-00-01"},
    {.model = "TR-G2", .ip = "192.168.0.10", .mac = "02-00-00-00-00-02"},
    {.model = "TR-A2", .ip = "192.168.0.30", .mac = "02-00-00-00-00-03"},
};

TEST_F(OpenWebPageTest, NoSelectionDoesNothing) {
    Fill(kThree);
    Open();
    EXPECT_TRUE(arp.empty());
    EXPECT_TRUE(launcher.webPages.empty());
}

TEST_F(OpenWebPageTest, WritesTheArpEntryThenOpensThePage) {
    Fill(kThree);
    table.m_cameraTable[1].dwIfIndex = 7;  // the interface the camera answered on
    selected = 1;
    Open();
    ASSERT_EQ(arp.size(), 1u);
    EXPECT_EQ(arp[0].first, "192.168.0.10");
    EXPECT_EQ(arp[0].second, "02-00-00-00-00-02");
    EXPECT_EQ(arpInterfaces, std::vector<std::uint32_t>{7});
    ASSERT_EQ(launcher.webPages.size(), 1u);
    EXPECT_EQ(launcher.webPages[0], "https://192.168.0.10/g2viewer/g2monitor.html");
}

TEST_F(OpenWebPageTest, ModelsWithoutAWebPageAreSkipped) {
    for (const char* model : {"TR-A2", "TR-A5", "XTR-A5Y"}) {
        Fill({{.model = model, .ip = "192.168.0.30", .mac = "02-00-00-00-00-03"}});
        selected = 0;
        Open();
        EXPECT_TRUE(arp.empty()) << model;
        EXPECT_TRUE(launcher.webPages.empty()) << model;
    }
}

TEST_F(OpenWebPageTest, SelectionOutsideTheCameraRowsDoesNothing) {
    Fill(kThree);
    selected = 3;  // an item without a camera row
    Open();
    EXPECT_TRUE(arp.empty());
    EXPECT_TRUE(launcher.webPages.empty());
}

TEST_F(OpenWebPageTest, AfterASortOpensTheCameraOfTheSelectedLine) {
    Fill(kThree);
    selected = 0;
    SortCameraTable(table, 2, LANG_ENGLISH);  // by address: .10, .20, .30
    ASSERT_STREQ(table.m_cameraTable[0].szIp, "192.168.0.10");
    Open();
    ASSERT_EQ(launcher.webPages.size(), 1u);
    EXPECT_EQ(launcher.webPages[0], "https://192.168.0.10/g2viewer/g2monitor.html");
    ASSERT_EQ(arp.size(), 1u);
    EXPECT_EQ(arp[0].second, "02-00-00-00-00-02");

    SortCameraTable(table, 2, LANG_ENGLISH);  // descending: .30 (TR-A2) on top
    Open();
    EXPECT_EQ(launcher.webPages.size(), 1u);
    selected = 1;
    Open();
    ASSERT_EQ(launcher.webPages.size(), 2u);
    EXPECT_EQ(launcher.webPages[1], "192.168.0.20");
}

TEST_F(OpenWebPageTest, WithoutAnArpWriterTheBrowserStillStarts) {
    Fill(kThree);
    OpenWebPage(table, 0, ArpWriter(), launcher);
    ASSERT_EQ(launcher.webPages.size(), 1u);
    EXPECT_EQ(launcher.webPages[0], "192.168.0.20");
}

}  // namespace
