#include "result_list/ListText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "res/Texts.h"
#include "tests/support/FakeUi.h"
#include "tests/support/TestRows.h"

namespace {

struct MaskCase {
    int prefixLen;
    const char* mask;
};

class MaskTextTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTextTest, GivesTheDottedMask) {
    EXPECT_EQ(MaskText(GetParam().prefixLen), GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(Table, MaskTextTest,
                         testing::Values(MaskCase{0, "0.0.0.0"}, MaskCase{16, "255.255.0.0"},
                                         MaskCase{24, "255.255.255.0"},
                                         MaskCase{32, "255.255.255.255"},
                                         MaskCase{33, "255.255.255.255"}, MaskCase{-1, "0.0.0.0"},
                                         MaskCase{1, "128.0.0.0"}, MaskCase{31, "255.255.255.254"},
                                         MaskCase{INT_MAX, "255.255.255.255"},
                                         MaskCase{INT_MIN, "0.0.0.0"}));

TEST(NumberText, ThreeDigitsFromOne) {
    EXPECT_EQ(NumberText(0), "001");
    EXPECT_EQ(NumberText(9), "010");
    EXPECT_EQ(NumberText(254), "255");
}

TEST(ListColumns, HeadersWidthsAndAlignment) {
    const std::vector<std::string> english = {"No.",         "Model",       "IP Address",
                                              "Subnet Mask", "MAC Address", "Default Gateway",
                                              "IP Setting",  "    Version"};
    const std::vector<std::string> japanese = {"No.",         "機種名",
                                               "IPアドレス",  "サブネットマスク",
                                               "MACアドレス", "デフォルトゲートウェイ",
                                               "IP設定",      "    バージョン"};
    for (int c = 0; c < kListColumnCount; ++c) {
        EXPECT_EQ(ListHeaderTextFor(c, LANG_ENGLISH), english[c]) << c;
        EXPECT_EQ(ListHeaderTextFor(c, LANG_JAPANESE), japanese[c]) << c;
        EXPECT_EQ(kListColumns[c].width, c == 0 ? 40 : (c == 7 ? 350 : 100)) << c;
        EXPECT_EQ(kListColumns[c].align, c == 7 ? ListAlignLeft : ListAlignCenter) << c;
    }
    EXPECT_EQ(ListHeaderTextFor(8, LANG_ENGLISH), "");
    EXPECT_EQ(ListHeaderTextFor(-1, LANG_ENGLISH), "");
}

TEST(CellText, EveryColumnFromItsField) {
    CAMERA_INFO row;
    FillRow(row, {.model = "TR-T303",
                  .ip = "192.168.0.10",
                  .prefixLen = 16,
                  .mac = "00-80-45-aa-bb-cc",
                  .gateway = "-",
                  .dhcp = "DHCP Enable",
                  .version = "1.0",
                  .revSys = "2.0",
                  .revCam = "3.0",
                  .revLens = "4.0"});
    const std::vector<std::string> expected = {
        "",  "TR-T303",     "192.168.0.10",      "255.255.0.0", "00-80-45-aa-bb-cc",
        "-", "DHCP Enable", "1.0/ 2.0/ 3.0/ 4.0"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(CellText(row, c), expected[c]) << c;
    EXPECT_EQ(CellText(row, 8), "");
    EXPECT_EQ(CellText(row, -1), "");
}

TEST(CellText, EmptyFieldsGiveEmptyCells) {
    CAMERA_INFO row;
    FillRow(row, {.model = "TR-T58", .ip = "10.0.0.1", .mac = "00-80-45-00-00-01"});
    EXPECT_EQ(CellText(row, 5), "");
    EXPECT_EQ(CellText(row, 6), "");
    EXPECT_EQ(CellText(row, 7), "");
}

class RefreshListTest : public testing::Test {
  protected:
    void AddItems(int count) {
        for (int k = 0; k < count; ++k) {
            ui.ListInsertItem(k, "keep" + std::to_string(k));
            for (int c = 1; c < 8; ++c) ui.ListSetCellText(k, c, "stale");
        }
    }
    CameraTable table;
    FakeUi ui;
};

TEST_F(RefreshListTest, WritesColumnsOneToSevenAndKeepsColumnZero) {
    FillTable(table, std::vector<RowFields>{
                         {.model = "TR-T58",
                          .ip = "10.0.0.1",
                          .prefixLen = 24,
                          .mac = "00-80-45-00-00-01",
                          .gateway = "10.0.0.254",
                          .dhcp = "DHCP Disable",
                          .version = "1.2"},
                         {.model = "TR-T30",
                          .ip = "10.0.0.2",
                          .prefixLen = 8,
                          .mac = "00-80-45-00-00-02",
                          .version = "9"},
                     });
    AddItems(3);
    const int writesBefore = ui.CellWrites();
    const int insertsBefore = ui.Inserts();
    RefreshList(table, ui);
    EXPECT_EQ(ui.CellWrites() - writesBefore, 2 * 7);
    EXPECT_EQ(ui.Inserts(), insertsBefore);
    const auto items = ui.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0],
              (std::vector<std::string>{"keep0", "TR-T58", "10.0.0.1", "255.255.255.0",
                                        "00-80-45-00-00-01", "10.0.0.254", "DHCP Disable", "1.2"}));
    EXPECT_EQ(items[1], (std::vector<std::string>{"keep1", "TR-T30", "10.0.0.2", "255.0.0.0",
                                                  "00-80-45-00-00-02", "", "", "9/ / / "}));
    // An item beyond the camera count is not touched.
    EXPECT_EQ(items[2], (std::vector<std::string>{"keep2", "stale", "stale", "stale", "stale",
                                                  "stale", "stale", "stale"}));
}

TEST_F(RefreshListTest, WritesEvenWhenTheTextIsAlreadyThere) {
    FillTable(table, std::vector<RowFields>{{.model = "TR-T58", .ip = "10.0.0.1"}});
    AddItems(1);
    RefreshList(table, ui);
    const int writesBefore = ui.CellWrites();
    RefreshList(table, ui);
    EXPECT_EQ(ui.CellWrites() - writesBefore, 7);
}

TEST_F(RefreshListTest, NoCameraRowsWriteNothing) {
    AddItems(2);
    const int writesBefore = ui.CellWrites();
    table.m_nCameraCount = 0;
    RefreshList(table, ui);
    table.m_nCameraCount = -3;
    RefreshList(table, ui);
    EXPECT_EQ(ui.CellWrites(), writesBefore);
}

}  // namespace
