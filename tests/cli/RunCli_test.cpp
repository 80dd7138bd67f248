#include "cli/RunCli.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/EndSignals.h"
#include "res/Version.h"
#include "support/FakeCliCore.h"
#include "support/FakeCliTerminal.h"

namespace {

const char kTryHelp[] = "Try 'nalder-tarvex-cli --help'.\n";

// A setting of the camera 02-00-00-ab-cd-ef, with more arguments after it.
std::vector<std::string> SetArgsFor(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"set",       "--mac",     "02:00:00:AB:CD:EF",
                                     "--ip",      "10.0.0.5",  "--mask",
                                     "255.0.0.0", "--gateway", "10.0.0.1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class RunCliTest : public testing::Test {
  protected:
    void SetUp() override {
        core.rows = {{.model = "TR-T58",
                      .ip = "192.168.0.20",
                      .mac = "02-00-00-00-00-01",
                      .version = "1.20"},
                     {.model = "TR-S54",
                      .ip = "192.168.0.21",
                      .mac = "02-00-00-ab-cd-ef",
                      .version = "3.02"}};
    }
    void TearDown() override {
        if (m_stdin[0] >= 0) ::close(m_stdin[0]);
    }
    // What --password-stdin reads.
    void StandardInput(const std::string& text) {
        if (m_stdin[0] >= 0) ::close(m_stdin[0]);
        ASSERT_EQ(::pipe(m_stdin), 0);
        ASSERT_EQ(::write(m_stdin[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(m_stdin[1]);
    }
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "nalder-tarvex-cli");
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        CliServices services{core, terminal, out, err};
        services.lang = lang;
        services.stdinFd = m_stdin[0];
        services.charset = charset;
        services.interfaceName = [](std::uint32_t) { return std::string("eth0"); };
        return RunCli(static_cast<int>(args.size()), argv.data(), services);
    }
    static std::vector<std::string> SetArgs(const std::vector<std::string>& more) {
        return SetArgsFor(more);
    }

    FakeCliCore core;
    FakeCliTerminal terminal;
    // The language the locale gives the tool.
    int lang = LANG_ENGLISH;
    std::ostringstream out;
    std::ostringstream err;
    std::string charset = "UTF-8";

  private:
    int m_stdin[2] = {-1, -1};
};

TEST_F(RunCliTest, VersionAndHelpNeedNoCore) {
    EXPECT_EQ(Run({"--version"}), kExitDone);
    EXPECT_EQ(out.str(), std::string("nalder-tarvex-cli ") + kProgramVersion + "\n");
    out.str("");
    EXPECT_EQ(Run({"--help"}), kExitDone);
    EXPECT_EQ(out.str().rfind("Usage: nalder-tarvex-cli search", 0), 0u) << out.str();
    EXPECT_TRUE(core.searches.empty());
    EXPECT_EQ(err.str(), "");
}

// --help follows the locale: the Japanese text under a Japanese locale, the options as they are.
TEST_F(RunCliTest, HelpIsInTheUsersLanguage) {
    lang = LANG_JAPANESE;
    EXPECT_EQ(Run({"--help"}), kExitDone);
    const std::string text = out.str();
    EXPECT_EQ(
        text.rfind("使い方: nalder-tarvex-cli search [--details] [--format table|csv|json|plan]\n",
                   0),
        0u)
        << text;
    EXPECT_NE(text.find("  --password-stdin   admin passwordを端末で尋ねずに"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 63), "終了コード: 0 成功、1 失敗、2 使い方の誤り。\n");
    EXPECT_EQ(text.find("Usage:"), std::string::npos);
    EXPECT_EQ(err.str(), "");
}

TEST_F(RunCliTest, UsageErrorIsOneLineAndTheHint) {
    EXPECT_EQ(Run({"search", "--password=hunter2"}), kExitUsage);
    const std::string text = err.str();
    EXPECT_EQ(text.rfind("nalder-tarvex-cli: ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find('\n') + 1), kTryHelp);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_TRUE(core.searches.empty());
    EXPECT_EQ(out.str(), "");
}

TEST_F(RunCliTest, SearchPrintsTheChosenFormatWithoutAPassword) {
    EXPECT_EQ(Run({"search", "--format", "json", "--interface", "eth1"}), kExitDone);
    ASSERT_EQ(core.searches.size(), 1u);
    EXPECT_EQ(core.searches[0].password, "");
    EXPECT_EQ(core.searches[0].interfaces, std::vector<std::string>{"eth1"});
    CameraTable table;
    FillTable(table, core.rows);
    EXPECT_EQ(out.str(), FormatJson(table, [](std::uint32_t) { return std::string("eth0"); }));
    EXPECT_TRUE(terminal.prompts.empty());
}

struct PasswordCase {
    const char* name;
    std::vector<std::string> args;
    bool stdinIsTerminal;
    std::vector<PasswordResult> typed;         // at the terminal; empty: it cannot be read
    std::optional<std::string> standardInput;  // nothing: none given
    int exitCode;
    const char* searchedWith;  // the search's password; nullptr: no search
    std::string said;          // all of standard error
};

const std::string kLongestPassword(kMaxPasswordBytes, 'x');
const PasswordResult kTyped = FakeCliTerminal::Typed("typed");

std::string Refusal(const std::string& text) {
    return "nalder-tarvex-cli: " + text + "\n" + kTryHelp;
}

class SearchPassword : public RunCliTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(SearchPassword, ComesFromTheTerminalOrStandardInput) {
    const PasswordCase& c = GetParam();
    terminal.stdinIsTerminal = c.stdinIsTerminal;
    terminal.passwords.assign(c.typed.begin(), c.typed.end());
    if (c.standardInput) StandardInput(*c.standardInput);
    EXPECT_EQ(Run(c.args), c.exitCode) << err.str();
    if (c.searchedWith == nullptr) {
        EXPECT_TRUE(core.searches.empty());
    } else {
        ASSERT_EQ(core.searches.size(), 1u);
        EXPECT_EQ(core.searches[0].password, c.searchedWith);
    }
    EXPECT_EQ(err.str(), c.said);
    for (const char* secret : {"s3cret", "typed"}) {
        EXPECT_EQ(out.str().find(secret), std::string::npos);
        EXPECT_EQ(err.str().find(secret), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SearchPassword,
    testing::Values(
        PasswordCase{
            "DetailsPrompt", {"search", "--details"}, true, {kTyped}, std::nullopt, 0, "typed", ""},
        PasswordCase{"DetailsNoTerminal",
                     {"search", "--details"},
                     false,
                     {},
                     std::nullopt,
                     2,
                     nullptr,
                     Refusal("--details needs the admin password: type it at a terminal or give "
                             "it with --password-stdin")},
        PasswordCase{"DetailsPromptFails",
                     {"search", "--details"},
                     true,
                     {},
                     std::nullopt,
                     1,
                     nullptr,
                     "nalder-tarvex-cli: the password could not be read from the terminal\n"},
        // The end of input at the prompt (Ctrl+D) is no password either.
        PasswordCase{"DetailsPromptEndOfInput",
                     {"search", "--details"},
                     true,
                     {{PasswordStatus::NoInput, ""}},
                     std::nullopt,
                     1,
                     nullptr,
                     "nalder-tarvex-cli: the password could not be read from the terminal\n"},
        // Typed at the prompt, a line is refused as the same line on standard input is.
        PasswordCase{"DetailsPromptTooLong",
                     {"search", "--details"},
                     true,
                     {{PasswordStatus::TooLong, ""}},
                     std::nullopt,
                     2,
                     nullptr,
                     Refusal("the password is longer than 512 bytes")},
        PasswordCase{"DetailsPromptNulByte",
                     {"search", "--details"},
                     true,
                     {{PasswordStatus::NulByte, ""}},
                     std::nullopt,
                     2,
                     nullptr,
                     Refusal("the password holds a NUL byte, which cannot be sent to a camera")},
        PasswordCase{
            "StdinCrLf", {"search", "--password-stdin"}, false, {}, "s3cret\r\n", 0, "s3cret", ""},
        PasswordCase{"StdinBeatsTheTerminal",
                     {"search", "--details", "--password-stdin"},
                     true,
                     {kTyped},
                     "s3cret\n",
                     0,
                     "s3cret",
                     ""},
        PasswordCase{"StdinEmpty",
                     {"search", "--password-stdin"},
                     false,
                     {},
                     "",
                     2,
                     nullptr,
                     Refusal("--password-stdin: standard input is empty")},
        PasswordCase{"StdinUnreadable",
                     {"search", "--password-stdin"},
                     false,
                     {},
                     std::nullopt,
                     1,
                     nullptr,
                     "nalder-tarvex-cli: --password-stdin: standard input could not be read\n"},
        PasswordCase{"StdinTooLong",
                     {"search", "--password-stdin"},
                     false,
                     {},
                     std::string(1025, 'x') + "\n",
                     2,
                     nullptr,
                     Refusal("--password-stdin: the password is longer than 512 bytes")},
        // The longest password taken, and one byte more (no request could carry it).
        PasswordCase{"StdinLongest",
                     {"search", "--password-stdin"},
                     false,
                     {},
                     std::string(kMaxPasswordBytes, 'x') + "\n",
                     0,
                     kLongestPassword.c_str(),
                     ""},
        PasswordCase{"StdinOneByteTooLong",
                     {"search", "--password-stdin"},
                     false,
                     {},
                     std::string(kMaxPasswordBytes + 1, 'x') + "\n",
                     2,
                     nullptr,
                     Refusal("--password-stdin: the password is longer than 512 bytes")},
        // A NUL would cut the credentials: "pw\0x" must not log in as "pw".
        PasswordCase{"StdinNulByte",
                     {"search", "--details", "--password-stdin"},
                     false,
                     {},
                     std::string("pw\0x\n", 5),
                     2,
                     nullptr,
                     Refusal("--password-stdin: the password holds a NUL byte, which cannot be "
                             "sent to a camera")},
        // An empty line is no way to ask for a search without details.
        PasswordCase{"StdinEmptyLine",
                     {"search", "--details", "--password-stdin"},
                     false,
                     {},
                     "\n",
                     2,
                     nullptr,
                     Refusal("--password-stdin: the password line is empty")},
        PasswordCase{"SetStdinEmptyLine",
                     SetArgsFor({"--password-stdin", "--yes"}),
                     false,
                     {},
                     "\r\n",
                     2,
                     nullptr,
                     Refusal("--password-stdin: the password line is empty")},
        PasswordCase{"SetNoTerminal",
                     SetArgsFor({}),
                     false,
                     {},
                     std::nullopt,
                     2,
                     nullptr,
                     Refusal("set needs the admin password: type it at a terminal or give it with "
                             "--password-stdin")},
        PasswordCase{"SetPrompt", SetArgsFor({"--yes"}), true, {kTyped}, std::nullopt, 0, "", ""},
        PasswordCase{"SetPromptTooLong",
                     SetArgsFor({"--yes"}),
                     true,
                     {{PasswordStatus::TooLong, ""}},
                     std::nullopt,
                     2,
                     nullptr,
                     Refusal("the password is longer than 512 bytes")}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

TEST_F(RunCliTest, RequireFailsOnAnEmptyNetworkOnly) {
    EXPECT_EQ(Run({"search", "--require"}), kExitDone);
    core.rows.clear();
    out.str("");
    EXPECT_EQ(Run({"search", "--require", "--format=json"}), kExitFailed);
    EXPECT_EQ(out.str(), "[]\n");
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: Detected 0 products.\n");
    out.str("");
    err.str("");
    EXPECT_EQ(Run({"search", "--format=json"}), kExitDone);
    EXPECT_EQ(out.str(), "[]\n");
}

// Details that could not be read: the whole list first, then one line per camera on stderr,
// and status 1; a camera asked several times is named once.
TEST_F(RunCliTest, DetailsThatCouldNotBeReadEndWithStatusOne) {
    core.duringSearch = [](CliSink& sink) {
        sink.StateChanged(CoreState::Completing);
        for (const int row : {0, 1, 1})
            sink.Failure({FailureCode::ConnectFailed,
                          row,
                          row == 0 ? "TR-T58" : "TR-S54",
                          row == 0 ? "192.168.0.20" : "192.168.0.21",
                          10065,
                          {},
                          {},
                          0});
        sink.StateChanged(CoreState::Idle);
    };
    StandardInput("secret\n");
    EXPECT_EQ(Run({"search", "--password-stdin"}), kExitFailed);
    CameraTable table;
    FillTable(table, core.rows);
    EXPECT_EQ(out.str(), FormatTable(table, LANG_ENGLISH));
    EXPECT_EQ(
        err.str(),
        "nalder-tarvex-cli: No. 001  TR-T58  192.168.0.20  Connect Error (WSAEHOSTUNREACH)\n"
        "nalder-tarvex-cli: No. 002  TR-S54  192.168.0.21  Connect Error (WSAEHOSTUNREACH)\n");
    ASSERT_EQ(core.searches.size(), 1u);
    EXPECT_TRUE(core.searches[0].temporaryAddresses);

    // A camera that refused the password tells no version: it is named for the password, a
    // camera that said nothing for that, status 1.
    core.rows[1].version.clear();
    core.duringSearch = [](CliSink& sink) {
        sink.StateChanged(CoreState::Completing);
        sink.Failure({FailureCode::DetailsNotRead, 1, "TR-S54", "192.168.0.21", {}, {}, {}, 0});
        sink.Failure({FailureCode::NoAnswer, 0, "TR-T58", "192.168.0.20", 10060, {}, {}, 0});
        sink.StateChanged(CoreState::Idle);
    };
    err.str("");
    StandardInput("secret\n");
    EXPECT_EQ(Run({"search", "--password-stdin", "--no-temporary-address"}), kExitFailed);
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: No. 002  TR-S54  192.168.0.21  The details could not be read. "
              "Please confirm admin password.\n"
              "nalder-tarvex-cli: No. 001  TR-T58  192.168.0.20  The camera did not answer. "
              "(WSAETIMEDOUT)\n");
    ASSERT_EQ(core.searches.size(), 2u);
    EXPECT_FALSE(core.searches[1].temporaryAddresses);
    // Every detail read: status 0; without a password nothing is asked and nothing is missing.
    core.duringSearch = nullptr;
    core.rows[1].version = "2.0";
    err.str("");
    StandardInput("secret\n");
    EXPECT_EQ(Run({"search", "--password-stdin"}), kExitDone);
    core.rows[1].version.clear();
    EXPECT_EQ(Run({"search"}), kExitDone);
    EXPECT_EQ(err.str(), "");
}

// A legacy model that never reports a version answered its question: its empty version is no
// failure, neither named nor blamed on the password, and the search ends with status 0.
TEST_F(RunCliTest, ALegacyModelWithoutAVersionIsNoFailure) {
    core.rows.push_back({.model = "TR-S388", .ip = "192.168.0.22", .mac = "02-00-00-00-00-22"});
    StandardInput("secret\n");
    EXPECT_EQ(Run({"search", "--password-stdin"}), kExitDone);
    EXPECT_EQ(err.str(), "");
    CameraTable table;
    FillTable(table, core.rows);
    EXPECT_EQ(out.str(), FormatTable(table, LANG_ENGLISH));
}

TEST_F(RunCliTest, InterfacesListsWhatTheSearchTakes) {
    InterfaceReport lo;
    lo.ifIndex = 1;
    lo.name = "lo";
    lo.verdict = InterfaceVerdict::Loopback;
    core.interfaceReports = std::vector<InterfaceReport>{lo};
    EXPECT_EQ(Run({"interfaces", "--format", "json"}), kExitDone);
    EXPECT_EQ(out.str(), FormatInterfaces(OutputFormat::Json, *core.interfaceReports));
    EXPECT_TRUE(core.searches.empty());
    out.str("");
    EXPECT_EQ(Run({"interfaces"}), kExitDone);
    EXPECT_EQ(out.str().rfind("Index  Interface  Searched", 0), 0u) << out.str();
    EXPECT_EQ(Run({"interfaces", "--format", "csv"}), kExitUsage);
    EXPECT_EQ(Run({"interfaces", "--details"}), kExitUsage);
    core.interfaceReports.reset();
    err.str("");
    EXPECT_EQ(Run({"interfaces"}), kExitFailed);
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: the interfaces could not be read from the kernel\n");
}

TEST_F(RunCliTest, NoInterfaceEndsTheSearch) {
    core.rows.clear();
    core.duringSearch = [](CliSink& sink) { sink.Status({StatusCode::NoInterface, 0, {}}); };
    EXPECT_EQ(Run({"search"}), kExitFailed);
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: No connected network interface was found.\n");
    EXPECT_EQ(out.str(), "");
}

TEST_F(RunCliTest, FailedSearchPrintsNoList) {
    core.searchOutcome = SearchOutcome::Failed;
    core.duringSearch = [](CliSink& sink) {
        CoreFailure failure;
        failure.code = FailureCode::CaptureFailed;
        sink.Failure(failure);
    };
    EXPECT_EQ(Run({"search"}), kExitFailed);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "nalder-tarvex-cli: WinPcap Error\n");
}

TEST_F(RunCliTest, SetFindsTheRowByMacAndPassesTheValues) {
    StandardInput("s3cret\n");
    EXPECT_EQ(Run(SetArgs({"--password-stdin", "--yes"})), kExitDone) << err.str();
    ASSERT_EQ(core.searches.size(), 1u);
    EXPECT_EQ(core.searches[0].password, "") << "the setting's search asks no details";
    ASSERT_EQ(core.settings.size(), 1u);
    const SettingRequest& request = core.settings[0];
    EXPECT_EQ(request.row, 1);
    EXPECT_EQ(request.address, 0x0A000005u);
    EXPECT_EQ(request.mask, 0xFF000000u);
    EXPECT_EQ(request.gateway, 0x0A000001u);
    EXPECT_EQ(request.password, "s3cret");
}

TEST_F(RunCliTest, SetOfAnUnknownMacWritesNothing) {
    terminal.stdinIsTerminal = true;
    terminal.passwords = {FakeCliTerminal::Typed("typed")};
    std::vector<std::string> args = SetArgs({});
    args[2] = "02-00-00-00-00-99";
    EXPECT_EQ(Run(args), kExitFailed);
    EXPECT_TRUE(core.settings.empty());
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: no camera with the MAC address 02-00-00-00-00-99 was found\n");
}

TEST_F(RunCliTest, SetAsksUnlessYesIsGiven) {
    core.duringSetting = [](CliSink& sink) {
        (void)sink.Confirm({1, 0x0A000005, 0xFF000000, 0x0A000001});
    };
    StandardInput("s3cret\n");
    // No terminal to ask on, no --yes: the core hears no, and the user how to say yes.
    core.settingOutcome = SettingOutcome::Declined;
    EXPECT_EQ(Run(SetArgs({"--password-stdin"})), kExitFailed);
    EXPECT_NE(err.str().find("give --yes"), std::string::npos) << err.str();
    ASSERT_EQ(terminal.questions.size(), 1u);
}

// A port taken on one interface: what the other interfaces found is listed, the reason is on
// stderr, and a script learns from the exit status that the list may not be the whole network.
TEST_F(RunCliTest, ASearchWithoutSomeInterfaceListsWhatItFoundAndFails) {
    core.searchOutcome = SearchOutcome::Partial;
    core.duringSearch = [](CliSink& sink) {
        CoreFailure failure;
        failure.code = FailureCode::SearchPortTaken;
        failure.address = "10.77.0.1";
        failure.socketError = 10048;
        sink.Failure(failure);
    };
    EXPECT_EQ(Run({"search", "--format=csv"}), kExitFailed);
    EXPECT_NE(out.str().find("\"192.168.0.21\""), std::string::npos) << out.str();
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: UDP port 80 could not be taken on 10.77.0.1 (WSAEADDRINUSE), so "
              "cameras on that network may be missing. The search goes on with the other "
              "interfaces.\n");
    // The setting of a camera that was found goes on.
    StandardInput("s3cret\n");
    EXPECT_EQ(Run(SetArgs({"--password-stdin", "--yes"})), kExitDone) << err.str();
    EXPECT_EQ(core.settings.size(), 1u);
}

// Each --interface name that no interface of the PC has is named, and the tool ends with the
// usage status before it asks for a password or searches; names that all exist search.
struct InterfaceNameCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::vector<std::string>> pcNames;
    int exitCode;
    const char* said;
    std::size_t searches;
};

class InterfaceNames : public RunCliTest, public testing::WithParamInterface<InterfaceNameCase> {};

TEST_P(InterfaceNames, AreCheckedBeforeTheSearch) {
    const InterfaceNameCase& c = GetParam();
    core.interfaceNames = c.pcNames;
    EXPECT_EQ(Run(c.args), c.exitCode);
    EXPECT_EQ(err.str(), c.said);
    EXPECT_EQ(core.searches.size(), c.searches);
    if (c.exitCode != kExitDone) {
        EXPECT_EQ(out.str(), "");
        EXPECT_TRUE(terminal.prompts.empty());
    }
}

const std::vector<std::string> kPcNames = {"lo", "eth0", "wlan0"};

INSTANTIATE_TEST_SUITE_P(
    Table, InterfaceNames,
    testing::Values(
        // The audit's case: a mistyped name beside a right one.
        InterfaceNameCase{"OneMistypedBesideARightOne",
                          {"search", "--interface", "eth0", "--interface", "eht0"},
                          kPcNames,
                          kExitUsage,
                          "nalder-tarvex-cli: There is no network interface named \"eht0\".\n"
                          "Try 'nalder-tarvex-cli --help'.\n",
                          0},
        InterfaceNameCase{"EachWrongNameNamed",
                          {"search", "--interface", "eth9", "--interface", "wlan0",
                           "--interface=usb0", "--details"},
                          kPcNames,
                          kExitUsage,
                          "nalder-tarvex-cli: There is no network interface named \"eth9\".\n"
                          "nalder-tarvex-cli: There is no network interface named \"usb0\".\n"
                          "Try 'nalder-tarvex-cli --help'.\n",
                          0},
        // A name differs in case from the kernel's: no interface.
        InterfaceNameCase{"CaseCounts",
                          {"search", "--interface", "ETH0"},
                          kPcNames,
                          kExitUsage,
                          "nalder-tarvex-cli: There is no network interface named \"ETH0\".\n"
                          "Try 'nalder-tarvex-cli --help'.\n",
                          0},
        // An interface that exists but is not connected is the search's to tell.
        InterfaceNameCase{"AllExist",
                          {"search", "--interface", "lo", "--interface", "eth0"},
                          kPcNames,
                          kExitDone,
                          "",
                          1},
        InterfaceNameCase{"NoneGiven", {"search"}, kPcNames, kExitDone, "", 1},
        // The kernel's names could not be read: the search goes on and tells what it finds.
        InterfaceNameCase{
            "NamesUnreadable", {"search", "--interface", "eth9"}, std::nullopt, kExitDone, "", 1}),
    [](const testing::TestParamInfo<InterfaceNameCase>& info) { return info.param.name; });

// The address rules are checked before the password is asked and before the search: the
// refusal the setting would give after a search of three seconds, at once.
struct EarlyCheckCase {
    const char* name;
    const char* ip;
    const char* mask;
    const char* gateway;
    const char* said;
};

class EarlyAddressChecks : public RunCliTest, public testing::WithParamInterface<EarlyCheckCase> {};

TEST_P(EarlyAddressChecks, RefuseBeforeThePasswordAndTheSearch) {
    const EarlyCheckCase& c = GetParam();
    // No password on standard input: a refusal after the question would need one.
    EXPECT_EQ(Run({"set", "--mac", "02:00:00:AB:CD:EF", "--ip", c.ip, "--mask", c.mask, "--gateway",
                   c.gateway, "--yes", "--password-stdin"}),
              kExitFailed);
    EXPECT_EQ(err.str(), std::string("nalder-tarvex-cli: ") + c.said + "\n");
    EXPECT_TRUE(core.searches.empty());
    EXPECT_TRUE(core.settings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EarlyAddressChecks,
    testing::Values(EarlyCheckCase{"MaskWithHoles", "10.0.0.5", "255.0.255.0", "10.0.0.1",
                                   "IP Address / Subnet Mask is wrong."},
                    EarlyCheckCase{"MaskAllOnes", "10.0.0.5", "255.255.255.255", "10.0.0.1",
                                   "IP Address / Subnet Mask is wrong."},
                    EarlyCheckCase{"HostPartAllOnes", "10.255.255.255", "255.0.0.0", "10.0.0.1",
                                   "IP Address / Subnet Mask is wrong."},
                    EarlyCheckCase{"MulticastAddress", "224.0.0.5", "255.0.0.0", "224.0.0.1",
                                   "IP Address is wrong."},
                    EarlyCheckCase{"GatewayOnAnotherSubnet", "10.0.0.5", "255.255.255.0",
                                   "10.0.1.1", "IP Address / Default Gateway is wrong."},
                    EarlyCheckCase{"GatewayIsTheBroadcast", "10.0.0.5", "255.255.255.0",
                                   "10.0.0.255", "Default Gateway / Subnet Mask is wrong."}),
    [](const testing::TestParamInfo<EarlyCheckCase>& info) { return info.param.name; });

// Under a locale of another character set than UTF-8 (or the C locale's ASCII) the tool
// refuses, in ASCII, rather than write UTF-8 bytes that the terminal shows as garbage.
struct CharsetCase {
    const char* name;
    const char* charset;
    std::vector<std::string> args;
    int exitCode;
    const char* said;
};

class LocaleCharset : public RunCliTest, public testing::WithParamInterface<CharsetCase> {};

TEST_P(LocaleCharset, IsUtf8OrRefused) {
    const CharsetCase& c = GetParam();
    charset = c.charset;
    EXPECT_EQ(Run(c.args), c.exitCode);
    EXPECT_EQ(err.str(), c.said);
    if (c.exitCode == kExitUsage) {
        EXPECT_TRUE(core.searches.empty());
        EXPECT_EQ(out.str(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleCharset,
    testing::Values(
        CharsetCase{"EucJp",
                    "EUC-JP",
                    {"search"},
                    kExitUsage,
                    "nalder-tarvex-cli: the locale's character set is EUC-JP, but the tool "
                    "writes UTF-8 only: run it under a UTF-8 locale (LANG=ja_JP.UTF-8 or "
                    "LANG=en_US.UTF-8, say)\n"},
        CharsetCase{"ShiftJisSet", "SHIFT_JIS", SetArgsFor({"--yes"}), kExitUsage,
                    "nalder-tarvex-cli: the locale's character set is SHIFT_JIS, but the tool "
                    "writes UTF-8 only: run it under a UTF-8 locale (LANG=ja_JP.UTF-8 or "
                    "LANG=en_US.UTF-8, say)\n"},
        CharsetCase{"Latin1Interfaces",
                    "ISO-8859-1",
                    {"interfaces"},
                    kExitUsage,
                    "nalder-tarvex-cli: the locale's character set is ISO-8859-1, but the tool "
                    "writes UTF-8 only: run it under a UTF-8 locale (LANG=ja_JP.UTF-8 or "
                    "LANG=en_US.UTF-8, say)\n"},
        CharsetCase{"Utf8", "UTF-8", {"search"}, kExitDone, ""},
        CharsetCase{"Utf8AsALocaleNameSpellsIt", "utf8", {"search"}, kExitDone, ""},
        CharsetCase{"EucJpAsALocaleNameSpellsIt",
                    "eucJP",
                    {"search"},
                    kExitUsage,
                    "nalder-tarvex-cli: the locale's character set is eucJP, but the tool "
                    "writes UTF-8 only: run it under a UTF-8 locale (LANG=ja_JP.UTF-8 or "
                    "LANG=en_US.UTF-8, say)\n"},
        // The C locale: the English texts are ASCII.
        CharsetCase{"CLocaleAscii", "ANSI_X3.4-1968", {"search"}, kExitDone, ""},
        // The help and the version are ASCII: they are given under any locale.
        CharsetCase{"HelpUnderEucJp", "EUC-JP", {"--help"}, kExitDone, ""},
        CharsetCase{"VersionUnderEucJp", "EUC-JP", {"--version"}, kExitDone, ""}),
    [](const testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

// The tool's end signals while it works, as the program runs it under EndSignals.
class EndSignalTest : public RunCliTest {
  protected:
    EndSignals signals;
};

// SIGTERM during the search stops it; nothing is listed, and the tool is left to end of the
// signal once the core is gone (which takes back the neighbour entries).
TEST_F(EndSignalTest, DuringTheSearchStopsItAndListsNothing) {
    core.duringSearch = [this](CliSink&) {
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(core.WaitForStop());
    };
    EXPECT_EQ(Run({"search"}), kExitFailed);
    EXPECT_EQ(EndSignals::Received(), SIGTERM);
    EXPECT_EQ(out.str(), "");
}

// A signal during the writes stops the core (which lets its writes run to the last) and the
// user hears why the tool has not ended yet; the writes' progress goes on after it.
TEST_F(EndSignalTest, DuringTheWritesIsHeldAndSaysWhy) {
    core.duringSetting = [this](CliSink& sink) {
        sink.Status({StatusCode::SettingProgress, 1, "10.0.0.5"});
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_TRUE(core.WaitForStop());
        for (int write = 2; write <= kSettingWriteCount; ++write)
            sink.Status({StatusCode::SettingProgress, write, "10.0.0.5"});
    };
    StandardInput("s3cret\n");
    EXPECT_EQ(Run(SetArgs({"--password-stdin", "--yes"})), kExitDone) << err.str();
    EXPECT_EQ(EndSignals::Received(), SIGHUP);
    const std::string said = err.str();
    const std::size_t why = said.find(
        "nalder-tarvex-cli: SIGHUP received while the camera is being written: the tool ends "
        "after the last write's answer, so that the camera is not left half set\n");
    EXPECT_NE(why, std::string::npos) << said;
    EXPECT_GT(said.find("Setting 5 of 5 ..."), why) << said;
}

// Before the writes (during the confirmation's probe, say) the stop needs no word.
TEST_F(EndSignalTest, BeforeTheWritesStopsWithoutAWord) {
    core.duringSetting = [this](CliSink& sink) {
        sink.Status({StatusCode::CheckingAddress, 0, "10.0.0.5"});
        ASSERT_EQ(::raise(SIGINT), 0);
        EXPECT_TRUE(core.WaitForStop());
    };
    core.settingOutcome = SettingOutcome::Declined;
    StandardInput("s3cret\n");
    EXPECT_EQ(Run(SetArgs({"--password-stdin", "--yes"})), kExitFailed);
    EXPECT_EQ(EndSignals::Received(), SIGINT);
    EXPECT_EQ(err.str().find("received while"), std::string::npos) << err.str();
}

// A signal at the setting's question answers it no, with nothing written, and the tool is not
// ended there: RunCli returns with the signal kept, so that its caller closes the core (which
// takes back the camera's neighbour entry written before the question) and then ends of it.
class SignalAtTheQuestion : public EndSignalTest, public testing::WithParamInterface<int> {};

TEST_P(SignalAtTheQuestion, AnswersItNoAndLeavesTheEndToTheCaller) {
    const int signal = GetParam();
    terminal.answers = {true};  // what the user would have typed, had the signal not come
    terminal.duringQuestion = [this, signal] {
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(terminal.WaitForQuestionsEnded());
    };
    std::optional<bool> confirmed;
    core.duringSetting = [&confirmed](CliSink& sink) {
        confirmed = sink.Confirm({1, 0x0A000005, 0xFF000000, 0x0A000001});
    };
    core.settingOutcome = SettingOutcome::Declined;
    StandardInput("s3cret\n");
    EXPECT_EQ(Run(SetArgs({"--password-stdin"})), kExitFailed);
    EXPECT_EQ(confirmed, false);
    EXPECT_EQ(EndSignals::Received(), signal);
    EXPECT_EQ(core.Stops(), 1);
    EXPECT_EQ(terminal.questions.size(), 1u);
    // Neither the hint about --yes nor a word about writes under way.
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(EndSignals, SignalAtTheQuestion, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(EndSignalName(info.param)).substr(3);
                         });

// Every signal sent from outside whose default ends the tool is held during the writes as SIGHUP
// is: one row per kind (the keyboard's, the users', the timers', the limits', the power's, the
// real-time ones), each named in the word the user hears.
struct HeldSignalCase {
    const char* name;
    int signal;
    const char* said;
};

class HeldDuringTheWrites : public EndSignalTest,
                            public testing::WithParamInterface<HeldSignalCase> {};

TEST_P(HeldDuringTheWrites, LetsAllFiveWritesGoAndSaysWhy) {
    const int signal = GetParam().signal;
    int writes = 0;
    core.duringSetting = [this, signal, &writes](CliSink& sink) {
        sink.Status({StatusCode::SettingProgress, 1, "10.0.0.5"});
        ++writes;
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(core.WaitForStop());
        for (int write = 2; write <= kSettingWriteCount; ++write) {
            sink.Status({StatusCode::SettingProgress, write, "10.0.0.5"});
            ++writes;
        }
    };
    StandardInput("s3cret\n");
    EXPECT_EQ(Run(SetArgs({"--password-stdin", "--yes"})), kExitDone) << err.str();
    EXPECT_EQ(writes, 5);
    EXPECT_EQ(EndSignals::Received(), signal);
    const std::string said = err.str();
    const std::size_t why = said.find(
        std::string("nalder-tarvex-cli: ") + GetParam().said +
        " received while the camera is being written: the tool ends after the last write's "
        "answer, so that the camera is not left half set\n");
    EXPECT_NE(why, std::string::npos) << said;
    EXPECT_GT(said.find("Setting 5 of 5 ..."), why) << said;
}

INSTANTIATE_TEST_SUITE_P(
    EndSignals, HeldDuringTheWrites,
    testing::Values(HeldSignalCase{"Quit", SIGQUIT, "SIGQUIT"},
                    HeldSignalCase{"User1", SIGUSR1, "SIGUSR1"},
                    HeldSignalCase{"User2", SIGUSR2, "SIGUSR2"},
                    HeldSignalCase{"Alarm", SIGALRM, "SIGALRM"},
                    HeldSignalCase{"VirtualTimer", SIGVTALRM, "SIGVTALRM"},
                    HeldSignalCase{"Profiler", SIGPROF, "SIGPROF"},
                    HeldSignalCase{"CpuLimit", SIGXCPU, "SIGXCPU"},
                    HeldSignalCase{"FileSizeLimit", SIGXFSZ, "SIGXFSZ"},
                    HeldSignalCase{"Poll", SIGPOLL, "SIGPOLL"},
                    HeldSignalCase{"StackFault", SIGSTKFLT, "SIGSTKFLT"},
                    HeldSignalCase{"Power", SIGPWR, "SIGPWR"},
                    HeldSignalCase{"RealTimeFirst", SIGRTMIN, "a real-time signal"},
                    HeldSignalCase{"RealTimeLast", SIGRTMAX, "a real-time signal"}),
    [](const testing::TestParamInfo<HeldSignalCase>& info) { return info.param.name; });

// Outside a hold the added signals still end the tool at once, each as its default does.
class OutsideAHoldDeathTest : public testing::TestWithParam<HeldSignalCase> {};

TEST_P(OutsideAHoldDeathTest, EndsTheToolAsItsDefaultDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int signal = GetParam().signal;
    EXPECT_EXIT(
        {
            // No core file from the death test's child.
            rlimit noCore{};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const EndSignals signals;
            ::raise(signal);
            std::_Exit(0);
        },
        testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(EndSignals, OutsideAHoldDeathTest,
                         testing::Values(HeldSignalCase{"Quit", SIGQUIT, "SIGQUIT"},
                                         HeldSignalCase{"User1", SIGUSR1, "SIGUSR1"},
                                         HeldSignalCase{"Alarm", SIGALRM, "SIGALRM"},
                                         HeldSignalCase{"RealTimeFirst", SIGRTMIN, ""}),
                         [](const testing::TestParamInfo<HeldSignalCase>& info) {
                             return info.param.name;
                         });

// A signal the tool was started with ignored (SIGHUP under nohup) stays ignored, and the faults
// of the tool itself keep their default: an EndSignals changes neither, and leaves both as found.
TEST(EndSignalDeathTest, LeavesIgnoredSignalsIgnoredAndFaultsAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            ::signal(SIGSEGV, SIG_DFL);
            {
                const EndSignals signals;
                struct sigaction now {};
                if (::sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != SIG_IGN)
                    std::_Exit(3);
                if (::sigaction(SIGSEGV, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
                    std::_Exit(4);
                if (::sigaction(SIGQUIT, nullptr, &now) != 0 || now.sa_handler == SIG_DFL)
                    std::_Exit(5);
                ::raise(SIGHUP);
            }
            struct sigaction after {};
            if (::sigaction(SIGHUP, nullptr, &after) != 0 || after.sa_handler != SIG_IGN)
                std::_Exit(6);
            if (::sigaction(SIGQUIT, nullptr, &after) != 0 || after.sa_handler != SIG_DFL)
                std::_Exit(7);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Outside a command (reading the arguments, at a prompt) a signal ends the tool at once.
TEST(EndSignalDeathTest, OutsideACommandEndsTheToolAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const EndSignals signals;
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

// While the tool's EndSignals lives, a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the tool; afterwards SIGPIPE does what it did before.
TEST(EndSignalDeathTest, APipeWithoutItsReaderDoesNotEndTheTool) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::signal(SIGPIPE, SIG_DFL);
            int fds[2];
            if (::pipe(fds) != 0) std::_Exit(3);
            ::close(fds[0]);
            {
                const EndSignals signals;
                if (::write(fds[1], "x", 1) != -1 || errno != EPIPE) std::_Exit(4);
            }
            struct sigaction after {};
            if (::sigaction(SIGPIPE, nullptr, &after) != 0 || after.sa_handler != SIG_DFL)
                std::_Exit(5);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

struct OutcomeCase {
    const char* name;
    SettingOutcome outcome;
    int exitCode;
};

class SettingOutcomes : public RunCliTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(SettingOutcomes, GiveTheExitStatus) {
    core.settingOutcome = GetParam().outcome;
    StandardInput("s3cret\n");
    EXPECT_EQ(Run(SetArgs({"--password-stdin", "--yes"})), GetParam().exitCode);
    EXPECT_EQ(core.settings.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingOutcomes,
    testing::Values(OutcomeCase{"Verified", SettingOutcome::Verified, 0},
                    OutcomeCase{"NotWatched", SettingOutcome::NotWatched, 0},
                    OutcomeCase{"WaitStopped", SettingOutcome::WaitStopped, 0},
                    OutcomeCase{"Rejected", SettingOutcome::Rejected, 1},
                    OutcomeCase{"Declined", SettingOutcome::Declined, 1},
                    OutcomeCase{"AddressInUse", SettingOutcome::AddressInUse, 1},
                    OutcomeCase{"AddressNotChecked", SettingOutcome::AddressNotChecked, 1},
                    OutcomeCase{"Abandoned", SettingOutcome::Abandoned, 1},
                    OutcomeCase{"NotReached", SettingOutcome::NotReached, 1},
                    OutcomeCase{"WriteRefused", SettingOutcome::WriteRefused, 1},
                    OutcomeCase{"WriteFailed", SettingOutcome::WriteFailed, 1},
                    OutcomeCase{"NotBack", SettingOutcome::NotBack, 1}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

}  // namespace
