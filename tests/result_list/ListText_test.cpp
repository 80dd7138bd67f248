#include "result_list/ListText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "res/Texts.h"
#include "support/TestRows.h"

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
                                         // Above 32 is no mask at all.
                                         MaskCase{33, ""}, MaskCase{-1, "0.0.0.0"},
                                         MaskCase{1, "128.0.0.0"}, MaskCase{31, "255.255.255.254"},
                                         MaskCase{255, ""}, MaskCase{INT_MAX, ""},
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
                  .mac = "02-00-00-aa-bb-cc",
                  .gateway = "192.168.0.1",
                  .dhcp = "DHCP Enable",
                  .version = "1.0",
                  .revSys = "2.0",
                  .revCam = "3.0",
                  .revLens = "4.0",
                  .unvouched = CAMERA_INFO::kUnvouchedGateway});
    const std::vector<std::string> expected = {
        "",  "TR-T303",     "192.168.0.10",      "255.255.0.0", "02-00-00-aa-bb-cc",
        "-", "DHCP Enable", "1.0/ 2.0/ 3.0/ 4.0"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(CellText(row, c, LANG_ENGLISH), expected[c]) << c;
    EXPECT_EQ(CellText(row, 8, LANG_ENGLISH), "");
    EXPECT_EQ(CellText(row, -1, LANG_ENGLISH), "");
}

// A detail the neighbour table did not vouch for shows as "-", whatever the camera answered
// (the row keeps the answer); the marks are per detail, and a detail never known stays empty.
struct UnvouchedCase {
    const char* name;
    std::int32_t marks;
    std::string gateway;
    std::string dhcp;
    std::string version;
};

class UnvouchedCells : public ::testing::TestWithParam<UnvouchedCase> {};

TEST_P(UnvouchedCells, TheMarkedDetailsShowAsDashes) {
    const UnvouchedCase& c = GetParam();
    CAMERA_INFO row;
    FillRow(row, {.model = "TR-T303",
                  .ip = "192.168.0.10",
                  .gateway = "192.168.0.1",
                  .dhcp = "on",
                  .version = "1.0",
                  .revSys = "2.0",
                  .revCam = "3.0",
                  .revLens = "4.0",
                  .unvouched = c.marks});
    row.nDhcpState = CAMERA_INFO::kDhcpOn;
    EXPECT_EQ(CellText(row, 5, LANG_ENGLISH), c.gateway);
    EXPECT_EQ(CellText(row, 6, LANG_ENGLISH), c.dhcp);
    EXPECT_EQ(CellText(row, 7, LANG_ENGLISH), c.version);
    EXPECT_STREQ(row.szGateway, "192.168.0.1");
    EXPECT_STREQ(row.szVersion, "1.0");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnvouchedCells,
    ::testing::Values(UnvouchedCase{"None", 0, "192.168.0.1", "DHCP Enable", "1.0/ 2.0/ 3.0/ 4.0"},
                      UnvouchedCase{"All", 7, "-", "-", "-/ 2.0/ 3.0/ 4.0"},
                      UnvouchedCase{"VersionAloneAsAfterASetting", CAMERA_INFO::kUnvouchedVersion,
                                    "192.168.0.1", "DHCP Enable", "-/ 2.0/ 3.0/ 4.0"},
                      UnvouchedCase{"GatewayAlone", CAMERA_INFO::kUnvouchedGateway, "-",
                                    "DHCP Enable", "1.0/ 2.0/ 3.0/ 4.0"},
                      UnvouchedCase{"DhcpAlone", CAMERA_INFO::kUnvouchedDhcp, "192.168.0.1", "-",
                                    "1.0/ 2.0/ 3.0/ 4.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellText, AnUnvouchedVersionOfAModelWithOneVersionIsADash) {
    CAMERA_INFO row;
    FillRow(row, {.model = "TR-Y81",
                  .ip = "10.0.0.1",
                  .version = "1.23",
                  .unvouched = CAMERA_INFO::kUnvouchedVersion});
    EXPECT_EQ(CellText(row, 7, LANG_ENGLISH), "-");
}

TEST(CellText, EmptyFieldsGiveEmptyCells) {
    CAMERA_INFO row;
    FillRow(row, {.model = "TR-T58", .ip = "10.0.0.1", .mac = "02-00-00-00-00-01"});
    EXPECT_EQ(CellText(row, 5, LANG_ENGLISH), "");
    EXPECT_EQ(CellText(row, 6, LANG_ENGLISH), "");
    EXPECT_EQ(CellText(row, 7, LANG_ENGLISH), "");
}

// The camera's DHCP answer is kept as a state; the cell is made from it in the list's language,
// and an answer of neither kind (or one the neighbour table does not vouch for) as it stands.
TEST(DhcpText, TheStateInTheLanguageAnyOtherAnswerAsItCame) {
    const struct {
        const char* answer;
        std::int32_t state;
        int lang;
        const char* shown;
    } cases[] = {
        {"on", CAMERA_INFO::kDhcpOn, LANG_ENGLISH, "DHCP Enable"},
        {"on", CAMERA_INFO::kDhcpOn, LANG_JAPANESE, "DHCP"},
        {"off", CAMERA_INFO::kDhcpOff, LANG_ENGLISH, "DHCP Disable"},
        {"off", CAMERA_INFO::kDhcpOff, LANG_JAPANESE, "固定IP"},
        {"auto", CAMERA_INFO::kDhcpUnknown, LANG_JAPANESE, "auto"},
        {"-", CAMERA_INFO::kDhcpUnknown, LANG_ENGLISH, "-"},
        {"", CAMERA_INFO::kDhcpUnknown, LANG_ENGLISH, ""},
    };
    for (const auto& c : cases) {
        CAMERA_INFO row;
        FillRow(row, {.model = "TR-Y81", .ip = "10.0.0.1", .dhcp = c.answer});
        row.nDhcpState = c.state;
        EXPECT_EQ(DhcpText(row, c.lang), c.shown) << c.answer << " " << c.lang;
        EXPECT_EQ(CellText(row, 6, c.lang), c.shown) << c.answer << " " << c.lang;
    }
}

}  // namespace
