// The tool's batches through a scripted core: plan files and consecutive addresses, the dry
// run, the one question, the report and the exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/EndSignals.h"
#include "cli/RunCli.h"
#include "support/FakeCliCore.h"
#include "support/FakeCliTerminal.h"

namespace {

// The closing line on standard error when a plan is turned down before any write. The tests put
// the reason in front of it, so it begins with the tool's name again and ends with its own line
// break.
const char kRefused[] =
    "nalder-tarvex-cli: the plan is refused: nothing was written to any camera\n";

// Three cameras as they come out of their boxes: two on one factory address, one link-local.
const char kPlan[] =
    "mac;ip;mask;gateway\n"
    "02:00:00:00:00:01;192.168.1.11;/24;192.168.1.1\n"
    "02-00-00-00-00-02;192.168.1.12;255.255.255.0;192.168.1.1\n"
    "02:00:00:00:00:03;192.168.1.13;/24;192.168.1.1\n";

// The report of kPlan when every camera answers at its new address.
const char kAllVerifiedTable[] =
    "mac                model   old_ip        new_ip        outcome   reason\n"
    "02-00-00-00-00-01  TR-T58  192.168.0.90  192.168.1.11  verified\n"
    "02-00-00-00-00-02  TR-T58  192.168.0.90  192.168.1.12  verified\n"
    "02-00-00-00-00-03  TR-S54  169.254.3.4   192.168.1.13  verified\n";

std::uint32_t Ip(const char* text) {
    return ParseIpv4(text).value_or(0);
}

// Runs the whole command line in this process against a scripted core and terminal. A test first
// sets what they are to answer, then calls Run or RunPlan once, and afterwards looks at what the
// core recorded and at the two output streams. The streams and the records build up over several
// runs in one test.
class RunCliBatchTest : public testing::Test {
  protected:
    void SetUp() override {
        // A camera's place in this list is its row number, which the tests expect in the batch
        // lines. The first two share an address, so the MAC alone can tell them apart. The third
        // differs in model, address and prefix length, which shows when rows are mixed up.
        core.rows = {
            {.model = "TR-T58", .ip = "192.168.0.90", .mac = "02-00-00-00-00-01"},
            {.model = "TR-T58", .ip = "192.168.0.90", .mac = "02-00-00-00-00-02"},
            {.model = "TR-S54", .ip = "169.254.3.4", .prefixLen = 16, .mac = "02-00-00-00-00-03"}};
        m_dir = std::filesystem::path(testing::TempDir()) /
                ("run_cli_batch_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // Just the read end is left to close, as StandardInput has already closed the write end.
        // The descriptor is -1 in tests that gave no input.
        if (m_stdin[0] >= 0) ::close(m_stdin[0]);
        std::filesystem::remove_all(m_dir);
    }
    void StandardInput(const std::string& text) {
        // A second call replaces the first input; without this the old read end would be lost,
        // because the pipe call overwrites both descriptors.
        if (m_stdin[0] >= 0) ::close(m_stdin[0]);
        ASSERT_EQ(::pipe(m_stdin), 0);
        // The text is written in full before anything reads it, so it has to fit into the pipe's
        // buffer or the test would hang here. Closing the write end afterwards lets the reader see
        // the end of the input.
        ASSERT_EQ(::write(m_stdin[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(m_stdin[1]);
    }
    // The path is the same on every call within a test and the file is overwritten. Tests
    // therefore call this again with the same text just to get the name that an error message
    // should contain.
    std::string PlanFile(const std::string& text) {
        std::string path = (m_dir / "site.csv").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Builds an argument vector as main would receive it. The pointers lead into the strings of
    // args, so args must not be changed or resized once they have been collected.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "nalder-tarvex-cli");
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args) argv.push_back(arg.data());
        // The array ends with a null pointer, as the C convention for argv asks, and that entry is
        // not part of the count passed on.
        argv.push_back(nullptr);
        // The services refer to the fixture's own objects rather than to the process's streams,
        // which is how the tests can read the output. Without a call to StandardInput the
        // descriptor stays -1, and every interface index is named "eth0" so that no result depends
        // on the machine.
        CliServices services{core, terminal, out, err};
        services.stdinFd = m_stdin[0];
        services.lang = lang;
        services.interfaceName = [](std::uint32_t) { return std::string("eth0"); };
        return RunCli(static_cast<int>(args.size()), argv.data(), services);
    }
    // set --plan FILE with more arguments, the password on standard input.
    int RunPlan(const std::string& text, const std::vector<std::string>& more) {
        // The input is set up in here, so a test that uses RunPlan must not prepare its own: it
        // would be replaced. The line end is part of the input but not of the password the core is
        // expected to receive.
        StandardInput("s3cret\n");
        std::vector<std::string> args = {"set", "--plan", PlanFile(text), "--password-stdin"};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }
    // Covers both ways of writing to a camera, the batch and the single setting. Searches and
    // checks are left out because they change nothing on a camera, and several tests expect them
    // to have happened.
    bool NothingSent() const { return core.batches.empty() && core.settings.empty(); }

    FakeCliCore core;
    FakeCliTerminal terminal;
    // Tests run in English unless they set this before calling Run.
    int lang = LANG_ENGLISH;
    std::ostringstream out;
    std::ostringstream err;

  private:
    std::filesystem::path m_dir;
    // The read end, then the write end. The read end tells whether input was given: it is -1 until
    // StandardInput is called.
    int m_stdin[2] = {-1, -1};
};

TEST_F(RunCliBatchTest, PlanIsCheckedWrittenAndReported) {
    // Plays the part of the core reporting progress from within the batch. The first number is the
    // count of cameras done and the last is the total, so done = 2 must appear as "2 of 3 done".
    core.duringBatch = [](CliSink& sink) {
        for (int done = 1; done <= 3; ++done)
            sink.Status({StatusCode::BatchProgress, done, {}, false, 0, 3});
    };
    EXPECT_EQ(RunPlan(kPlan, {"--yes"}), kExitDone) << err.str();
    ASSERT_EQ(core.searches.size(), 1u);
    EXPECT_EQ(core.searches[0].password, "") << "the batch's search asks no details";
    // Each line with its camera's row and its line of the file.
    ASSERT_EQ(core.checks.size(), 1u);
    const std::vector<BatchLine>& lines = core.checks[0];
    ASSERT_EQ(lines.size(), 3u);
    const std::uint32_t mask = Ip("255.255.255.0");
    const std::uint32_t gateway = Ip("192.168.1.1");
    const int rows[] = {0, 1, 2};
    const char* addresses[] = {"192.168.1.11", "192.168.1.12", "192.168.1.13"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].row, rows[i]);
        EXPECT_EQ(lines[i].address, Ip(addresses[i]));
        EXPECT_EQ(lines[i].mask, mask);
        EXPECT_EQ(lines[i].gateway, gateway);
        EXPECT_EQ(lines[i].sourceLine, static_cast<int>(i) + 2);
    }
    ASSERT_EQ(core.batches.size(), 1u);
    EXPECT_EQ(core.batches[0].lines.size(), 3u);
    // A single password, without its line end, is used for the whole batch.
    EXPECT_EQ(core.batchPasswords, std::vector<std::string>{"s3cret"});
    EXPECT_TRUE(core.settings.empty());
    EXPECT_TRUE(terminal.questions.empty()) << "--yes answers the question in advance";
    // The report alone goes to standard output, so it can be piped onward while progress and the
    // final count go to standard error.
    EXPECT_EQ(out.str(), kAllVerifiedTable);
    // The progress and the count on standard error.
    EXPECT_EQ(err.str(),
              "Setting the cameras: 1 of 3 done ...\n"
              "Setting the cameras: 2 of 3 done ...\n"
              "Setting the cameras: 3 of 3 done ...\n"
              "nalder-tarvex-cli: 3 of 3 cameras answer at their new addresses\n");
}

// The expected text leaves out the tool's name and the file's path, because the path contains the
// process id and is known when the test runs.
struct FileRefusalCase {
    const char* name;
    std::string text;
    std::string said;  // after "nalder-tarvex-cli: FILE: "
};

class PlanFileRefusal : public RunCliBatchTest,
                        public testing::WithParamInterface<FileRefusalCase> {};

// A plan the file refuses: before the password, the search and any check, nothing sent.
TEST_P(PlanFileRefusal, SendsNothingAndExits2) {
    const FileRefusalCase& c = GetParam();
    // RunPlan does supply a password, so the empty search list below proves that the refusal comes
    // from the file's own contents and not from missing input.
    EXPECT_EQ(RunPlan(c.text, {"--yes"}), kExitUsage);
    EXPECT_TRUE(core.searches.empty());
    EXPECT_TRUE(core.checks.empty());
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: " + PlanFile(c.text) + ": " + c.said + "\n" + kRefused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanFileRefusal,
    testing::Values(
        FileRefusalCase{"NoCamera", "mac,ip,mask,gateway\n", "the plan holds no camera"},
        FileRefusalCase{"BadMask",
                        std::string(kPlan) + "02:00:00:00:00:04;192.168.1.14;/24x;192.168.1.1\n",
                        "line 5: '/24x' is no mask (255.255.255.0 or /24)"},
        FileRefusalCase{"SameAddress",
                        std::string(kPlan) + "02:00:00:00:00:04;192.168.1.12;/24;192.168.1.1\n",
                        "line 5: 192.168.1.12 is given on line 3 too"},
        FileRefusalCase{"GatewayOffTheSubnet", "02:00:00:00:00:01,192.168.1.11,/24,192.168.0.1\n",
                        "line 1: IP Address / Default Gateway is wrong."}),
    [](const testing::TestParamInfo<FileRefusalCase>& info) { return info.param.name; });

// The file is valid in itself, so the search runs, and the MAC ending in 09 is missing from its
// rows. The tool stops there and does not ask the core to check the lines it could match. The dry
// run goes further and has the core check them.
TEST_F(RunCliBatchTest, PlanCameraTheSearchDoesNotFindRefusesThePlan) {
    const std::string text =
        std::string(kPlan) + "02:00:00:00:00:09;192.168.1.19;/24;192.168.1.1\n";
    EXPECT_EQ(RunPlan(text, {"--yes"}), kExitUsage);
    EXPECT_EQ(core.searches.size(), 1u);
    EXPECT_TRUE(core.checks.empty());
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: " + PlanFile(text) +
                             ": line 5: no camera with the MAC address 02-00-00-00-00-09 was "
                             "found\n" +
                             kRefused);
}

struct CheckRefusalCase {
    const char* name;
    BatchVerdict verdict;  // of the plan's third line
    const char* reason;
};

class CoreRefusal : public RunCliBatchTest, public testing::WithParamInterface<CheckRefusalCase> {};

// The core's checks refuse a line: nothing is written, the line and its reason are told.
TEST_P(CoreRefusal, NamesTheLineAndWritesNothing) {
    const CheckRefusalCase& c = GetParam();
    // One verdict for each line in the plan's order. The two default ones let their lines pass, so
    // the message has to single out the third.
    core.verdicts = {{}, {}, c.verdict};
    EXPECT_EQ(RunPlan(kPlan, {"--yes"}), kExitUsage);
    EXPECT_EQ(core.checks.size(), 1u);
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: " + PlanFile(kPlan) +
                             ": line 4 (02-00-00-00-00-03): " + c.reason + "\n" + kRefused);
}

// Sets the kind of verdict and leaves the other members at their defaults. The helpers below build
// on it and add the one detail their kind of refusal needs for its text.
BatchVerdict Verdict(BatchCheck check) {
    BatchVerdict verdict;
    verdict.check = check;
    return verdict;
}

BatchVerdict Other(BatchCheck check, int otherLine) {
    BatchVerdict verdict = Verdict(check);
    verdict.otherLine = otherLine;
    return verdict;
}

// The holder is given by its row in the search result, which the message turns into a MAC: row 1
// is the camera ending in 02.
BatchVerdict HeldByRow(int row) {
    BatchVerdict verdict = Verdict(BatchCheck::HeldByCamera);
    verdict.holderRow = row;
    return verdict;
}

// The holder is no camera of the search, so the verdict carries its MAC itself. The six bytes 00
// 11 22 33 44 55 must be shown as 00-11-22-33-44-55.
BatchVerdict HeldByDevice() {
    BatchVerdict verdict = Verdict(BatchCheck::HeldByDevice);
    verdict.holderMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    return verdict;
}

// Here the reason comes from the failure code, and the expected text is that code's sentence for
// the user.
BatchVerdict LineRefused(FailureCode code) {
    BatchVerdict verdict = Verdict(BatchCheck::LineRefused);
    verdict.failure = code;
    return verdict;
}

// Each kind of refusal names whatever helps the user to find the conflict: another line of the
// file, a camera by its MAC, a foreign device, or the PC. Where another line is meant, both its
// number and its MAC are told. A new kind of check needs a row here with its wording.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreRefusal,
    testing::Values(
        CheckRefusalCase{"Unsupported", LineRefused(FailureCode::SettingUnsupported),
                         "The tool does not support the setting of this product."},
        CheckRefusalCase{"SameCamera", Other(BatchCheck::SameCamera, 0),
                         "the same camera is on line 2 (02-00-00-00-00-01)"},
        CheckRefusalCase{"SameNewAddress", Other(BatchCheck::SameNewAddress, 1),
                         "line 3 (02-00-00-00-00-02) gets 192.168.1.13 too"},
        CheckRefusalCase{"HeldByPc", Verdict(BatchCheck::HeldByPc), "the PC holds 192.168.1.13"},
        CheckRefusalCase{"HeldByCamera", HeldByRow(1),
                         "the camera 02-00-00-00-00-02 holds 192.168.1.13 and is not moved by "
                         "the plan"},
        CheckRefusalCase{"HeldByDevice", HeldByDevice(),
                         "the device 00-11-22-33-44-55 answers for 192.168.1.13"},
        CheckRefusalCase{"NotProbed", Verdict(BatchCheck::NotProbed),
                         "192.168.1.13 could not be checked on the camera's network interface"},
        CheckRefusalCase{"Cycle", Other(BatchCheck::Cycle, 0),
                         "it takes the address of line 2 (02-00-00-00-00-01), which takes its "
                         "own (or one further along a cycle)"}),
    [](const testing::TestParamInfo<CheckRefusalCase>& info) { return info.param.name; });

// The dry run: every check, no password, nothing written, the plan with its verdicts.
TEST_F(RunCliBatchTest, DryRunPrintsEachLinesVerdictAndWritesNothing) {
    // No password option and no input are given, so this run would fail if the tool asked for a
    // password before a dry run.
    EXPECT_EQ(Run({"set", "--plan", PlanFile(kPlan), "--dry-run"}), kExitDone) << err.str();
    EXPECT_TRUE(terminal.prompts.empty()) << "the dry run writes nothing and needs no password";
    EXPECT_EQ(core.checks.size(), 1u);
    EXPECT_TRUE(NothingSent());
    EXPECT_TRUE(terminal.questions.empty());
    // The table has the camera's present address next to the new one, and the mask in dotted form
    // although the file says "/24" for the first and third cameras. With no refusal the reason
    // column stays blank and no spaces trail the verdict.
    EXPECT_EQ(out.str(),
              "line  mac                model   ip            new_ip        mask           "
              "gateway      verdict  reason\n"
              "2     02-00-00-00-00-01  TR-T58  192.168.0.90  192.168.1.11  255.255.255.0  "
              "192.168.1.1  ok\n"
              "3     02-00-00-00-00-02  TR-T58  192.168.0.90  192.168.1.12  255.255.255.0  "
              "192.168.1.1  ok\n"
              "4     02-00-00-00-00-03  TR-S54  169.254.3.4   192.168.1.13  255.255.255.0  "
              "192.168.1.1  ok\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(RunCliBatchTest, DryRunOfARefusedPlanExits2WithTheVerdicts) {
    // The refusal is put on the middle line to show that the lines after it are still judged and
    // printed.
    core.verdicts = {{}, Verdict(BatchCheck::HeldByPc), {}};
    EXPECT_EQ(Run({"set", "--plan", PlanFile(kPlan), "--dry-run", "--format", "json"}), kExitUsage);
    EXPECT_TRUE(NothingSent());
    // The verdicts are complete JSON on standard output even though the exit status reports a
    // refusal. A line that passes has null as its reason, not an empty string.
    EXPECT_EQ(
        out.str(),
        "[\n"
        "{\"line\":2,\"mac\":\"02-00-00-00-00-01\",\"model\":\"TR-T58\",\"ip\":\"192.168.0.90\","
        "\"new_ip\":\"192.168.1.11\",\"mask\":\"255.255.255.0\",\"gateway\":\"192.168.1.1\","
        "\"verdict\":\"ok\",\"reason\":null},\n"
        "{\"line\":3,\"mac\":\"02-00-00-00-00-02\",\"model\":\"TR-T58\",\"ip\":\"192.168.0.90\","
        "\"new_ip\":\"192.168.1.12\",\"mask\":\"255.255.255.0\",\"gateway\":\"192.168.1.1\","
        "\"verdict\":\"refused\",\"reason\":\"the PC holds 192.168.1.12\"},\n"
        "{\"line\":4,\"mac\":\"02-00-00-00-00-03\",\"model\":\"TR-S54\",\"ip\":\"169.254.3.4\","
        "\"new_ip\":\"192.168.1.13\",\"mask\":\"255.255.255.0\",\"gateway\":\"192.168.1.1\","
        "\"verdict\":\"ok\",\"reason\":null}\n"
        "]\n");
    // The reason is told on standard error as well, but without the closing line about nothing
    // being written, which belongs to real runs.
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: " + PlanFile(kPlan) +
                             ": line 3 (02-00-00-00-00-02): the PC holds 192.168.1.12\n");
}

// The dry run shows a camera the search did not find on its line, and exits 2.
TEST_F(RunCliBatchTest, DryRunShowsTheCameraNotFoundOnItsLine) {
    const std::string text =
        "02:00:00:00:00:01,192.168.1.11,/24,192.168.1.1\n"
        "02:00:00:00:00:09,192.168.1.19,/24,192.168.1.1\n";
    EXPECT_EQ(Run({"set", "--plan", PlanFile(text), "--dry-run"}), kExitUsage);
    EXPECT_TRUE(NothingSent());
    ASSERT_EQ(core.checks.size(), 1u);
    ASSERT_EQ(core.checks[0].size(), 2u);
    // The line is still passed to the core, with -1 for its missing row, so that it keeps its
    // place and the verdicts match the plan's lines by index.
    EXPECT_EQ(core.checks[0][1].row, -1);
    EXPECT_EQ(out.str(),
              "line  mac                model   ip            new_ip        mask           "
              "gateway      verdict  reason\n"
              "1     02-00-00-00-00-01  TR-T58  192.168.0.90  192.168.1.11  255.255.255.0  "
              "192.168.1.1  ok\n"
              "2     02-00-00-00-00-09                        192.168.1.19  255.255.255.0  "
              "192.168.1.1  refused  no camera with the MAC address 02-00-00-00-00-09 was found\n");
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: " + PlanFile(text) +
                             ": line 2 (02-00-00-00-00-09): no camera with the MAC address "
                             "02-00-00-00-00-09 was found\n");
}

// Builds a camera's result without a failure to explain it. Passing false for started stands for a
// camera the batch had not begun, which the report words differently from one that was begun and
// failed.
BatchCameraResult Ended(SettingOutcome outcome, bool started = true) {
    BatchCameraResult result;
    result.outcome = outcome;
    result.started = started;
    return result;
}

// Adds a failure with its details. The address and the 30 seconds are used in the sentence for
// CameraNotBack, and the address is that of kPlan's second camera, so a result of that kind
// belongs in second place.
BatchCameraResult Failed(SettingOutcome outcome, FailureCode code, bool started = true) {
    BatchCameraResult result = Ended(outcome, started);
    result.hasFailure = true;
    result.failure.code = code;
    result.failure.address = "192.168.1.12";
    result.failure.seconds = 30;
    return result;
}

// The last member holds the whole message expected on standard error after the tool's name. In
// most rows that is a count, in the last one a refusal.
struct ExitCase {
    const char* name;
    std::vector<BatchCameraResult> results;
    int exitCode;
    const char* count;
};

class BatchExit : public RunCliBatchTest, public testing::WithParamInterface<ExitCase> {};

// 0 only when every camera answers at its new address.
TEST_P(BatchExit, IsZeroOnlyWhenEveryCameraIsVerified) {
    const ExitCase& c = GetParam();
    // The results are given one for each camera in the plan's order. An empty list makes the
    // scripted core report every camera as verified, which other tests rely on by leaving it
    // unset.
    core.batchResults = c.results;
    EXPECT_EQ(RunPlan(kPlan, {"--yes"}), c.exitCode);
    // The batch was handed to the core in every case, including the one that ends as a refused
    // plan, so the exit status must be worked out from the results alone.
    EXPECT_EQ(core.batches.size(), 1u);
    EXPECT_EQ(err.str(), std::string("nalder-tarvex-cli: ") + c.count + "\n");
}

// The last two rows have the same outcome for all three cameras, abandoned and not started, yet
// differ in exit status. What separates them is the failure: with PasswordTooLong attached it is a
// failed batch, and with no failure given it is taken as a plan refused by the core's second
// check. The other rows show that a single camera short of verified, whatever the cause, gives
// kExitFailed.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchExit,
    testing::Values(
        ExitCase{"AllVerified", {}, kExitDone, "3 of 3 cameras answer at their new addresses"},
        ExitCase{"OneNotBack",
                 {Ended(SettingOutcome::Verified), Ended(SettingOutcome::NotBack),
                  Ended(SettingOutcome::Verified)},
                 kExitFailed,
                 "2 of 3 cameras answer at their new addresses"},
        ExitCase{"OneWriteFailed",
                 {Ended(SettingOutcome::WriteFailed), Ended(SettingOutcome::Verified),
                  Ended(SettingOutcome::Verified)},
                 kExitFailed,
                 "2 of 3 cameras answer at their new addresses"},
        ExitCase{"WrittenButNotWatched",
                 {Ended(SettingOutcome::Verified), Ended(SettingOutcome::Verified),
                  Ended(SettingOutcome::NotWatched)},
                 kExitFailed,
                 "2 of 3 cameras answer at their new addresses"},
        // The password refused for the whole batch: every camera carries it, none begun.
        ExitCase{"PasswordRefused",
                 {Failed(SettingOutcome::Abandoned, FailureCode::PasswordTooLong, false),
                  Failed(SettingOutcome::Abandoned, FailureCode::PasswordTooLong, false),
                  Failed(SettingOutcome::Abandoned, FailureCode::PasswordTooLong, false)},
                 kExitFailed,
                 "0 of 3 cameras answer at their new addresses"},
        // The core's second check refused the plan: nothing written, as a refused plan.
        ExitCase{"RefusedJustBeforeTheWrites",
                 {Ended(SettingOutcome::Abandoned, false), Ended(SettingOutcome::Abandoned, false),
                  Ended(SettingOutcome::Abandoned, false)},
                 kExitUsage,
                 "the plan is refused by its checks just before the writes (an address may have "
                 "been taken since): nothing was written to any camera; --dry-run tells why"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// The report is compared byte for byte, as scripts may read it; a changed column, quote or line
// end fails the test.
struct FormatCase {
    const char* name;
    const char* format;
    std::string report;
};

class BatchReportFormat : public RunCliBatchTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(BatchReportFormat, OneLinePerCameraWithOutcomeAndReason) {
    const FormatCase& c = GetParam();
    // Three different endings in one batch: success without a reason, a failure that explains
    // itself, and a camera that was not begun. The last has no failure attached, so its reason has
    // to come from the tool.
    core.batchResults = {Ended(SettingOutcome::Verified),
                         Failed(SettingOutcome::NotBack, FailureCode::CameraNotBack),
                         Ended(SettingOutcome::Abandoned, false)};
    EXPECT_EQ(RunPlan(kPlan, {"--yes", "--format", c.format}), kExitFailed);
    EXPECT_EQ(out.str(), c.report);
}

// An absent reason looks different in each format: nothing at all in the table, an empty quoted
// field in CSV and null in JSON. CSV lines end with CR LF, the others with LF alone. The table
// widens its outcome column to fit "not_started", so the spacing differs from a report where all
// are verified.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchReportFormat,
    testing::Values(
        FormatCase{"Table", "table",
                   "mac                model   old_ip        new_ip        outcome      reason\n"
                   "02-00-00-00-00-01  TR-T58  192.168.0.90  192.168.1.11  verified\n"
                   "02-00-00-00-00-02  TR-T58  192.168.0.90  192.168.1.12  not_back     The "
                   "camera did not answer at 192.168.1.12 within 30 s. Check the mask and the "
                   "gateway.\n"
                   "02-00-00-00-00-03  TR-S54  169.254.3.4   192.168.1.13  not_started  the "
                   "batch ended before this camera was started\n"},
        FormatCase{"Csv", "csv",
                   "\"mac\",\"model\",\"old_ip\",\"new_ip\",\"outcome\",\"reason\"\r\n"
                   "\"02-00-00-00-00-01\",\"TR-T58\",\"192.168.0.90\",\"192.168.1.11\","
                   "\"verified\",\"\"\r\n"
                   "\"02-00-00-00-00-02\",\"TR-T58\",\"192.168.0.90\",\"192.168.1.12\","
                   "\"not_back\",\"The camera did not answer at 192.168.1.12 within 30 s. Check "
                   "the mask and the gateway.\"\r\n"
                   "\"02-00-00-00-00-03\",\"TR-S54\",\"169.254.3.4\",\"192.168.1.13\","
                   "\"not_started\",\"the batch ended before this camera was started\"\r\n"},
        FormatCase{"Json", "json",
                   "[\n"
                   "{\"mac\":\"02-00-00-00-00-01\",\"model\":\"TR-T58\",\"old_ip\":"
                   "\"192.168.0.90\",\"new_ip\":\"192.168.1.11\",\"outcome\":\"verified\","
                   "\"reason\":null},\n"
                   "{\"mac\":\"02-00-00-00-00-02\",\"model\":\"TR-T58\",\"old_ip\":"
                   "\"192.168.0.90\",\"new_ip\":\"192.168.1.12\",\"outcome\":\"not_back\","
                   "\"reason\":\"The camera did not answer at 192.168.1.12 within 30 s. Check "
                   "the mask and the gateway.\"},\n"
                   "{\"mac\":\"02-00-00-00-00-03\",\"model\":\"TR-S54\",\"old_ip\":"
                   "\"169.254.3.4\",\"new_ip\":\"192.168.1.13\",\"outcome\":\"not_started\","
                   "\"reason\":\"the batch ended before this camera was started\"}\n"
                   "]\n"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// Several --mac: consecutive addresses from --ip, in the order given, as the core chooses them.
TEST_F(RunCliBatchTest, SeveralMacsGetARangeInTheOrderGiven) {
    core.rangeAddresses = {Ip("192.168.0.100"), Ip("192.168.0.102"), Ip("192.168.0.103")};
    StandardInput("s3cret\n");
    EXPECT_EQ(Run({"set", "--mac", "02:00:00:00:00:03", "--mac", "02:00:00:00:00:01", "--mac",
                   "02-00-00-00-00-02", "--ip", "192.168.0.100", "--mask", "255.255.255.0",
                   "--gateway", "192.168.0.1", "--password-stdin", "--yes"}),
              kExitDone)
        << err.str();
    ASSERT_EQ(core.ranges.size(), 1u);
    // The MACs were given in the order 03, 01, 02, which are the rows 2, 0 and 1. The order must
    // be kept, since it decides which camera gets which address.
    EXPECT_EQ(core.ranges[0].rows, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(core.ranges[0].first, Ip("192.168.0.100"));
    EXPECT_EQ(core.ranges[0].mask, Ip("255.255.255.0"));
    EXPECT_EQ(core.ranges[0].gateway, Ip("192.168.0.1"));
    // A range is handed to the core through its own call, which also gives the verdicts, so the
    // check used for plan files is not called.
    EXPECT_TRUE(core.checks.empty());
    EXPECT_EQ(core.batches.size(), 1u);
    EXPECT_EQ(out.str(),
              "mac                model   old_ip        new_ip         outcome   reason\n"
              "02-00-00-00-00-03  TR-S54  169.254.3.4   192.168.0.100  verified\n"
              "02-00-00-00-00-01  TR-T58  192.168.0.90  192.168.0.102  verified\n"
              "02-00-00-00-00-02  TR-T58  192.168.0.90  192.168.0.103  verified\n");
}

TEST_F(RunCliBatchTest, RangeRunningPastTheSubnetIsRefused) {
    core.verdicts = {{}, Verdict(BatchCheck::PastSubnet)};
    StandardInput("s3cret\n");
    EXPECT_EQ(Run({"set", "--mac", "02:00:00:00:00:01", "--mac", "02:00:00:00:00:02", "--ip",
                   "192.168.0.254", "--mask", "255.255.255.0", "--gateway", "192.168.0.1",
                   "--password-stdin", "--yes"}),
              kExitUsage);
    EXPECT_TRUE(NothingSent());
    // The camera is named by its MAC alone: a range comes from the command line, so there is no
    // file or line number to point to.
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: the camera 02-00-00-00-00-02: the range runs past the subnet "
              "before this camera gets an address\n" +
                  std::string(kRefused));
}

// The first address of a range is checked before the password and the search.
TEST_F(RunCliBatchTest, RangeOfABadFirstAddressIsRefusedAtOnce) {
    // The broadcast address of the subnet cannot belong to a host. No input is prepared either, so
    // the run would end with another message if the password were read first.
    EXPECT_EQ(Run({"set", "--mac", "02:00:00:00:00:01", "--mac", "02:00:00:00:00:02", "--ip",
                   "192.168.0.255", "--mask", "255.255.255.0", "--gateway", "192.168.0.1"}),
              kExitUsage);
    EXPECT_TRUE(core.searches.empty());
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: IP Address / Subnet Mask is wrong.\n" + std::string(kRefused));
}

// One question shows the whole plan; no, or no terminal to ask on, writes nothing.
TEST_F(RunCliBatchTest, OneQuestionShowsTheWholePlan) {
    // The scripted terminal answers its first question with no. Declining ends with kExitFailed
    // rather than success, so a script can tell that the cameras were left as they were.
    terminal.answers = {false};
    EXPECT_EQ(RunPlan(kPlan, {}), kExitFailed);
    EXPECT_TRUE(NothingSent());
    ASSERT_EQ(terminal.questions.size(), 1u);
    // Mask and gateway are the same on all three lines and are therefore shown once below the
    // list. The old addresses are padded to equal width so that the arrows line up.
    EXPECT_EQ(terminal.questions[0],
              "The setup of these 3 cameras is changed:\n"
              "\n"
              "  TR-T58  02-00-00-00-00-01  192.168.0.90 -> 192.168.1.11\n"
              "  TR-T58  02-00-00-00-00-02  192.168.0.90 -> 192.168.1.12\n"
              "  TR-S54  02-00-00-00-00-03  169.254.3.4  -> 192.168.1.13\n"
              "\n"
              "  Subnet Mask: 255.255.255.0\n"
              "  Default Gateway: 192.168.1.1\n"
              "  IP Setting: DHCP Disable");
}

// Under a Japanese locale the question is in Japanese, the plan's values as they are.
TEST_F(RunCliBatchTest, QuestionIsInTheUsersLanguage) {
    // The language is handed to the tool as a service, so the test does not depend on the locale
    // of the machine it runs on.
    lang = LANG_JAPANESE;
    terminal.answers = {false};
    EXPECT_EQ(RunPlan(kPlan, {}), kExitFailed);
    ASSERT_EQ(terminal.questions.size(), 1u);
    // The layout matches the English question line for line; the labels change, while models, MACs
    // and addresses must stay as they are.
    EXPECT_EQ(terminal.questions[0],
              "次の 3 台のカメラの設定を変更します:\n"
              "\n"
              "  TR-T58  02-00-00-00-00-01  192.168.0.90 -> 192.168.1.11\n"
              "  TR-T58  02-00-00-00-00-02  192.168.0.90 -> 192.168.1.12\n"
              "  TR-S54  02-00-00-00-00-03  169.254.3.4  -> 192.168.1.13\n"
              "\n"
              "  サブネットマスク: 255.255.255.0\n"
              "  デフォルトゲートウェイ: 192.168.1.1\n"
              "  IP設定: 固定IP");
}

TEST_F(RunCliBatchTest, QuestionAnsweredYesWrites) {
    // Together with the refusal tests this shows that the answer alone decides: the same plan and
    // arguments are written after a yes.
    terminal.answers = {true};
    EXPECT_EQ(RunPlan(kPlan, {}), kExitDone);
    EXPECT_EQ(terminal.questions.size(), 1u);
    EXPECT_EQ(core.batches.size(), 1u);
}

TEST_F(RunCliBatchTest, NoTerminalToAskOnWritesNothing) {
    // No answer was scripted, which the terminal double treats as having no terminal. The run must
    // then fail instead of taking silence for consent, and the message names the option that
    // confirms in advance.
    EXPECT_EQ(RunPlan(kPlan, {}), kExitFailed);
    EXPECT_TRUE(NothingSent());
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: the setting must be confirmed and there is no terminal to ask "
              "on; give --yes to confirm it in advance\n");
}

// Mask and gateway that differ between lines are shown on each camera's line.
TEST_F(RunCliBatchTest, QuestionShowsEachLinesMaskWhenTheyDiffer) {
    terminal.answers = {false};
    EXPECT_EQ(RunPlan("02:00:00:00:00:01,192.168.1.11,/24,192.168.1.1\n"
                      "02:00:00:00:00:03,10.0.0.5,/8,0.0.0.0\n",
                      {}),
              kExitFailed);
    ASSERT_EQ(terminal.questions.size(), 1u);
    EXPECT_EQ(terminal.questions[0],
              "The setup of these 2 cameras is changed:\n"
              "\n"
              "  TR-T58  02-00-00-00-00-01  192.168.0.90 -> 192.168.1.11  255.255.255.0  "
              "192.168.1.1\n"
              "  TR-S54  02-00-00-00-00-03  169.254.3.4  -> 10.0.0.5  255.0.0.0  0.0.0.0\n"
              "\n"
              "  IP Setting: DHCP Disable");
}

// One --mac goes as a single setting, as before: no batch.
TEST_F(RunCliBatchTest, OneMacIsTheSingleSetting) {
    StandardInput("s3cret\n");
    EXPECT_EQ(Run({"set", "--mac", "02:00:00:00:00:02", "--ip", "192.168.0.100", "--mask",
                   "255.255.255.0", "--gateway", "192.168.0.1", "--password-stdin", "--yes"}),
              kExitDone);
    EXPECT_EQ(core.settings.size(), 1u);
    // The row counts from 0, so the camera ending in 02 is row 1. It shares its address with row
    // 0, which makes this also a check that the MAC was used to find it.
    EXPECT_EQ(core.settings[0].row, 1);
    EXPECT_TRUE(core.ranges.empty());
    EXPECT_TRUE(core.batches.empty());
    // A single setting prints no report table, so standard output stays empty even on success.
    EXPECT_EQ(out.str(), "");
}

// The search's plan, edited as a user would, is the plan set reads.
TEST_F(RunCliBatchTest, SearchFormatPlanIsReadBackAsThePlan) {
    // The fixture's first two cameras share an address, and a plan that gives one address twice is
    // refused. One of them is moved, and all get a gateway, because an unknown value would be left
    // empty and refused too.
    core.rows[1].ip = "192.168.0.91";
    core.rows[0].gateway = "192.168.0.1";
    core.rows[1].gateway = "192.168.0.1";
    core.rows[2].gateway = "0.0.0.0";
    EXPECT_EQ(Run({"search", "--format", "plan"}), kExitDone);
    // The text is copied out before the stream is cleared for the second run, whose output would
    // otherwise be appended to it.
    const std::string plan = out.str();
    EXPECT_EQ(plan,
              "mac,ip,mask,gateway\n"
              "02-00-00-00-00-01,192.168.0.90,255.255.255.0,192.168.0.1\n"
              "02-00-00-00-00-02,192.168.0.91,255.255.255.0,192.168.0.1\n"
              "02-00-00-00-00-03,169.254.3.4,255.255.0.0,0.0.0.0\n");
    out.str("");
    // The dry run is enough to prove that the plan is readable: it parses the file, matches the
    // cameras and passes the checks without a password or a write.
    EXPECT_EQ(Run({"set", "--plan", PlanFile(plan), "--dry-run", "--format", "csv"}), kExitDone)
        << err.str();
    ASSERT_EQ(core.checks.size(), 1u);
    const std::vector<BatchLine>& lines = core.checks[0];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].row, 0);
    EXPECT_EQ(lines[0].address, Ip("192.168.0.90"));
    EXPECT_EQ(lines[1].row, 1);
    EXPECT_EQ(lines[1].address, Ip("192.168.0.91"));
    EXPECT_EQ(lines[2].row, 2);
    EXPECT_EQ(lines[2].address, Ip("169.254.3.4"));
    EXPECT_EQ(lines[2].mask, Ip("255.255.0.0"));
    EXPECT_EQ(lines[2].gateway, 0u);
    EXPECT_TRUE(NothingSent());
}

// A signal during the batch stops the core (no camera starts after it, those under way finish
// their writes), the user hears why the tool has not ended yet, and the report still tells which
// cameras were not started.
TEST_F(RunCliBatchTest, SignalDuringTheBatchStopsItAndTheReportTellsWhatWasLeft) {
    // This must exist before the signal is raised below: the default action of SIGTERM would end
    // the whole test process.
    EndSignals signals;
    // The order in here fixes the order of the messages expected later: progress first, then the
    // signal, and the second progress line once the stop has arrived at the core.
    core.duringBatch = [this](CliSink& sink) {
        sink.Status({StatusCode::BatchProgress, 0, {}, false, 0, 3});
        ASSERT_EQ(::raise(SIGTERM), 0);
        // The signal is handled while the batch is still running, so this waits for the stop to be
        // passed on. Without the wait the last progress line could come before the message about
        // the signal.
        EXPECT_TRUE(core.WaitForStop());
        sink.Status({StatusCode::BatchProgress, 3, {}, false, 0, 3});
    };
    // One camera was finished and two had not begun when the stop came, so the run counts as
    // failed although nothing went wrong on a camera.
    core.batchResults = {Ended(SettingOutcome::Verified), Ended(SettingOutcome::Abandoned, false),
                         Ended(SettingOutcome::Abandoned, false)};
    EXPECT_EQ(RunPlan(kPlan, {"--yes", "--format", "csv"}), kExitFailed);
    EXPECT_EQ(EndSignals::Received(), SIGTERM);
    // No closing count of cameras follows here, unlike in a batch that runs to its end. The "3 of
    // 3 done" is what the scripted core sent and does not mean that three were written, as the
    // report shows.
    EXPECT_EQ(err.str(),
              "Setting the cameras: 0 of 3 done ...\n"
              "nalder-tarvex-cli: SIGTERM received while cameras are being written: no camera "
              "starts after it, and the tool ends once each camera under way has had its last "
              "write, so that none is left half set\n"
              "Setting the cameras: 3 of 3 done ...\n");
    EXPECT_EQ(out.str(),
              "\"mac\",\"model\",\"old_ip\",\"new_ip\",\"outcome\",\"reason\"\r\n"
              "\"02-00-00-00-00-01\",\"TR-T58\",\"192.168.0.90\",\"192.168.1.11\","
              "\"verified\",\"\"\r\n"
              "\"02-00-00-00-00-02\",\"TR-T58\",\"192.168.0.90\",\"192.168.1.12\","
              "\"not_started\",\"the batch ended before this camera was started\"\r\n"
              "\"02-00-00-00-00-03\",\"TR-S54\",\"169.254.3.4\",\"192.168.1.13\","
              "\"not_started\",\"the batch ended before this camera was started\"\r\n");
}

// The arguments leave out the program's name, which Run puts in front of them.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* said;
};

class BatchUsage : public RunCliBatchTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(BatchUsage, IsRefusedBeforeAnything) {
    const UsageCase& c = GetParam();
    // The plan files named in the table are not created, and no input is prepared. The cases pass
    // because the options are judged before any file or password is read.
    EXPECT_EQ(Run(c.args), kExitUsage);
    EXPECT_TRUE(core.searches.empty());
    // Mistakes in the options end with a pointer to the help, while a faulty plan ends with the
    // line in kRefused. Both give the same exit status.
    EXPECT_EQ(err.str(),
              std::string("nalder-tarvex-cli: ") + c.said + "\nTry 'nalder-tarvex-cli --help'.\n");
}

// SameMacTwice writes one MAC with colons and once with dashes, so the two must be compared after
// parsing and not as text. The format "plan" is valid for search but not for set.
// FormatIsNoOptionOfOneCamerasSetting has a complete and otherwise valid setting of one camera, so
// the format option is the sole reason for its refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchUsage,
    testing::Values(
        UsageCase{"PlanWithMac",
                  {"set", "--plan", "site.csv", "--mac", "02:00:00:00:00:01"},
                  "set --plan takes no --mac, --ip, --mask or --gateway: the plan gives them"},
        UsageCase{"PlanTwice",
                  {"set", "--plan", "a.csv", "--plan", "b.csv"},
                  "option '--plan' is given twice"},
        UsageCase{"PlanEmptyName", {"set", "--plan="}, "option '--plan' needs a file name"},
        UsageCase{"SameMacTwice",
                  {"set", "--mac", "02:00:00:00:00:01", "--mac", "02-00-00-00-00-01"},
                  "the MAC address 02-00-00-00-00-01 is given twice"},
        UsageCase{"PlanFormatIsTheSearchsAlone",
                  {"set", "--plan", "site.csv", "--format", "plan"},
                  "unknown format 'plan' (table, csv or json)"},
        UsageCase{"FormatIsNoOptionOfOneCamerasSetting",
                  {"set", "--mac", "02:00:00:00:00:01", "--ip", "192.168.0.100", "--mask",
                   "255.255.255.0", "--gateway", "192.168.0.1", "--format", "json"},
                  "option '--format' is for the report of several cameras, --plan or --dry-run"},
        UsageCase{
            "DryRunIsSetsAlone", {"search", "--dry-run"}, "unknown option '--dry-run' for search"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

}  // namespace
