/*
 * Checks how a table of cameras is turned into an aligned text table, JSON and CSV, and the
 * helpers beneath that measure display width, escape JSON strings and defuse control characters.
 * The fixtures fill a CameraTable, the tests change single fields of it, and the formatters' text
 * is compared whole or searched for a part. What is not known, or could not be vouched for, has
 * its own form in each output. The last tests give the table a terminal width and check that it
 * folds without cutting a value.
 */
#include "cli/OutputFormats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Sockets.h"
#include "res/Texts.h"
#include "result_list/Csv.h"
#include "support/Netns.h"
#include "support/TestRows.h"

namespace {

// getline drops the line ends, and the newline at the end of the text adds no empty last entry.
// The size is therefore the number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct WidthCase {
    const char* name;
    std::string text;
    std::size_t width;
};

class Width : public testing::TestWithParam<WidthCase> {};

TEST_P(Width, CountsTerminalColumns) {
    EXPECT_EQ(DisplayWidth(GetParam().text), GetParam().width);
}

// The width is neither bytes nor characters. "IPアドレス" is two letters of one column and four
// katakana of two, 10 in all; a combining accent adds nothing, so "e" with one stays at 1. Bytes
// that form no valid character take one column each, which makes the two bytes of a cut sequence
// 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Width,
    testing::Values(WidthCase{"Ascii", "IP Address", 10}, WidthCase{"Empty", "", 0},
                    WidthCase{"Kanji", "機種名", 6}, WidthCase{"Katakana", "IPアドレス", 10},
                    WidthCase{"Fullwidth", "ＡＢ", 4}, WidthCase{"Latin", "päß", 3},
                    WidthCase{"Combining", "e\u0301", 1}, WidthCase{"InvalidByte", "a\xff", 2},
                    WidthCase{"CutSequence", "\xe6\xa9", 2}),
    [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// json is the complete literal, with the quotes around it.
struct EscapeCase {
    const char* name;
    std::string text;
    std::string json;
};

class Escape : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, GivesAValidJsonString) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Escape,
    testing::Values(
        EscapeCase{"Plain", "TR-T58", "\"TR-T58\""},
        EscapeCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        EscapeCase{"LineEndsAndTab", "a\r\n\tb", "\"a\\r\\n\\tb\""},
        EscapeCase{"OtherControls", std::string("a\x01\x1f\x7f", 4) + std::string(1, '\0'),
                   "\"a\\u0001\\u001f\\u007f\\u0000\""},
        EscapeCase{"Utf8PassesThrough", "機種名 é", "\"機種名 é\""},
        EscapeCase{"Latin1ByteReplaced", "caf\xe9", "\"caf\xef\xbf\xbd\""},
        EscapeCase{"OverlongReplaced", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"SurrogateReplaced", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"CutAtTheEnd", "ab\xe6\xa9", "\"ab\xef\xbf\xbd\xef\xbf\xbd\""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Control characters become a question mark, whether they are one byte, like the escape character,
// or the two-byte form C2 9B. A bare 9B is no valid UTF-8 and becomes U+FFFD instead. The literal
// is split after \x9b because the 1 that follows would otherwise be read as part of the
// hexadecimal escape.
TEST(TerminalText, ControlsCannotReachTheTerminal) {
    EXPECT_EQ(TerminalText("TR\x1b[2J-\x9b"
                           "1\xc2\x9b機"),
              "TR?[2J-\xef\xbf\xbd"
              "1?機");
}

// Three cameras as a search with details leaves them: one with everything, one behind a
// neighbour mismatch with four revisions, one without details; row 1 is free.
class Formats : public testing::Test {
  protected:
    // The rows are filled in order, so the entry called unused holds the place of row 1 until it
    // is cleared below. Fields not named in an entry stay unset, as most do in the last camera.
    void SetUp() override {
        FillTable(table, std::vector<RowFields>{{.model = "TR-T58",
                                                 .ip = "192.168.0.20",
                                                 .prefixLen = 24,
                                                 .mac = "02-00-00-00-00-01",
                                                 .gateway = "192.168.0.1",
                                                 .dhcp = "DHCP Disable",
                                                 .version = "1.20"},
                                                {.model = "unused"},
                                                {.model = "TR-T303",
                                                 .ip = "10.1.0.7",
                                                 .prefixLen = 16,
                                                 .mac = "02-00-00-00-00-02",
                                                 .gateway = "10.1.0.1",
                                                 .dhcp = "on",
                                                 .version = "1.0",
                                                 .revSys = "2.0",
                                                 .revCam = "3.0",
                                                 .revLens = "4.0",
                                                 .unvouched = 7},
                                                {.model = "TR-A5 \"x\"",
                                                 .ip = "10.0.0.1",
                                                 .prefixLen = 8,
                                                 .mac = "02-00-00-00-00-03"}});
        // A gap in the middle shows that free rows are skipped while later cameras keep their
        // numbers.
        table.m_cameraTable[1].Clear();
        // The DHCP setting is held twice: a text, which the table prints, and this state, which
        // matches the true, false or null of the JSON. The last camera gets no state and comes out
        // as null.
        table.m_cameraTable[0].nDhcpState = CAMERA_INFO::kDhcpOff;
        table.m_cameraTable[0].dwIfIndex = 2;
        // Behind the mismatch the search marked the details it could not vouch for; the row
        // keeps what the camera answered.
        table.m_cameraTable[2].nDhcpState = CAMERA_INFO::kDhcpOn;
        table.m_cameraTable[2].bNeighbourMismatch = 1;
        table.m_cameraTable[2].dwIfIndex = 3;
        table.m_cameraTable[3].dwIfIndex = 9;
    }
    // Stands in for the lookup of an interface's name. An index it does not know, such as 9 in the
    // last row, gives an empty string, which the JSON shows as null.
    static std::string Name(std::uint32_t ifIndex) {
        const std::map<std::uint32_t, std::string> names = {{2, "eth0"}, {3, "enp3s0"}};
        const auto found = names.find(ifIndex);
        return found == names.end() ? std::string() : found->second;
    }
    // GoogleTest builds a new fixture for each test, so a change to the table in one does not
    // reach the next.
    CameraTable table;
};

// A prefix above 32 in a reply: neither the prefix nor a mask is known.
TEST_F(Formats, JsonHasNoPrefixOrMaskAboveThirtyTwo) {
    // The first value past the limit, the largest that fits a byte and the largest int. None of
    // them may reach the calculation of a mask.
    for (const int prefix : {33, 255, 0x7FFFFFFF}) {
        table.m_cameraTable[3].nPrefixLen = prefix;
        const std::string json = FormatJson(table, Name);
        EXPECT_NE(json.find("{\"model\":\"TR-A5 \\\"x\\\"\",\"ip\":\"10.0.0.1\",\"prefix\":null,"
                            "\"mask\":null,"),
                  std::string::npos)
            << json;
        // The CSV has no null: the mask between the address and the MAC is an empty quoted field.
        EXPECT_NE(FormatCsv(table, LANG_ENGLISH).find("\"10.0.0.1\",\"\",\"02-00-00-00-00-03\""),
                  std::string::npos);
    }
    // 32 is the highest prefix that counts, and its mask has all bits set.
    table.m_cameraTable[3].nPrefixLen = 32;
    EXPECT_NE(FormatJson(table, Name).find("\"prefix\":32,\"mask\":\"255.255.255.255\""),
              std::string::npos);
}

// There are two kinds of missing revisions. A camera with a single version has null for the whole
// member; the four-revision camera behind the mismatch keeps the object, with null for each part.
// Its gateway, DHCP setting and version are null too, although the row holds text for them.
TEST_F(Formats, JsonHasTypedFieldsAndNullsForWhatIsNotKnown) {
    // The first camera was asked from a temporary address; the others were not asked.
    table.m_cameraTable[0].dwReachedFrom = 0xC0A800FEu;  // 192.168.0.254
    EXPECT_EQ(
        FormatJson(table, Name),
        "[\n"
        "{\"model\":\"TR-T58\",\"ip\":\"192.168.0.20\",\"prefix\":24,\"mask\":\"255.255.255.0\","
        "\"mac\":\"02-00-00-00-00-01\",\"gateway\":\"192.168.0.1\",\"dhcp\":false,"
        "\"version\":\"1.20\",\"revisions\":null,\"neighbour_mismatch\":false,"
        "\"interface\":\"eth0\",\"reached_from\":\"192.168.0.254\"},\n"
        "{\"model\":\"TR-T303\",\"ip\":\"10.1.0.7\",\"prefix\":16,\"mask\":\"255.255.0.0\","
        "\"mac\":\"02-00-00-00-00-02\",\"gateway\":null,\"dhcp\":null,\"version\":null,"
        "\"revisions\":{\"network\":null,\"system\":null,\"camera\":null,\"lens\":null},"
        "\"neighbour_mismatch\":true,\"interface\":\"enp3s0\",\"reached_from\":null},\n"
        "{\"model\":\"TR-A5 \\\"x\\\"\",\"ip\":\"10.0.0.1\",\"prefix\":8,\"mask\":\"255.0.0.0\","
        "\"mac\":\"02-00-00-00-00-03\",\"gateway\":null,\"dhcp\":null,\"version\":null,"
        "\"revisions\":null,\"neighbour_mismatch\":false,\"interface\":null,"
        "\"reached_from\":null}\n"
        "]\n");
}

TEST_F(Formats, JsonRevisionsOfACameraWithoutMismatch) {
    // The flag and the marks both have to go before the row's details count as vouched for.
    table.m_cameraTable[2].bNeighbourMismatch = 0;
    table.m_cameraTable[2].nUnvouched = 0;
    CopyText(table.m_cameraTable[2].szVersion, "1.0");
    CopyText(table.m_cameraTable[2].szDhcp, "on");
    table.m_cameraTable[2].nDhcpState = CAMERA_INFO::kDhcpOn;
    // One empty revision becomes null by itself and leaves the other three as they are. The
    // camera's version text is what appears as the network revision.
    CopyText(table.m_cameraTable[2].szRevCam, "");
    const std::string json = FormatJson(table, Name);
    EXPECT_NE(json.find("\"version\":\"1.0\",\"revisions\":{\"network\":\"1.0\",\"system\":"
                        "\"2.0\",\"camera\":null,\"lens\":\"4.0\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"dhcp\":true"), std::string::npos) << json;
}

TEST_F(Formats, JsonOfNoCameraIsAnEmptyArray) {
    table.ClearRows();
    EXPECT_EQ(FormatJson(table, Name), "[]\n");
    table.m_nCameraCount = 0;
    // With no camera there is no interface to look up, so a null lookup is accepted here.
    EXPECT_EQ(FormatJson(table, nullptr), "[]\n");
}

// Python reads the text back as JSON and prints each camera's keys and the type of each value.
TEST_F(Formats, JsonReadsBackWithPython) {
    // A machine without Python skips the test instead of failing it.
    if (!nt_test::RunCommand("command -v python3 >/dev/null 2>&1").Ok())
        GTEST_SKIP() << "python3 is not installed";
    // A control character, an invalid byte, a quote and a backslash in one model name: the text
    // stays valid JSON only if each of them is escaped or replaced.
    CopyText(table.m_cameraTable[3].szModel, "TR\x01\xff\"\\");
    // mkstemp writes the name it chose over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/nt_json_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp has created the file; the stream below opens it again by name, so the descriptor is
    // not needed.
    close(fd);
    { std::ofstream(path, std::ios::binary) << FormatJson(table, Name); }
    // The stream that wrote the file was a temporary and is closed by now, so Python sees the
    // whole text. ascii() keeps the printed model name to plain characters, whatever the locale.
    const nt_test::CommandResult result = nt_test::RunCommand(
        std::string("python3 -c \"import json,sys\n"
                    "for o in json.load(open(sys.argv[1],encoding='utf-8')):\n"
                    "  print(' '.join(k+':'+type(v).__name__ for k,v in o.items()))\n"
                    "  print(ascii(o['model']))\" ") +
        path);
    // Removed ahead of the assertions, which may leave the test early and would then leave the
    // file behind.
    std::remove(path);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.output,
              "model:str ip:str prefix:int mask:str mac:str gateway:str dhcp:bool version:str "
              "revisions:NoneType neighbour_mismatch:bool interface:str reached_from:NoneType\n"
              "'TR-T58'\n"
              "model:str ip:str prefix:int mask:str mac:str gateway:NoneType dhcp:NoneType "
              "version:NoneType revisions:dict neighbour_mismatch:bool interface:str "
              "reached_from:NoneType\n"
              "'TR-T303'\n"
              "model:str ip:str prefix:int mask:str mac:str gateway:NoneType dhcp:NoneType "
              "version:NoneType revisions:NoneType neighbour_mismatch:bool interface:NoneType "
              "reached_from:NoneType\n"
              "'TR\\x01\\ufffd\"\\\\'\n");
}

TEST_F(Formats, CsvIsTheWindowsCopy) {
    // The CSV must equal BuildCsv's text byte for byte in both languages. BuildCsv is not given
    // the lookup, so interface names have no part in it.
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE})
        EXPECT_EQ(FormatCameras(OutputFormat::Csv, table, lang, Name), BuildCsv(table, lang));
}

// The number comes from the row's place, so 002 is missing. A dash stands for a value that was
// held back; one that was never learnt is left empty, and the last line simply ends after its MAC.
// Each column is as wide as its longest cell plus two blanks: TR-A5 "x" has 9 columns, so the
// addresses start 11 columns after the model.
TEST_F(Formats, EnglishTable) {
    EXPECT_EQ(FormatCameras(OutputFormat::Table, table, LANG_ENGLISH, Name),
              "No.  Model      IP Address    Subnet Mask    MAC Address        Default Gateway  "
              "IP Setting    Version\n"
              "001  TR-T58     192.168.0.20  255.255.255.0  02-00-00-00-00-01  192.168.0.1      "
              "DHCP Disable  1.20\n"
              "003  TR-T303    10.1.0.7      255.255.0.0    02-00-00-00-00-02  -                "
              "-             -/ 2.0/ 3.0/ 4.0\n"
              "004  TR-A5 \"x\"  10.0.0.1      255.0.0.0      02-00-00-00-00-03\n");
}

// Columns counted the way a terminal draws them: the CJK characters of these texts take two
// columns each, everything else one.
std::size_t TerminalColumns(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        // The first byte of a UTF-8 character tells its length. The text must be valid and start
        // on a character, or the steps would land inside one.
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Taking three bytes to mean two columns holds for the Japanese texts used here: "IP設定" is
        // 1 + 1 + 2 + 2 = 6. This count does not use DisplayWidth, so an error there would show up
        // as columns out of line.
        columns += length == 3 ? 2 : 1;
        i += length;
    }
    return columns;
}

TEST_F(Formats, JapaneseTableLinesUpByDisplayColumns) {
    // Gives the row a wide cell as well, so that padding after Japanese text is checked in the
    // rows and not in the header alone.
    CopyText(table.m_cameraTable[0].szDhcp, "固定IP");
    const std::vector<std::string> lines =
        Lines(FormatCameras(OutputFormat::Table, table, LANG_JAPANESE, Name));
    // The header and three cameras; the loop below reads lines[1].
    ASSERT_EQ(lines.size(), 4u);
    // Each cell starts at the column where its header starts.
    const std::vector<std::string> headers = {"No.",         "機種名",
                                              "IPアドレス",  "サブネットマスク",
                                              "MACアドレス", "デフォルトゲートウェイ",
                                              "IP設定",      "バージョン"};
    const std::vector<std::string> first = {
        "001",         "TR-T58", "192.168.0.20", "255.255.255.0", "02-00-00-00-00-01",
        "192.168.0.1", "固定IP", "1.20"};
    // Each search goes on from the last hit, which keeps the matches in column order and avoids
    // finding a value in an earlier cell.
    std::size_t headerAt = 0;
    std::size_t cellAt = 0;
    for (std::size_t column = 0; column < headers.size(); ++column) {
        headerAt = lines[0].find(headers[column], headerAt);
        cellAt = lines[1].find(first[column], cellAt);
        ASSERT_NE(headerAt, std::string::npos) << headers[column];
        ASSERT_NE(cellAt, std::string::npos) << first[column];
        // The positions found are byte offsets and cannot be compared directly: "機種名" is nine
        // bytes but six columns. The text before each hit is measured in columns instead.
        EXPECT_EQ(TerminalColumns(lines[0].substr(0, headerAt)),
                  TerminalColumns(lines[1].substr(0, cellAt)))
            << "column " << column;
    }
    // Padding must not be left at the end of a line, where it could wrap on a narrow terminal.
    for (const std::string& line : lines) EXPECT_NE(line.back(), ' ') << line;
}

// Without rows the widths come from the headers alone, with two blanks between them.
TEST_F(Formats, EmptyTableIsTheHeaderLine) {
    table.ClearRows();
    EXPECT_EQ(Lines(FormatTable(table, LANG_ENGLISH)),
              std::vector<std::string>({"No.  Model  IP Address  Subnet Mask  MAC Address  "
                                        "Default Gateway  IP Setting  Version"}));
}

}  // namespace

namespace {

// Cameras with every detail, a four-revision model among them, as a search with the password
// leaves them: wider than 80 columns in English.
class NarrowTerminal : public testing::Test {
  protected:
    void SetUp() override {
        FillTable(table, std::vector<RowFields>{{.model = "TR-Y571TQ",
                                                 .ip = "10.77.0.12",
                                                 .prefixLen = 24,
                                                 .mac = "02-4E-54-00-01-12",
                                                 .gateway = "10.77.0.1",
                                                 .dhcp = "DHCP Enable",
                                                 .version = "1.84"},
                                                {.model = "TR-T303H",
                                                 .ip = "10.78.0.20",
                                                 .prefixLen = 24,
                                                 .mac = "02-4E-54-00-01-20",
                                                 .gateway = "10.78.0.1",
                                                 .dhcp = "DHCP Disable",
                                                 .version = "1.12",
                                                 .revSys = "2.03",
                                                 .revCam = "3.01",
                                                 .revLens = "1.07"}});
    }
    CameraTable table;
};

TEST_F(NarrowTerminal, TheTableFitsEightyColumnsWithEveryValueWhole) {
    const std::string wide = FormatTable(table, LANG_ENGLISH);
    // If the unfolded table fitted into 80 columns, the comparison below would prove nothing about
    // folding.
    ASSERT_GT(Lines(wide)[0].size(), 80u) << wide;
    // The columns up to Default Gateway take 77. IP Setting would need two blanks and 12 more, 91
    // in all, so it and Version move to a second line with their headers as labels. That line is
    // indented by five columns and starts beneath the model.
    EXPECT_EQ(Lines(FormatTable(table, LANG_ENGLISH, 80)),
              (std::vector<std::string>{
                  "No.  Model      IP Address  Subnet Mask    MAC Address        Default Gateway",
                  "001  TR-Y571TQ  10.77.0.12  255.255.255.0  02-4E-54-00-01-12  10.77.0.1",
                  "     IP Setting: DHCP Enable  Version: 1.84",
                  "002  TR-T303H   10.78.0.20  255.255.255.0  02-4E-54-00-01-20  10.78.0.1",
                  "     IP Setting: DHCP Disable  Version: 1.12/ 2.03/ 3.01/ 1.07",
              }));
    // A terminal wide enough, or none, keeps the one line per camera.
    EXPECT_EQ(FormatTable(table, LANG_ENGLISH, 200), wide);
    EXPECT_EQ(FormatTable(table, LANG_ENGLISH, 0), wide);
}

TEST_F(NarrowTerminal, EveryLineFitsInBothLanguages) {
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        // 60 is too narrow even for the columns that fit at 80, so more of them have to move down.
        for (const std::size_t width : {80u, 60u}) {
            const std::string text = FormatTable(table, lang, width);
            // Measured in display columns, because Japanese text has more bytes than columns and
            // would fail a plain length check.
            for (const std::string& line : Lines(text))
                EXPECT_LE(DisplayWidth(line), width) << lang << ": " << line;
            // Each camera's version is on one line, whole.
            EXPECT_NE(text.find("1.12/ 2.03/ 3.01/ 1.07"), std::string::npos) << text;
        }
    }
}

TEST_F(NarrowTerminal, TheToolFitsTheTerminalStandardOutputIs) {
    // The width given to FormatCameras has to reach FormatTable. The table shows no interface
    // names, so the lookup can be empty.
    EXPECT_EQ(FormatCameras(OutputFormat::Table, table, LANG_ENGLISH, {}, 80),
              FormatTable(table, LANG_ENGLISH, 80));
    // The other formats are for programs: never folded.
    EXPECT_EQ(FormatCameras(OutputFormat::Csv, table, LANG_ENGLISH, {}, 80),
              FormatCsv(table, LANG_ENGLISH));
}

}  // namespace
