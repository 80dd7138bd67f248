#include "result_list/Csv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "res/Texts.h"
#include "result_list/ListText.h"
#include "result_list/Sort.h"
#include "support/FakeClipboard.h"
#include "support/ListHeaders.h"
#include "support/Netns.h"
#include "support/Rfc4180.h"
#include "support/TestRows.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

Records ParseCsv(const std::string& text) {
    return ParseRfc4180(text).value_or(Records{{"<no RFC 4180 text>"}});
}

bool HavePython() {
    return nt_test::RunCommand("command -v python3 >/dev/null 2>&1").Ok();
}

// Python's csv module reads the text back; fields come out separated by 0x1f, records by 0x1e.
Records ParseWithPython(const std::string& text) {
    char path[] = "/tmp/nt_csv_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    { std::ofstream(path, std::ios::binary) << text; }
    const std::string out =
        nt_test::RunCommand(
            std::string("python3 -c \"import csv,sys\n"
                        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),"
                        "strict=True))\n"
                        "sys.stdout.write(''.join(chr(31).join(r)+chr(30) for r in rows))\" ") +
            path)
            .output;
    std::remove(path);
    Records records;
    std::vector<std::string> record;
    std::string field;
    for (char c : out) {
        if (c == '\x1f') {
            record.push_back(field);
            field.clear();
        } else if (c == '\x1e') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    return records;
}

const char kEnglishHeaderLine[] =
    "\"No.\",\"Model\",\"IP Address\",\"Subnet Mask\",\"MAC Address\",\"Default Gateway\","
    "\"IP Setting\",\"    Version\"\r\n";

class CsvTest : public testing::Test {
  protected:
    void Show(const std::vector<RowFields>& rows) { FillTable(table, rows); }
    CameraTable table;
    FakeClipboard clipboard;
};

TEST_F(CsvTest, EmptyListGivesTheHeaderLineAlone) {
    EXPECT_EQ(BuildCsv(table, LANG_ENGLISH), kEnglishHeaderLine);
}

TEST_F(CsvTest, JapaneseHeadersExact) {
    EXPECT_EQ(BuildCsv(table, LANG_JAPANESE),
              "\"No.\",\"機種名\",\"IPアドレス\",\"サブネットマスク\",\"MACアドレス\","
              "\"デフォルトゲートウェイ\",\"IP設定\",\"    バージョン\"\r\n");
}

TEST_F(CsvTest, ThreeCamerasGiveFourLinesOfEightFields) {
    Show({{.model = "TR-T58",
           .ip = "192.168.0.20",
           .prefixLen = 24,
           .mac = "02-00-00-00-00-01",
           .gateway = "192.168.0.1",
           .dhcp = "DHCP Disable",
           .version = "1.20"},
          {.model = "TR-T303",
           .ip = "192.168.0.10",
           .prefixLen = 16,
           .mac = "02-00-00-00-00-02",
           // Details the neighbour table did not vouch for: the camera's answers, marked.
           .gateway = "192.168.0.1",
           .dhcp = "DHCP Enable",
           .version = "1.0",
           .revSys = "2.0",
           .revCam = "3.0",
           .revLens = "4.0",
           .unvouched = CAMERA_INFO::kUnvouchedGateway | CAMERA_INFO::kUnvouchedDhcp},
          {.model = "TR-A5", .ip = "10.0.0.1", .prefixLen = 8, .mac = "02-00-00-00-00-03"}});
    const std::string csv = BuildCsv(table, LANG_ENGLISH);
    EXPECT_EQ(csv, std::string(kEnglishHeaderLine) +
                       "\"001\",\"TR-T58\",\"192.168.0.20\",\"255.255.255.0\","
                       "\"02-00-00-00-00-01\",\"192.168.0.1\",\"DHCP Disable\",\"1.20\"\r\n"
                       "\"002\",\"TR-T303\",\"192.168.0.10\",\"255.255.0.0\","
                       "\"02-00-00-00-00-02\",\"-\",\"-\",\"1.0/ 2.0/ 3.0/ 4.0\"\r\n"
                       "\"003\",\"TR-A5\",\"10.0.0.1\",\"255.0.0.0\","
                       "\"02-00-00-00-00-03\",\"\",\"\",\"\"\r\n");
    const Records records = ParseCsv(csv);
    ASSERT_EQ(records.size(), 4u);
    for (const auto& record : records) EXPECT_EQ(record.size(), 8u);
}

TEST_F(CsvTest, LinesFollowTheSortedOrderAndNumbersCountFromTheTop) {
    Show({{.model = "TR-T58", .ip = "10.0.0.3"},
          {.model = "TR-G2", .ip = "10.0.0.1"},
          {.model = "TR-S54", .ip = "10.0.0.2"}});
    SortCameraTable(table, 2, LANG_ENGLISH);
    const Records records = ParseCsv(BuildCsv(table, LANG_ENGLISH));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1][0], "001");
    EXPECT_EQ(records[1][1], "TR-G2");
    EXPECT_EQ(records[2][0], "002");
    EXPECT_EQ(records[2][1], "TR-S54");
    EXPECT_EQ(records[3][0], "003");
    EXPECT_EQ(records[3][1], "TR-T58");
}

TEST_F(CsvTest, QuotesAndCommasReadBackExactly) {
    Show({{.model = "TR-\"X\",1", .ip = "10.0.0.1", .dhcp = "固定IP", .version = "\""},
          {.model = "a,b,,c", .ip = "10.0.0.2", .gateway = "\"\"", .version = "x\r\ny"}});
    const std::string csv = BuildCsv(table, LANG_JAPANESE);

    const Records expected = {
        kJapaneseHeaders,
        {"001", "TR-\"X\",1", "10.0.0.1", "255.255.255.0", "", "", "固定IP", "\""},
        {"002", "a,b,,c", "10.0.0.2", "255.255.255.0", "", "\"\"", "", "x\r\ny"}};
    EXPECT_EQ(ParseCsv(csv), expected);
    if (HavePython()) {
        EXPECT_EQ(ParseWithPython(csv), expected);
    } else {
        std::printf("python3 not found: CSV read back by the test's own reader only\n");
    }
}

// A cell a spreadsheet would run as a formula is written with a leading apostrophe, inside
// the usual quotes; the "-" of a neighbour mismatch and every other cell stay as they are.
struct FormulaCase {
    const char* name;
    std::string cell;
    std::string field;  // as it stands in the CSV text
};

void PrintTo(const FormulaCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvFormulaTest : public testing::TestWithParam<FormulaCase> {};

TEST_P(CsvFormulaTest, FormulaCellsGetAnApostrophe) {
    const FormulaCase& c = GetParam();
    CameraTable table;
    FillTable(table, std::vector<RowFields>{{.model = c.cell, .prefixLen = 0, .gateway = "-"}});
    const std::string csv = BuildCsv(table, LANG_ENGLISH);
    EXPECT_EQ(csv, std::string(kEnglishHeaderLine) + "\"001\"," + c.field +
                       ",\"\",\"0.0.0.0\",\"\",\"-\",\"\",\"\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cells, CsvFormulaTest,
                         ::testing::Values(FormulaCase{"Equals", "=HYPERLINK(\"http://x\")",
                                                       "\"'=HYPERLINK(\"\"http://x\"\")\""},
                                           FormulaCase{"Plus", "+1", "\"'+1\""},
                                           FormulaCase{"Minus", "-5", "\"'-5\""},
                                           FormulaCase{"DoubleMinus", "--", "\"'--\""},
                                           FormulaCase{"At", "@SUM(A1)", "\"'@SUM(A1)\""},
                                           FormulaCase{"DashAlone", "-", "\"-\""},
                                           FormulaCase{"Empty", "", "\"\""},
                                           FormulaCase{"EqualsInside", "a=b", "\"a=b\""},
                                           FormulaCase{"BlankBeforeEquals", " =1", "\" =1\""},
                                           FormulaCase{"Model", "TR-Y81", "\"TR-Y81\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CsvTest, RowsNotHoldingACameraAreLeftOut) {
    // A search in progress: the count still says three, the middle row is free again.
    Show({{.model = "TR-T58", .ip = "10.0.0.3"},
          {.model = "TR-G2", .ip = "10.0.0.1"},
          {.model = "TR-S54", .ip = "10.0.0.2"}});
    table.m_cameraTable[1].Clear();
    const Records records = ParseCsv(BuildCsv(table, LANG_ENGLISH));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1][1], "TR-T58");
    EXPECT_EQ(records[2][0], "003");
    EXPECT_EQ(records[2][1], "TR-S54");
}

TEST_F(CsvTest, CopyPutsTheTextOnTheClipboard) {
    Show({{.model = "TR-T58", .ip = "10.0.0.3"}});
    CopyListAsCsv(table, LANG_ENGLISH, clipboard);
    ASSERT_EQ(clipboard.texts.size(), 1u);
    EXPECT_EQ(clipboard.texts[0], BuildCsv(table, LANG_ENGLISH));
    EXPECT_EQ(clipboard.texts[0].substr(clipboard.texts[0].size() - 2), "\r\n");
}

// The table's own CSV is byte for byte the copy of the list that shows the same table, in
// either language, formula guard and quotes included.
struct KeyCase {
    bool control;
    int key;
    bool copies;
};

class CopyShortcutTest : public testing::TestWithParam<KeyCase> {};

TEST_P(CopyShortcutTest, OnlyControlC) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(IsCopyShortcut(c.control, c.key), c.copies);
    const CameraTable table;
    FakeClipboard clipboard;
    EXPECT_EQ(OnListKeyDown(table, LANG_ENGLISH, clipboard, c.control, c.key), c.copies);
    EXPECT_EQ(clipboard.texts.size(), c.copies ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, CopyShortcutTest,
                         testing::Values(KeyCase{true, 0x43, true}, KeyCase{false, 0x43, false},
                                         KeyCase{true, 0x44, false}, KeyCase{true, 0x56, false},
                                         KeyCase{true, 0x63, false}, KeyCase{true, 0x11, false},
                                         KeyCase{false, 0, false}));

}  // namespace
