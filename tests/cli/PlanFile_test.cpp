/*
 * Feeds plan texts to ParsePlan and files on disk to ReadPlanFile, and compares what comes back as
 * plain text. Entries are turned into one line each by the two Shown overloads, and refusals into
 * the user's wording by PlanRefusalText, so a change of wording, order or line number fails here.
 * Two tables carry most cases, one of plans taken whole and one of plans refused. The later tests
 * cover the camera limit, the checks made on a file before its text is parsed, and the way from a
 * camera table through FormatPlan back into ParsePlan.
 */
#include "cli/PlanFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TestRows.h"

namespace {

struct Entry {
    int line;
    const char* mac;
    const char* address;
    const char* mask;
    const char* gateway;
};

struct AcceptedCase {
    const char* name;
    std::string text;
    std::vector<Entry> entries;
};

// Both overloads must give the same layout, since the tests compare their results as strings.
// Comparing text rather than numbers also makes a failure readable: it prints two full lines with
// dotted addresses.
std::string Shown(const PlanEntry& entry) {
    return std::to_string(entry.line) + " " + entry.mac + " " + Ipv4Text(entry.address) + " " +
           Ipv4Text(entry.mask) + " " + Ipv4Text(entry.gateway);
}

// Joins the texts as they stand, without parsing them, so a wrongly written expectation shows up
// as a mismatch instead of being normalised away. Keep the field order and the single spaces in
// step with the overload above.
std::string Shown(const Entry& entry) {
    return std::to_string(entry.line) + " " + entry.mac + " " + entry.address + " " + entry.mask +
           " " + entry.gateway;
}

class PlanAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(PlanAccepted, GivesEveryCameraWithItsLine) {
    const AcceptedCase& c = GetParam();
    const PlanParse plan = ParsePlan(c.text);
    // Each refusal is reported as its own failure before the size check below can end the test, so
    // the reason a plan was turned down is seen and not just a wrong count.
    for (const PlanRefusal& refusal : plan.refusals)
        ADD_FAILURE() << "refused: " << PlanRefusalText(refusal);
    EXPECT_TRUE(plan.Accepted());
    // This has to stop the test on a mismatch: the loop uses one index for both vectors and would
    // read past the end of the shorter one.
    ASSERT_EQ(plan.entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i)
        EXPECT_EQ(Shown(plan.entries[i]), Shown(c.entries[i])) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanAccepted,
    testing::Values(
        AcceptedCase{"CommasNoHeader",
                     "02:00:00:00:00:01,192.168.1.11,255.255.255.0,192.168.1.1\n"
                     "02:00:00:00:00:02,192.168.1.12,255.255.255.0,192.168.1.1\n",
                     {{1, "02-00-00-00-00-01", "192.168.1.11", "255.255.255.0", "192.168.1.1"},
                      {2, "02-00-00-00-00-02", "192.168.1.12", "255.255.255.0", "192.168.1.1"}}},
        // As a spreadsheet of a European locale saves it: semicolons, CR LF, a byte order
        // mark, a header of its own words, quoted fields.
        AcceptedCase{"SemicolonsHeaderCrLfBom",
                     "\xEF\xBB\xBF\"MAC Address\";\"IP\";\"Mask\";\"Gateway\"\r\n"
                     "\"02-00-00-AA-BB-CC\";\"10.1.2.3\";\"255.255.0.0\";\"10.1.0.1\"\r\n",
                     {{2, "02-00-00-aa-bb-cc", "10.1.2.3", "255.255.0.0", "10.1.0.1"}}},
        // Lines ended by a CR alone, as older spreadsheets save them.
        AcceptedCase{"CarriageReturnsAlone",
                     "mac,ip,mask,gateway\r"
                     "02:00:00:00:00:01,192.168.1.11,/24,192.168.1.1\r"
                     "\r"
                     "02:00:00:00:00:02,192.168.1.12,/24,192.168.1.1\r",
                     {{2, "02-00-00-00-00-01", "192.168.1.11", "255.255.255.0", "192.168.1.1"},
                      {4, "02-00-00-00-00-02", "192.168.1.12", "255.255.255.0", "192.168.1.1"}}},
        AcceptedCase{"PrefixMasksAndNoGateway",
                     "mac,ip,mask,gateway\n"
                     "02:00:00:00:00:01,172.16.5.9,/16,0.0.0.0\n"
                     "02:00:00:00:00:02,192.168.7.201,/30,0.0.0.0\n",
                     {{2, "02-00-00-00-00-01", "172.16.5.9", "255.255.0.0", "0.0.0.0"},
                      {3, "02-00-00-00-00-02", "192.168.7.201", "255.255.255.252", "0.0.0.0"}}},
        // Comments, blank lines, a spreadsheet's empty row and its unused columns; the line
        // numbers stay the file's.
        AcceptedCase{"CommentsBlanksAndEmptyColumns",
                     "# site A, first floor\n"
                     "\n"
                     "   \t\n"
                     ",,,\n"
                     "  02:00:00:00:00:0a , 192.168.1.21 ,255.255.255.0, 192.168.1.1 ,,\n"
                     "#02:00:00:00:00:0b,192.168.1.22,255.255.255.0,192.168.1.1\n"
                     "02:00:00:00:00:0c,192.168.1.23,255.255.255.0,192.168.1.1",
                     {{5, "02-00-00-00-00-0a", "192.168.1.21", "255.255.255.0", "192.168.1.1"},
                      {7, "02-00-00-00-00-0c", "192.168.1.23", "255.255.255.0", "192.168.1.1"}}}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

// The refusals are expected complete and in order, so a case also fails when the parser reports
// one fault too many.
struct RefusedCase {
    const char* name;
    std::string text;
    std::vector<std::string> refusals;  // as PlanRefusalText tells them
};

class PlanRefused : public testing::TestWithParam<RefusedCase> {};

// The whole list is compared at once. Accepted is checked apart from it, because a plan with no
// bad line can be refused too: an empty text gives a refusal that names no line.
TEST_P(PlanRefused, NamesEachLineAndWhy) {
    const RefusedCase& c = GetParam();
    const PlanParse plan = ParsePlan(c.text);
    EXPECT_FALSE(plan.Accepted());
    std::vector<std::string> said;
    for (const PlanRefusal& refusal : plan.refusals) said.push_back(PlanRefusalText(refusal));
    EXPECT_EQ(said, c.refusals);
}

const char kGood1[] = "02:00:00:00:00:01,192.168.1.11,255.255.255.0,192.168.1.1\n";

INSTANTIATE_TEST_SUITE_P(
    Table, PlanRefused,
    testing::Values(
        RefusedCase{"Empty", "", {"the plan holds no camera"}},
        RefusedCase{"HeaderAndCommentsOnly",
                    "mac,ip,mask,gateway\n# nothing yet\n\n",
                    {"the plan holds no camera"}},
        RefusedCase{"TooFewFields",
                    std::string(kGood1) + "02:00:00:00:00:02,192.168.1.12,255.255.255.0\n",
                    {"line 2: 3 fields, where a line has 4: mac,ip,mask,gateway"}},
        RefusedCase{"TooManyFields",
                    "02:00:00:00:00:02,192.168.1.12,255.255.255.0,192.168.1.1,cam 2\n",
                    {"line 1: 5 fields, where a line has 4: mac,ip,mask,gateway"}},
        RefusedCase{"OneField",
                    "02:00:00:00:00:02\n",
                    {"line 1: 1 field, where a line has 4: mac,ip,mask,gateway"}},
        RefusedCase{"BadMacOnTheFirstLineIsNoHeader",
                    "02:00:00:00:00:0g,192.168.1.12,255.255.255.0,192.168.1.1\n",
                    {"line 1: '02:00:00:00:00:0g' is no MAC address (aa:bb:cc:dd:ee:ff or "
                     "aa-bb-cc-dd-ee-ff)"}},
        RefusedCase{"MixedMacSeparators",
                    "02:00-00:00:00:02,192.168.1.12,255.255.255.0,192.168.1.1\n",
                    {"line 1: '02:00-00:00:00:02' is no MAC address (aa:bb:cc:dd:ee:ff or "
                     "aa-bb-cc-dd-ee-ff)"}},
        RefusedCase{"BadAddress",
                    "02:00:00:00:00:02,192.168.1.256,255.255.255.0,192.168.1.1\n",
                    {"line 1: '192.168.1.256' is no IP address (192.168.0.20)"}},
        RefusedCase{"BadMaskText",
                    "02:00:00:00:00:02,192.168.1.12,/33,192.168.1.1\n",
                    {"line 1: '/33' is no mask (255.255.255.0 or /24)"}},
        RefusedCase{"MaskWithAHole",
                    "02:00:00:00:00:02,192.168.1.12,255.0.255.0,192.168.1.1\n",
                    {"line 1: IP Address / Subnet Mask is wrong."}},
        RefusedCase{"NoGateway",
                    "02:00:00:00:00:02,192.168.1.12,/24,\n",
                    {"line 1: no gateway (0.0.0.0 for none)"}},
        RefusedCase{"BadGatewayText",
                    "02:00:00:00:00:02,192.168.1.12,/24,gw\n",
                    {"line 1: 'gw' is no gateway address (192.168.0.1)"}},
        RefusedCase{"GatewayOffTheSubnet",
                    "02:00:00:00:00:02,192.168.1.12,/24,192.168.2.1\n",
                    {"line 1: IP Address / Default Gateway is wrong."}},
        RefusedCase{"BroadcastAddress",
                    "02:00:00:00:00:02,192.168.1.255,/24,192.168.1.1\n",
                    {"line 1: IP Address / Subnet Mask is wrong."}},
        RefusedCase{"MulticastAddress",
                    "02:00:00:00:00:02,224.0.0.5,/24,0.0.0.0\n",
                    {"line 1: IP Address is wrong."}},
        RefusedCase{"SameCameraTwiceInEitherForm",
                    std::string(kGood1) + "02-00-00-00-00-01,192.168.1.12,/24,192.168.1.1\n",
                    {"line 2: the camera 02-00-00-00-00-01 is on line 1 too"}},
        RefusedCase{"SameAddressTwice",
                    std::string(kGood1) + "02:00:00:00:00:02,192.168.1.11,/24,192.168.1.1\n",
                    {"line 2: 192.168.1.11 is given on line 1 too"}},
        // Every line refused is told, not the first alone; a field of garbage is shown
        // bounded and without its control characters.
        RefusedCase{"EveryLineTold",
                    "# plan\n"
                    "02:00:00:00:00:01,192.168.1.11,/24\n" +
                        std::string(kGood1) +
                        "\x1b[31m0123456789012345678901234567890123456789XYZ,192.168.1.13,/24,"
                        "192.168.1.1\n",
                    {"line 2: 3 fields, where a line has 4: mac,ip,mask,gateway",
                     "line 4: '?[31m01234567890123456789012345678901234...' is no MAC address "
                     "(aa:bb:cc:dd:ee:ff or aa-bb-cc-dd-ee-ff)"}}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(PlanFile, MoreCamerasThanTheListHoldsAreRefused) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "02:00:00:00:%02x:%02x,10.0.%d.%d,255.255.0.0,0.0.0.0\n",
                      i / 256, i % 256, 1 + i / 200, 1 + i % 200);
        text += line;
    }
    const PlanParse plan = ParsePlan(text);
    EXPECT_EQ(plan.entries.size(), 255u);
    ASSERT_EQ(plan.refusals.size(), 1u);
    EXPECT_EQ(PlanRefusalText(plan.refusals[0]),
              "line 256: more than 255 cameras, the most the list holds");
}

class PlanFileOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory, which matters because TearDown removes it with everything inside.
        m_dir = std::filesystem::path(testing::TempDir()) /
                ("plan_file_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps line ends and NUL
        // bytes as given. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string Dir() const { return m_dir.string(); }

  private:
    std::filesystem::path m_dir;
};

// Gives the refusals as the user reads them, both to compare against and to explain a failed
// Accepted.
std::vector<std::string> Told(const PlanParse& plan) {
    std::vector<std::string> said;
    for (const PlanRefusal& refusal : plan.refusals) said.push_back(PlanRefusalText(refusal));
    return said;
}

TEST_F(PlanFileOnDisk, ReadsTheNamedFile) {
    const PlanParse plan = ReadPlanFile(Write("site.csv", kGood1));
    EXPECT_TRUE(plan.Accepted()) << testing::PrintToString(Told(plan));
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(Shown(plan.entries[0]), "1 02-00-00-00-00-01 192.168.1.11 255.255.255.0 192.168.1.1");
}

TEST_F(PlanFileOnDisk, RefusesWhatIsNoPlanFileNamingWhy) {
    const std::string missing = Dir() + "/missing.csv";
    EXPECT_EQ(Told(ReadPlanFile(missing)),
              std::vector<std::string>{"the plan file '" + missing +
                                       "' cannot be read: No such file or directory"});
    EXPECT_EQ(Told(ReadPlanFile(Dir())),
              std::vector<std::string>{"the plan file '" + Dir() + "' is not a regular file"});
    // A device would never end.
    EXPECT_EQ(Told(ReadPlanFile("/dev/zero")),
              std::vector<std::string>{"the plan file '/dev/zero' is not a regular file"});
    EXPECT_EQ(Told(ReadPlanFile("")), std::vector<std::string>{"the plan file '' is no file name"});
    // One byte over the limit. The text is a single comment line, which would otherwise be refused
    // for holding no camera, so the message expected here shows that the size is judged first.
    const std::string big = Write("big.csv", std::string(kMaxPlanFileBytes + 1, '#'));
    EXPECT_EQ(Told(ReadPlanFile(big)),
              std::vector<std::string>{"the plan file '" + big +
                                       "' is larger than 256 KiB, more than any list of cameras "
                                       "needs"});
    // The first line alone would be a valid plan, yet the NUL after it refuses the file as a
    // whole. The NUL is built by count because a string literal would end at it.
    const std::string binary = Write("binary.csv", std::string(kGood1) + std::string(1, '\0'));
    EXPECT_EQ(
        Told(ReadPlanFile(binary)),
        std::vector<std::string>{"the plan file '" + binary + "' holds NUL bytes: it is no text"});
    // The largest file taken is read whole.
    std::string largest = kGood1;
    // Pads the file to exactly the limit with blank lines, which the parser skips, so the plan
    // still holds its one camera and the limit itself is shown to be allowed.
    largest += std::string(kMaxPlanFileBytes - largest.size(), '\n');
    EXPECT_TRUE(ReadPlanFile(Write("largest.csv", largest)).Accepted());
}

// The search's plan: the cameras' present values, read back as the same plan.
TEST(PlanFile, FormatPlanReadsBackAsThePlan) {
    CameraTable table;
    FillTable(table, std::vector<RowFields>{
                         {.model = "TR-T58",
                          .ip = "192.168.0.90",
                          .prefixLen = 24,
                          .mac = "02-00-00-00-00-01",
                          .gateway = "192.168.0.1"},
                         {.model = "TR-S54",
                          .ip = "169.254.10.20",
                          .prefixLen = 16,
                          .mac = "02-00-00-ab-cd-ef",
                          .gateway = "0.0.0.0"},
                     });
    const std::string text = FormatPlan(table);
    EXPECT_EQ(text,
              "mac,ip,mask,gateway\n"
              "02-00-00-00-00-01,192.168.0.90,255.255.255.0,192.168.0.1\n"
              "02-00-00-ab-cd-ef,169.254.10.20,255.255.0.0,0.0.0.0\n");
    const PlanParse plan = ParsePlan(text);
    EXPECT_TRUE(plan.Accepted()) << testing::PrintToString(Told(plan));
    ASSERT_EQ(plan.entries.size(), 2u);
    EXPECT_EQ(Shown(plan.entries[0]), "2 02-00-00-00-00-01 192.168.0.90 255.255.255.0 192.168.0.1");
    EXPECT_EQ(Shown(plan.entries[1]), "3 02-00-00-ab-cd-ef 169.254.10.20 255.255.0.0 0.0.0.0");
}

// A value the list does not know stays empty, so that the plan is refused until the user fills
// it in; a camera's text that is no address never reaches the file.
TEST(PlanFile, FormatPlanLeavesUnknownValuesEmpty) {
    CameraTable table;
    // A prefix cannot be longer than 32 bits, so 40 gives no mask, and the gateway is text that a
    // spreadsheet might run as a formula. Both must come out as empty fields, while the MAC and
    // the address are kept.
    FillTable(table, std::vector<RowFields>{
                         {.model = "TR-T58",
                          .ip = "192.168.0.91",
                          .prefixLen = 40,
                          .mac = "02-00-00-00-00-02",
                          .gateway = "=cmd|' /C calc'!A0"},
                     });
    const std::string text = FormatPlan(table);
    EXPECT_EQ(text, "mac,ip,mask,gateway\n02-00-00-00-00-02,192.168.0.91,,\n");
    // The gateway is empty as well, but the line is refused for its mask alone, the first of the
    // two faults.
    EXPECT_EQ(Told(ParsePlan(text)),
              std::vector<std::string>{"line 2: '' is no mask (255.255.255.0 or /24)"});
}

}  // namespace
