#include "result_list/Sort.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "res/Texts.h"
#include "support/TestRows.h"

namespace {

// Each row carries its tag in szRevLens, which no column sorts by.
RowFields Tagged(std::string tag, RowFields fields) {
    fields.revLens = std::move(tag);
    if (fields.model.empty()) fields.model = "TR-T58";
    return fields;
}

std::string Tags(const CameraTable& table) {
    std::string tags;
    for (int k = 0; k < table.m_nCameraCount; ++k) tags += table.m_cameraTable[k].szRevLens;
    return tags;
}

struct SortCase {
    const char* name;
    int column;
    std::vector<RowFields> rows;
    std::string ascending;
    std::string descending;
};

class SortCaseTest : public testing::TestWithParam<SortCase> {};

TEST_P(SortCaseTest, AscendingThenDescending) {
    const SortCase& c = GetParam();
    CameraTable table;
    FillTable(table, c.rows);
    SortCameraTable(table, c.column, LANG_ENGLISH);
    EXPECT_EQ(Tags(table), c.ascending);
    SortCameraTable(table, c.column, LANG_ENGLISH);
    EXPECT_EQ(Tags(table), c.descending);
    SortCameraTable(table, c.column, LANG_ENGLISH);
    EXPECT_EQ(Tags(table), c.ascending);

    // Whole rows moved: every field still belongs to its tag, the row stays valid.
    for (int k = 0; k < table.m_nCameraCount; ++k) {
        const CAMERA_INFO& row = table.m_cameraTable[k];
        const RowFields* fields = nullptr;
        for (const RowFields& s : c.rows)
            if (s.revLens == row.szRevLens) fields = &s;
        ASSERT_NE(fields, nullptr);
        CAMERA_INFO expected;
        FillRow(expected, *fields);
        EXPECT_STREQ(row.szModel, expected.szModel) << row.szRevLens;
        EXPECT_STREQ(row.szIp, expected.szIp) << row.szRevLens;
        EXPECT_EQ(row.nPrefixLen, expected.nPrefixLen) << row.szRevLens;
        EXPECT_STREQ(row.szMac, expected.szMac) << row.szRevLens;
        EXPECT_STREQ(row.szGateway, expected.szGateway) << row.szRevLens;
        EXPECT_STREQ(row.szDhcp, expected.szDhcp) << row.szRevLens;
        EXPECT_STREQ(row.szVersion, expected.szVersion) << row.szRevLens;
        EXPECT_STREQ(row.szRevSys, expected.szRevSys);
        EXPECT_STREQ(row.szRevCam, expected.szRevCam);
        EXPECT_TRUE(row.IsValid());
    }
}

const SortCase kSortCases[] = {
    {"Model",
     1,
     {Tagged("a", {.model = "TR-T58"}), Tagged("b", {.model = "TR-S54"}),
      Tagged("c", {.model = "TR-S548"}), Tagged("d", {.model = "カメラ"}),
      Tagged("e", {.model = "tr-a"}), Tagged("f", {.model = "TR-S54"})},
     "bfcaed",
     "deacbf"},
    {"IpNumeric",
     2,
     {Tagged("a", {.ip = "10.0.0.10"}), Tagged("b", {.ip = "10.0.0.2"}),
      Tagged("c", {.ip = "192.168.0.1"}), Tagged("d", {.ip = "172.16.0.1"}),
      Tagged("e", {.ip = "-"}), Tagged("f", {.ip = "10. 0.0.3"})},
     "ebfadc",
     "cdafbe"},
    {"IpConflictKeepsOrder",
     2,
     {Tagged("a", {.ip = "10.0.0.5"}), Tagged("b", {.ip = "10.0.0.1"}),
      Tagged("c", {.ip = "10.0.0.5"})},
     "bac",
     "acb"},
    {"MaskReversed",
     3,
     {Tagged("a", {.prefixLen = 16}), Tagged("b", {.prefixLen = 24}), Tagged("c", {.prefixLen = 8}),
      Tagged("d", {.prefixLen = 24})},
     "bdac",
     "cabd"},
    {"MacBytes",
     4,
     {Tagged("a", {.mac = "02-11-22-33-44-ff"}), Tagged("b", {.mac = "02-11-22-33-44-0a"}),
      Tagged("c", {.mac = "aa-00-00-00-00-00"}), Tagged("d", {.mac = "0a-ff-ff-ff-ff-ff"})},
     "badc",
     "cdab"},
    {"GatewayWithoutAddressFirst",
     5,
     {Tagged("a", {.gateway = "192.168.0.1"}),
      Tagged("b", {.gateway = "192.168.0.2", .unvouched = CAMERA_INFO::kUnvouchedGateway}),
      Tagged("c", {.gateway = "10.0.0.1"}), Tagged("d", {.gateway = ""}),
      Tagged("e", {.gateway = "172.16.0.1"})},
     "bdcea",
     "aecbd"},
    {"DhcpText",
     6,
     {Tagged("a", {.dhcp = "DHCP Enable"}), Tagged("b", {.dhcp = "DHCP Disable"}),
      Tagged("c", {.dhcp = "固定IP"}),
      Tagged("d", {.dhcp = "DHCP Enable", .unvouched = CAMERA_INFO::kUnvouchedDhcp}),
      Tagged("e", {.dhcp = ""})},
     "edbac",
     "cabde"},
    {"VersionFirstRevisionOnly",
     7,
     {Tagged("a", {.model = "TR-T303", .version = "2.00", .revSys = "0.01"}),
      Tagged("b", {.model = "TR-T303", .version = "1.00", .revSys = "9.99"}),
      Tagged("c", {.model = "TR-T303", .version = "2.00", .revSys = "0.00"}),
      Tagged("d", {.model = "TR-T303"})},
     "dbac",
     "acbd"},
    // A version the neighbour table did not vouch for sorts as its "-".
    {"VersionUnvouchedAsItsDash",
     7,
     {Tagged("a", {.version = "2.00"}),
      Tagged("b", {.version = "1.00", .unvouched = CAMERA_INFO::kUnvouchedVersion}),
      Tagged("c", {.version = "0.50"})},
     "bca",
     "acb"},
};

INSTANTIATE_TEST_SUITE_P(Comparisons, SortCaseTest, testing::ValuesIn(kSortCases),
                         [](const testing::TestParamInfo<SortCase>& info) {
                             return info.param.name;
                         });

struct IpKeyCase {
    const char* text;
    std::array<std::uint32_t, 4> key;
};

class ReadIpv4KeyTest : public testing::TestWithParam<IpKeyCase> {};

TEST_P(ReadIpv4KeyTest, ReadsFourNumbers) {
    const std::string text = GetParam().text;
    EXPECT_EQ(ReadIpv4Key(text.c_str(), 16), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadIpv4KeyTest,
                         testing::Values(IpKeyCase{"10.0.0.1", {10, 0, 0, 1}},
                                         IpKeyCase{"255.255.255.255", {255, 255, 255, 255}},
                                         IpKeyCase{" 10. 0.\t0. 1", {10, 0, 0, 1}},
                                         IpKeyCase{"", {0, 0, 0, 0}}, IpKeyCase{"-", {0, 0, 0, 0}},
                                         IpKeyCase{"10.0.0", {0, 0, 0, 0}},
                                         IpKeyCase{"10..0.1", {0, 0, 0, 0}},
                                         IpKeyCase{"1.2.3.4x", {1, 2, 3, 4}},
                                         IpKeyCase{"300.1.1.1", {300, 1, 1, 1}},
                                         IpKeyCase{"99999999999.1.1", {0, 0, 0, 0}}));

TEST(ReadIpv4Key, NeverReadsPastTheField) {
    // Sixteen bytes without a NUL, in a block of exactly that size.
    std::unique_ptr<char[]> field(new char[16]);
    std::memcpy(field.get(), "1111.2222.3333.4", 16);
    EXPECT_EQ(ReadIpv4Key(field.get(), 16), (std::array<std::uint32_t, 4>{1111, 2222, 3333, 4}));
    std::memcpy(field.get(), "4294967296999.1.", 16);
    EXPECT_EQ(ReadIpv4Key(field.get(), 16), (std::array<std::uint32_t, 4>{}));
}

TEST(ReadMacKey, ReadsSixBytesWithinTheField) {
    std::unique_ptr<char[]> field(new char[17]);
    std::memcpy(field.get(), "02-00-00-aa-BB-0c", 17);
    EXPECT_EQ(ReadMacKey(field.get(), 17),
              (std::array<std::uint8_t, 6>{0x02, 0x00, 0x00, 0xaa, 0xbb, 0x0c}));
    EXPECT_EQ(ReadMacKey(field.get(), 16), (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(ReadMacKey("02:00:00:aa:bb:0c", 18), (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(ReadMacKey("", 18), (std::array<std::uint8_t, 6>{}));
}

// The sort state of each column, in column order 1..7.
std::array<int*, 7> States(CameraTable& t) {
    return {&t.m_nSortModel,   &t.m_nSortIp,   &t.m_nSortMask,   &t.m_nSortMac,
            &t.m_nSortGateway, &t.m_nSortDhcp, &t.m_nSortVersion};
}

struct StateCase {
    int before;
    int after;
    bool sorts;
};

class SortStateTest : public testing::TestWithParam<StateCase> {};

TEST_P(SortStateTest, StepsTheClickedColumnOnly) {
    const StateCase& c = GetParam();
    for (int column = 1; column <= 7; ++column) {
        CameraTable table;
        // Two rows out of order in every column's ascending sense.
        FillTable(table, std::vector<RowFields>{Tagged("x", {.model = "TR-Z",
                                                             .ip = "10.0.0.9",
                                                             .prefixLen = 8,
                                                             .mac = "00-00-00-00-00-09",
                                                             .gateway = "10.0.0.9",
                                                             .dhcp = "Z",
                                                             .version = "9"}),
                                                Tagged("y", {.model = "TR-A",
                                                             .ip = "10.0.0.1",
                                                             .prefixLen = 24,
                                                             .mac = "00-00-00-00-00-01",
                                                             .gateway = "10.0.0.1",
                                                             .dhcp = "A",
                                                             .version = "1"})});
        auto states = States(table);
        for (int* s : states) *s = 7;  // a value no click changes
        *states[column - 1] = c.before;
        SortCameraTable(table, column, LANG_ENGLISH);
        for (int other = 1; other <= 7; ++other)
            EXPECT_EQ(*states[other - 1], other == column ? c.after : 7) << column;
        const bool sorted = Tags(table) == (c.after == 2 ? "xy" : "yx");
        if (c.sorts)
            EXPECT_TRUE(sorted) << column;
        else
            EXPECT_EQ(Tags(table), "xy") << column;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SortStateTest,
                         testing::Values(StateCase{-1, -1, false}, StateCase{0, 1, true},
                                         StateCase{1, 2, true}, StateCase{2, 1, true},
                                         StateCase{5, 5, false}));

TEST(SortCameraTable, ColumnsOutsideOneToSevenDoNothing) {
    CameraTable table;
    FillTable(table, std::vector<RowFields>{Tagged("b", {.ip = "10.0.0.2"}),
                                            Tagged("a", {.ip = "10.0.0.1"})});
    for (int column : {0, 8, -1, 100}) SortCameraTable(table, column, LANG_ENGLISH);
    EXPECT_EQ(Tags(table), "ba");
    for (int* s : States(table)) EXPECT_EQ(*s, 0);
}

TEST(SortCameraTable, OneCameraAlternatesTheState) {
    CameraTable table;
    FillTable(table, std::vector<RowFields>{Tagged("a", {.ip = "10.0.0.2"})});
    SortCameraTable(table, 2, LANG_ENGLISH);
    EXPECT_EQ(table.m_nSortIp, 1);
    SortCameraTable(table, 2, LANG_ENGLISH);
    EXPECT_EQ(table.m_nSortIp, 2);
    EXPECT_EQ(Tags(table), "a");
}

TEST(SortCameraTable, RowsBeyondTheCountStayPut) {
    CameraTable table;
    FillTable(table, std::vector<RowFields>{Tagged("c", {.ip = "10.0.0.3"}),
                                            Tagged("b", {.ip = "10.0.0.2"}),
                                            Tagged("a", {.ip = "10.0.0.1"})});
    table.m_nCameraCount = 2;
    SortCameraTable(table, 2, LANG_ENGLISH);
    EXPECT_EQ(Tags(table), "bc");
    EXPECT_STREQ(table.m_cameraTable[2].szRevLens, "a");
}

TEST(SortCameraTable, FullTableSorts) {
    CameraTable table;
    std::vector<RowFields> rows;
    rows.reserve(kCameraRows);
    for (int k = 0; k < kCameraRows; ++k)
        rows.push_back({.ip = "10.0." + std::to_string(k % 7) + "." + std::to_string(254 - k)});
    FillTable(table, rows);
    SortCameraTable(table, 2, LANG_ENGLISH);
    for (int k = 0; k + 1 < kCameraRows; ++k)
        EXPECT_LE(CompareRows(table.m_cameraTable[k], table.m_cameraTable[k + 1], 2, LANG_ENGLISH),
                  0)
            << k;
}

// The IP Setting column sorts by the text the list shows, which is the language's: "DHCP
// Disable" comes before "DHCP Enable", but "DHCP" (on) before "固定IP" (off).
TEST(SortDhcp, ByTheTextInTheLanguage) {
    for (const auto& [lang, ascending] : {std::pair{LANG_ENGLISH, std::string("BA")},
                                          std::pair{LANG_JAPANESE, std::string("AB")}}) {
        CameraTable table;
        FillTable(table, std::vector<RowFields>{Tagged("A", {.dhcp = "on"}),
                                                Tagged("B", {.dhcp = "off"})});
        table.m_cameraTable[0].nDhcpState = CAMERA_INFO::kDhcpOn;
        table.m_cameraTable[1].nDhcpState = CAMERA_INFO::kDhcpOff;
        SortCameraTable(table, 6, lang);
        EXPECT_EQ(Tags(table), ascending) << lang;
    }
}

}  // namespace
