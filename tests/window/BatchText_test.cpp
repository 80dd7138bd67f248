// The words of a batch as both windows show them: why each line of a plan cannot go, how each
// camera of a batch ended, and the one end box cut at ten lines as the search's box is.
#include "window/BatchText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/Texts.h"
#include "support/TestRows.h"

namespace {

constexpr std::uint32_t kMask24 = 0xFFFFFF00;
constexpr std::uint32_t kGateway = 0xC0A80001;  // 192.168.0.1

// Rows count from 0 and the texts from 1, so row 1 is shown as "No. 002". Rows 0 and 1 share one
// present address, as cameras with the same preset do, and only number, model and MAC tell them
// apart. Row 2 is in no line of PlanWith, which lets it stand for a camera that holds an address
// without being set.
CameraTable ThreeCameras() {
    CameraTable table;
    FillTable(table, std::vector<RowFields>{
                         {.model = "TR-S54", .ip = "192.168.0.90", .mac = "02-11-22-aa-bb-01"},
                         {.model = "TR-Y81", .ip = "192.168.0.90", .mac = "02-11-22-aa-bb-02"},
                         {.model = "TR-S54", .ip = "169.254.3.7", .mac = "02-11-22-aa-bb-03"}});
    return table;
}

// Camera rows 0 and 1 to .20 and .21; line 1 (row 1) carries the verdict under test.
BatchPlan PlanWith(const BatchVerdict& second) {
    BatchPlan plan;
    plan.lines = {{.row = 0, .address = 0xC0A80014, .mask = kMask24, .gateway = kGateway},
                  {.row = 1, .address = 0xC0A80015, .mask = kMask24, .gateway = kGateway}};
    // Verdicts stand in the order of the lines: verdicts[1] judges lines[1]. The first is left at
    // its default, which the refusal text must pass over.
    plan.verdicts = {BatchVerdict{}, second};
    return plan;
}

// The name becomes the end of the test's name, so it must be unique in the list and hold only
// letters, digits or underscores. The reason is only what follows the camera's number, model and
// present address, which are the same in each case.
struct Refusal {
    const char* name;
    BatchVerdict verdict;
    const char* reason;
};

class BatchRefusalTextTest : public testing::TestWithParam<Refusal> {};

TEST_P(BatchRefusalTextTest, NamesTheCameraAndWhy) {
    // The whole text is compared, so a line for camera 001, whose verdict is the default, would
    // fail the case as well.
    EXPECT_EQ(BatchRefusalText(PlanWith(GetParam().verdict), ThreeCameras(), LANG_ENGLISH),
              std::string("Nothing was written: these cameras cannot be set so.\n"
                          "No. 002  TR-Y81  192.168.0.90  ") +
                  GetParam().reason);
}

// otherLine is an index into the plan's lines and holderRow a row of the table, both from 0:
// otherLine 0 is expected as "No. 001", holderRow 2 as "No. 003". In PlanWith line and row numbers
// agree, so these cases cannot tell a mix-up of the two for otherLine.
INSTANTIATE_TEST_SUITE_P(
    Checks, BatchRefusalTextTest,
    testing::Values(
        Refusal{"LineRefused",
                {.check = BatchCheck::LineRefused, .failure = FailureCode::BadAddressOrGateway},
                "IP Address / Default Gateway is wrong."},
        Refusal{"SameCamera",
                {.check = BatchCheck::SameCamera, .otherLine = 0},
                "It is the same camera as No. 001."},
        Refusal{"SameNewAddress",
                {.check = BatchCheck::SameNewAddress, .otherLine = 0},
                "Its new address 192.168.0.21 is given to No. 001 too."},
        Refusal{"HeldByPc",
                {.check = BatchCheck::HeldByPc},
                "Its new address 192.168.0.21 is this PC's."},
        Refusal{"HeldByCamera",
                {.check = BatchCheck::HeldByCamera, .holderRow = 2},
                "Its new address 192.168.0.21 is held by No. 003, which is not set with it."},
        Refusal{
            "HeldByDevice",
            {.check = BatchCheck::HeldByDevice, .holderMac = {0x02, 0x50, 0x43, 0x00, 0x00, 0x09}},
            "IP Address 192.168.0.21 is already used by the device 02-50-43-00-00-09. "
            "Nothing was written to the camera."},
        Refusal{"NotProbed",
                {.check = BatchCheck::NotProbed},
                "IP Address 192.168.0.21 could not be checked on the camera's network "
                "interface. Nothing was written to the camera."},
        Refusal{"Cycle",
                {.check = BatchCheck::Cycle, .otherLine = 0},
                "Its new address 192.168.0.21 is No. 001's, which takes this camera's address "
                "in turn: set one of them on its own first."},
        Refusal{"PastSubnet",
                {.check = BatchCheck::PastSubnet},
                "No free address is left for it in the subnet."}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

struct Ending {
    const char* name;
    BatchCameraResult camera;
    const char* line;
};

class BatchReportTextTest : public testing::TestWithParam<Ending> {};

// The first camera answers at its new address; the second ended as the case says.
TEST_P(BatchReportTextTest, SaysHowManyAnswerAndWhatBefellEachOther) {
    BatchReport report;
    BatchCameraResult verified;
    verified.row = 0;
    verified.started = true;
    verified.outcome = SettingOutcome::Verified;
    report.cameras = {verified, GetParam().camera};
    EXPECT_EQ(BatchReportText(report, PlanWith({}), ThreeCameras(), 30, LANG_ENGLISH),
              std::string("1 of 2 cameras answer at their new addresses.\n"
                          "No. 002  TR-Y81  192.168.0.90  ") +
                  GetParam().line);
}

// Row 1 is fixed here because the expected text begins with camera 002's number, model and
// address.
BatchCameraResult Ended(SettingOutcome outcome, bool started = true) {
    BatchCameraResult camera;
    camera.row = 1;
    camera.started = started;
    camera.outcome = outcome;
    return camera;
}

// The outcome alone does not choose the words here: the failure code does, and hasFailure marks it
// as set.
BatchCameraResult Failed(FailureCode code) {
    BatchCameraResult camera = Ended(SettingOutcome::WriteRefused);
    camera.hasFailure = true;
    camera.failure.code = code;
    camera.failure.row = 1;
    return camera;
}

// NotStarted and Abandoned share one outcome and differ only in the started flag, which turns "Not
// set." into "Not started: ...".
INSTANTIATE_TEST_SUITE_P(
    Outcomes, BatchReportTextTest,
    testing::Values(
        Ending{"NotStarted", Ended(SettingOutcome::Abandoned, false),
               "Not started: the setting was stopped first."},
        Ending{"NotBack", Ended(SettingOutcome::NotBack),
               "The camera did not answer at 192.168.0.21 within 30 s. Check the mask and the "
               "gateway."},
        Ending{"NotWatched", Ended(SettingOutcome::NotWatched),
               "The camera could not be looked for at 192.168.0.21."},
        Ending{"WaitStopped", Ended(SettingOutcome::WaitStopped),
               "Written; the wait for it at 192.168.0.21 was stopped."},
        Ending{"WriteRefusedForThePassword", Failed(FailureCode::SettingRefusedPassword),
               "Failed in the Setting.\r Please confirm admin password."},
        Ending{"Abandoned", Ended(SettingOutcome::Abandoned), "Not set."}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// Ten cameras' lines, then the rest counted, as the search's box does; every camera verified
// gives the count alone.
TEST(BatchReportText, TenLinesThenAndNMore) {
    CameraTable table;
    std::vector<RowFields> rows;
    BatchPlan plan;
    BatchReport report;
    // Of 14 cameras the first two are verified, which leaves 12 to report: ten get a line and two
    // are counted in the last one.
    for (int k = 0; k < 14; ++k) {
        rows.push_back({.model = "TR-S54", .ip = "192.168.0." + std::to_string(101 + k)});
        plan.lines.push_back({.row = k, .address = 0xC0A80014u + static_cast<std::uint32_t>(k)});
        BatchCameraResult camera =
            Ended(k < 2 ? SettingOutcome::Verified : SettingOutcome::NotBack);
        camera.row = k;
        report.cameras.push_back(camera);
    }
    // The table is filled only once all rows are gathered, as FillTable clears it and sets the
    // camera count from the list.
    FillTable(table, rows);
    const std::string text = BatchReportText(report, plan, table, 30, LANG_ENGLISH);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // The text does not end in a line feed, so its last line is still to be taken after the loop.
    lines.push_back(text.substr(from));
    // One count line, ten cameras and the closing line make 12. This must be an ASSERT: with fewer
    // lines the indices below would read past the vector's end.
    ASSERT_EQ(lines.size(), 12u) << text;
    EXPECT_EQ(lines[0], "2 of 14 cameras answer at their new addresses.");
    // rfind with position 0 tests only the beginning, as the line goes on with advice about mask
    // and gateway. The first camera not verified is row 2: present address 101 + 2 = 103, new
    // address 20 + 2 = 22.
    EXPECT_EQ(lines[1].rfind("No. 003  TR-S54  192.168.0.103  The camera did not answer at "
                             "192.168.0.22 within 30 s.",
                             0),
              0u)
        << lines[1];
    // The tenth camera line belongs to row 2 + 9 = 11, hence No. 012 and 101 + 11 = 112; rows 12
    // and 13 are the two left over.
    EXPECT_EQ(lines[10].rfind("No. 012  TR-S54  192.168.0.112  ", 0), 0u) << lines[10];
    EXPECT_EQ(lines[11], "and 2 more");

    // With nothing to report the text is the count line alone, without a trailing line feed.
    for (BatchCameraResult& camera : report.cameras) camera.outcome = SettingOutcome::Verified;
    EXPECT_EQ(BatchReportText(report, plan, table, 30, LANG_ENGLISH),
              "14 of 14 cameras answer at their new addresses.");
}

TEST(BatchConfirmationText, IsTheWholePlanInOneText) {
    BatchPlan plan = PlanWith({});
    const BatchConfirmation confirmation =
        MakeBatchConfirmation(plan, ThreeCameras(), LANG_ENGLISH);
    // Each camera's line starts with its line feed instead of ending with one, which gives the
    // empty line after the heading. Mask and gateway are stated once, below the cameras, as both
    // lines share them.
    EXPECT_EQ(confirmation.WholeText(),
              "Setup of the 2 selected cameras is changed (DHCP Disable).\n"
              "\nTR-S54  02-11-22-aa-bb-01  192.168.0.90 -> 192.168.0.20"
              "\nTR-Y81  02-11-22-aa-bb-02  192.168.0.90 -> 192.168.0.21"
              "\n\nSubnet Mask: 255.255.255.0\nDefault Gateway: 192.168.0.1");
    EXPECT_EQ(BatchCheckingText(40, LANG_ENGLISH), "Checking the addresses of 40 cameras ...");
    const BatchConfirmation japanese = MakeBatchConfirmation(plan, ThreeCameras(), LANG_JAPANESE);
    EXPECT_EQ(japanese.heading, "選択した 2 台のカメラの設定を変更します (固定IP)。");
    // Headers count from 0, so this is the fourth column, matching the fourth value of a camera's
    // line above: model, MAC, present address, new address.
    EXPECT_EQ(japanese.headers[3], "新しいIPアドレス");
}

}  // namespace
