/*
 * Checks what the command line sink writes to stderr and what it remembers when it is handed
 * status reports, failures, camera rows and questions. The tests build a sink on a string stream
 * and a fake terminal, whose flag tells whether stderr is a terminal and whose queued answers
 * reply to questions, and then compare the text. The language and the yes given in advance are
 * fixed when the sink is built. Order matters in two places: an open count line is ended before
 * other text follows it, and a row has to be reported before the question that names its camera.
 */
#include "cli/CliSink.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "res/Texts.h"
#include "support/FakeCliTerminal.h"
#include "support/TestRows.h"

namespace {

// One report to a fresh sink, with the whole stderr text it must cause. An empty shown means that
// the status is taken in without a word.
struct StatusCase {
    const char* name;
    CoreStatus status;
    bool stderrIsTerminal;
    std::string shown;
};

class SinkStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(SinkStatus, ShowsProgressWhereItHelps) {
    const StatusCase& c = GetParam();
    FakeCliTerminal terminal;
    terminal.stderrIsTerminal = c.stderrIsTerminal;
    std::ostringstream err;
    CliSink sink(err, terminal, LANG_ENGLISH, false);
    sink.Status(c.status);
    EXPECT_EQ(err.str(), c.shown);
    // Checked for the silent cases too: the code is recorded whether or not the sink prints
    // anything, so a caller can still act on NoInterface.
    EXPECT_EQ(sink.LastStatus(), c.status.code);
}

// A count is drawn over itself: the carriage return goes back to the first column, and the escape
// sequence clears what a longer earlier text left behind. It has no newline, so it is left out
// when stderr is no terminal. The other messages are whole lines and appear either way. In
// SettingAlways the report carries just the step, 2; the total of 5 is added by the sink.
INSTANTIATE_TEST_SUITE_P(
    Table, SinkStatus,
    testing::Values(
        StatusCase{"CountOnTerminal",
                   {StatusCode::CamerasDetected, 3, {}},
                   true,
                   "\rDetected 3 products.\x1b[K"},
        StatusCase{"CountNotOnAFile", {StatusCode::CamerasDetected, 3, {}}, false, ""},
        StatusCase{"VersionFailedAlways",
                   {StatusCode::VersionFailed, 0, {}},
                   false,
                   "nalder-tarvex-cli: There is product that failed in the Version acquisition.\n"
                   "Please confirm PC's network setting and admin password.\n"},
        StatusCase{"NoInterfaceLeftToTheCaller", {StatusCode::NoInterface, 0, {}}, true, ""},
        StatusCase{"ClearSaysNothing", {StatusCode::Clear, 0, {}}, true, ""},
        StatusCase{"CheckingAlways",
                   {StatusCode::CheckingAddress, 0, "192.168.0.20"},
                   false,
                   "Checking that 192.168.0.20 is free ...\n"},
        StatusCase{
            "SettingAlways", {StatusCode::SettingProgress, 2, {}}, false, "Setting 2 of 5 ...\n"},
        StatusCase{"WaitingOnTerminal",
                   {StatusCode::WaitingForCamera, 0, "10.0.0.9"},
                   true,
                   "Waiting for the camera at 10.0.0.9 ...\n"},
        StatusCase{"AnswersAlways",
                   {StatusCode::CameraAnswers, 0, "10.0.0.9"},
                   false,
                   "The camera answers at 10.0.0.9.\n"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// The sink has to know whether a count line is still open. The first count leaves one open, so the
// failure starts with a newline; the second count opens another, which the change to Idle ends.
TEST(Sink, ProgressLineEndsBeforeAFailureAndAtTheEnd) {
    FakeCliTerminal terminal;
    terminal.stderrIsTerminal = true;
    std::ostringstream err;
    CliSink sink(err, terminal, LANG_ENGLISH, false);
    sink.Status({StatusCode::CamerasDetected, 1, {}});
    // The row index 2 counts from zero and is shown as No. 003. The socket error 10061 is shown by
    // its Winsock name, WSAECONNREFUSED.
    sink.Failure({FailureCode::ConnectFailed, 2, "TR-T58", "10.0.0.3", 10061, {}, {}, 0});
    sink.Status({StatusCode::CamerasDetected, 2, {}});
    sink.StateChanged(CoreState::Idle);
    sink.EndProgressLine();  // nothing more: the line is closed
    EXPECT_EQ(err.str(),
              "\rDetected 1 product.\x1b[K\n"
              "nalder-tarvex-cli: Connect Error (WSAECONNREFUSED)\n"
              "  No. 003\n"
              "  Model: TR-T58\n"
              "  IP Address: 10.0.0.3\n"
              "\rDetected 2 products.\x1b[K\n");
    // An assertion that stops the test, because the next line indexes the list. The failure is
    // kept with its raw socket error as well as printed.
    ASSERT_EQ(sink.Failures().size(), 1u);
    EXPECT_EQ(sink.Failures()[0].socketError, 10061);
}

// What a search could not take in reaches stderr even when nobody watches it, once however
// many passes repeat it; the count itself stays off a stderr that is no terminal.
TEST(Sink, ASearchsNotesAreToldOnceEach) {
    FakeCliTerminal terminal;
    terminal.stderrIsTerminal = false;
    std::ostringstream err;
    CliSink sink(err, terminal, LANG_ENGLISH, false);
    CoreStatus status{StatusCode::CamerasDetected, 40, {}};
    // Two interfaces left out are enough for a note, although the list is not full yet.
    status.interfacesLeftOut = 2;
    sink.Status(status);
    // A new count with the same note prints nothing: 120 appears nowhere in the expected text.
    status.count = 120;
    sink.Status(status);
    status.count = 255;
    // The full list changes the note, so it is told again as a whole, with the sentence on the
    // interfaces repeated inside it. The fourth report equals the third and adds nothing.
    status.listFull = true;
    sink.Status(status);
    sink.Status(status);
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: 2 more connected interfaces were not searched (8 at most). "
              "nalder-tarvex-cli search --interface NAME searches them.\n"
              "nalder-tarvex-cli: The number of connected products exceeded the list. The "
              "maximum is 255. 2 more connected interfaces were not searched (8 at most). "
              "nalder-tarvex-cli search --interface NAME searches them.\n");
}

// The failure has nothing but its code set, so the number, model and address lines seen in the
// English failure above are absent. The program name in front is the same in both languages.
TEST(Sink, FailureInJapanese) {
    FakeCliTerminal terminal;
    std::ostringstream err;
    CliSink sink(err, terminal, LANG_JAPANESE, false);
    CoreFailure failure;
    failure.code = FailureCode::SettingRefusedPassword;
    sink.Failure(failure);
    EXPECT_EQ(err.str(),
              "nalder-tarvex-cli: 設定できませんでした。\nadmin passwordを確認してください。\n");
}

// One way the settings question can end. confirmed is what Confirm returns, asked whether the
// question reached the terminal, and toldAboutYes whether stderr mentions the --yes option.
struct ConfirmCase {
    const char* name;
    bool assumeYes;
    std::vector<bool> answers;  // empty: no terminal to ask on
    bool confirmed;
    bool asked;
    bool toldAboutYes;
};

class SinkConfirm : public testing::TestWithParam<ConfirmCase> {};

TEST_P(SinkConfirm, AnswersTheSettingsQuestion) {
    const ConfirmCase& c = GetParam();
    FakeCliTerminal terminal;
    terminal.answers.assign(c.answers.begin(), c.answers.end());
    std::ostringstream err;
    CliSink sink(err, terminal, LANG_ENGLISH, c.assumeYes);
    // The addresses are numbers with the first octet in the highest byte: 0xC0A80014 is
    // C0.A8.00.14, that is 192.168.0.20. No row 0 was reported to this sink, so the question goes
    // straight to the new values and names no camera.
    const SettingQuestion question{0, 0xC0A80014, 0xFFFFFF00, 0xC0A80001};
    EXPECT_EQ(sink.Confirm(question), c.confirmed);
    // The fake records a question even when it has no answer for it, which is why NoTerminal
    // counts as asked. A wrong number stops the test here, before questions[0] is read.
    ASSERT_EQ(terminal.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(terminal.questions[0],
                  "Setup of the selected camera is changed.\n\n"
                  "  IP Address: 192.168.0.20\n"
                  "  Subnet Mask: 255.255.255.0\n"
                  "  Default Gateway: 192.168.0.1\n"
                  "  IP Setting: DHCP Disable");
    }
    // The hint belongs to the case where nobody could answer. A user who answered no is not told
    // of the option.
    EXPECT_EQ(err.str().find("--yes") != std::string::npos, c.toldAboutYes) << err.str();
}

// A yes given in advance confirms without asking. A question that gets no answer counts as
// refused, so settings are not changed unless someone agreed.
INSTANTIATE_TEST_SUITE_P(
    Table, SinkConfirm,
    testing::Values(ConfirmCase{"YesGivenInAdvance", true, {}, true, false, false},
                    ConfirmCase{"AnsweredYes", false, {true}, true, true, false},
                    ConfirmCase{"AnsweredNo", false, {false}, false, true, false},
                    ConfirmCase{"NoTerminal", false, {}, false, true, true}),
    [](const testing::TestParamInfo<ConfirmCase>& info) { return std::string(info.param.name); });

// A camera the search told of is named in the question, model, MAC and present address each on
// a line of its own before the new values, in the user's language.
TEST(SinkConfirm, NamesTheCameraBeforeTheNewValues) {
    FakeCliTerminal terminal;
    // Two answers, since both sinks below ask on this one terminal.
    terminal.answers.assign({true, true});
    std::ostringstream err;
    CAMERA_INFO row;
    CopyText(row.szModel, "TR-S94");
    CopyText(row.szIp, "10.78.0.17");
    CopyText(row.szMac, "02-4E-54-00-01-17");
    CliSink english(err, terminal, LANG_ENGLISH, false);
    english.RowChanged(1, row);
    EXPECT_TRUE(english.Confirm({1, 0x0A4E0032, 0xFFFFFF00, 0x0A4E0001}));
    // The language is set at construction, so the Japanese text takes a second sink, and the row
    // is reported to that one as well.
    CliSink japanese(err, terminal, LANG_JAPANESE, false);
    japanese.RowChanged(1, row);
    EXPECT_TRUE(japanese.Confirm({1, 0x0A4E0032, 0xFFFFFF00, 0x0A4E0001}));
    ASSERT_EQ(terminal.questions.size(), 2u);
    EXPECT_EQ(terminal.questions[0],
              "Setup of the selected camera is changed.\n\n"
              "  Model: TR-S94\n"
              "  MAC Address: 02-4E-54-00-01-17\n"
              "  Present IP Address: 10.78.0.17\n\n"
              "  IP Address: 10.78.0.50\n"
              "  Subnet Mask: 255.255.255.0\n"
              "  Default Gateway: 10.78.0.1\n"
              "  IP Setting: DHCP Disable");
    EXPECT_EQ(terminal.questions[1],
              "選択したカメラの設定を変更します。\n\n"
              "  機種名: TR-S94\n"
              "  MACアドレス: 02-4E-54-00-01-17\n"
              "  現在のIPアドレス: 10.78.0.17\n\n"
              "  IPアドレス: 10.78.0.50\n"
              "  サブネットマスク: 255.255.255.0\n"
              "  デフォルトゲートウェイ: 10.78.0.1\n"
              "  IP設定: 固定IP");
}

// A question of several lines gets "[y/N]" on a line of its own; one line keeps it beside.
TEST(YesNoPrompt, StandsOnItsOwnLineAfterAQuestionOfSeveralLines) {
    // Both forms end in a blank, which keeps the typed answer apart from the prompt.
    EXPECT_EQ(YesNoPrompt("Change it?"), "Change it? [y/N] ");
    EXPECT_EQ(YesNoPrompt("Change it?\n  IP Address: 10.0.0.5"),
              "Change it?\n  IP Address: 10.0.0.5\n[y/N] ");
}

// Workers report rows and counts at once; each count reaches the terminal whole, one after the
// other.
TEST(Sink, TakesReportsFromManyThreads) {
    FakeCliTerminal terminal;
    terminal.stderrIsTerminal = true;
    std::ostringstream err;
    CliSink sink(err, terminal, LANG_ENGLISH, false);
    std::vector<std::thread> workers;
    workers.reserve(4);
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&sink, w] {
            // The workers share out the rows in steps of four: worker 1 takes 1, 5, 9 and so on up
            // to 37. Each index from 0 to 39 is used once, so there are forty reports and no two
            // threads write the same row.
            for (int k = w; k < 40; k += 4) {
                CAMERA_INFO row;
                FillRow(row, {.model = "TR-T58", .ip = "10.0.0." + std::to_string(k + 1)});
                sink.RowChanged(k, row);
                sink.Status({StatusCode::CamerasDetected, k + 1, {}});
            }
        });
    }
    // The stream is read only after all workers have ended; reading it while one still writes
    // would be a data race.
    for (std::thread& worker : workers) worker.join();
    sink.RowChanged(kCameraRows, CAMERA_INFO());  // outside the table: ignored
    const std::string text = err.str();
    // Each count is "\r", its text and the clearing of the rest of the line, never cut into.
    int counts = 0;
    // Each carriage return found starts a count, and the loop steps one past it to look for the
    // next.
    for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
        const std::size_t end = text.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos) << text;
        // The text between the carriage return and the clearing sequence. For "Detected 3
        // products." with at 0, end is 21, and 20 characters are taken from position 1.
        const std::string line = text.substr(at + 1, end - at - 1);
        // rfind limited to position 0 asks whether the line begins with the word. Together with
        // the next check it catches two counts written into each other.
        EXPECT_EQ(line.rfind("Detected ", 0), 0u) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        ++counts;
    }
    // One for each Status call: none is lost or merged with another.
    EXPECT_EQ(counts, 40);
}

// A lone carriage return is one line break, and the blank after it is dropped. The pair "\r\n" is
// a single break, but "\n\r" is two, and a tab becomes two spaces.
TEST(ReadableText, BreaksLinesAndTurnsTabsIntoSpaces) {
    EXPECT_EQ(ReadableText("a\r b\r\n\tc\n\r"), "a\nb\n  c\n\n");
}

}  // namespace
