/*
 * Feeds a WindowSink the rows, states, status lines, failures and questions of a camera search or
 * setting, and checks what FakeUi recorded: list cells, enabled controls, texts and message boxes.
 * Order matters, because the last reported state decides whether a failure gets its box at once or
 * waits for the search to end, so a search is played as Searching, Completing, Idle. The later
 * fixtures add a CameraTable, which ShowTable and OnColumnClick write to the same fake list that
 * RowChanged fills. Counters in FakeUi only grow, so tests take a reading before a step and
 * compare the difference, or count from the start.
 */
#include "window/WindowSink.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "res/Texts.h"
#include "result_list/Csv.h"
#include "result_list/ListText.h"
#include "result_list/Sort.h"
#include "support/FakeUi.h"
#include "support/ListHeaders.h"
#include "support/Rfc4180.h"
#include "support/TestRows.h"

namespace {

using Item = std::vector<std::string>;

// Builds one camera row through FillRow; a field the caller does not name keeps the default of
// RowFields.
CAMERA_INFO Row(const RowFields& fields) {
    CAMERA_INFO row;
    FillRow(row, fields);
    return row;
}

const RowFields kT58{.model = "TR-T58",
                     .ip = "10.0.0.1",
                     .prefixLen = 24,
                     .mac = "02-00-00-00-00-01",
                     .gateway = "10.0.0.254",
                     .dhcp = "DHCP Disable",
                     .version = "1.2"};

// The cell rule: a row reported for the first time inserts its item and fills every cell; a
// row reported again writes only the cells whose text differs, all in one call to the window.
TEST(WindowSinkRows, ARowIsOneWindowCallAndOnlyDifferingCellsAreWritten) {
    FakeUi ui;
    WindowSink sink(ui, LANG_ENGLISH);
    // Row indexes count from 0 while the shown number counts from 1 with three digits, so index 0
    // gives "001".
    sink.RowChanged(0, Row(kT58));
    EXPECT_EQ(ui.WindowCalls(), 1);
    EXPECT_EQ(ui.Inserts(), 1);
    ASSERT_EQ(ui.Items().size(), 1u);
    EXPECT_EQ(ui.Items()[0], (Item{"001", "TR-T58", "10.0.0.1", "255.255.255.0",
                                   "02-00-00-00-00-01", "10.0.0.254", "DHCP Disable", "1.2"}));

    // The count after the insert is the baseline: how many writes the insert itself takes is left
    // open, and only the later differences are checked.
    const int writes = ui.CellWrites();
    sink.RowChanged(0, Row(kT58));
    // The same row again makes a window call but writes no cell, because each text equals the one
    // already shown.
    EXPECT_EQ(ui.CellWrites(), writes);
    RowFields moved = kT58;
    moved.gateway = "-";
    sink.RowChanged(0, Row(moved));
    EXPECT_EQ(ui.CellWrites(), writes + 1);
    EXPECT_EQ(ui.Items()[0][5], "-");
    EXPECT_EQ(ui.Inserts(), 1);
    // Three reports give three window calls, including the one that found nothing to write.
    EXPECT_EQ(ui.WindowCalls(), 3);
    // A row is handed to the window without waiting for it.
    EXPECT_EQ(ui.PostedCalls(), 3);

    // A second index inserts a second item. The row names no DHCP text, so column 6 is checked to
    // be empty rather than filled with a placeholder.
    sink.RowChanged(1, Row({.model = "TR-G2", .ip = "10.0.0.2", .mac = "02-00-00-00-00-02"}));
    ASSERT_EQ(ui.Items().size(), 2u);
    EXPECT_EQ(ui.Items()[1][0], "002");
    EXPECT_EQ(ui.Items()[1][6], "");
}

TEST(WindowSinkState, ASearchAndASettingSwitchTheirControls) {
    FakeUi ui;
    WindowSink sink(ui, LANG_ENGLISH);
    // A row is put in first so that the emptying of the list at the start of the search can be
    // seen.
    sink.RowChanged(0, Row(kT58));
    sink.StateChanged(CoreState::Searching);
    EXPECT_FALSE(ui.IsEnabled(IDC_SEARCH));
    EXPECT_TRUE(ui.IsEnabled(IDC_CANCEL_SEARCH));
    EXPECT_FALSE(ui.IsEnabled(IDC_LIST));
    // The start of a search clears the list, so rows of the previous search do not mix with the
    // new ones, which count from index 0 again.
    EXPECT_TRUE(ui.Items().empty());
    // Completing still belongs to the search: the search button comes back only with Idle.
    sink.StateChanged(CoreState::Completing);
    EXPECT_FALSE(ui.IsEnabled(IDC_SEARCH));
    sink.StateChanged(CoreState::Idle);
    EXPECT_TRUE(ui.IsEnabled(IDC_SEARCH));
    EXPECT_FALSE(ui.IsEnabled(IDC_CANCEL_SEARCH));
    EXPECT_TRUE(ui.IsEnabled(IDC_LIST));

    // A setting locks the same controls as a search, but cancelling stays off too, since that
    // button belongs to searches only.
    sink.StateChanged(CoreState::Setting);
    EXPECT_FALSE(ui.IsEnabled(IDC_SEARCH));
    EXPECT_FALSE(ui.IsEnabled(IDC_SETTING));
    EXPECT_FALSE(ui.IsEnabled(IDC_LIST));
    EXPECT_FALSE(ui.IsEnabled(IDC_CANCEL_SEARCH));
    sink.StateChanged(CoreState::Idle);
    EXPECT_TRUE(ui.IsEnabled(IDC_SEARCH));
    EXPECT_TRUE(ui.IsEnabled(IDC_SETTING));
    EXPECT_TRUE(ui.IsEnabled(IDC_LIST));
    EXPECT_FALSE(ui.IsEnabled(IDC_CANCEL_SEARCH));
}

// The end of a search or of a setting puts the focus back on the list; an idle report without
// a run before it does not.
TEST(WindowSinkState, TheEndOfARunPutsTheFocusOnTheList) {
    FakeUi ui;
    WindowSink sink(ui, LANG_ENGLISH);
    // No run came before this Idle, so the focus must stay where it is.
    sink.StateChanged(CoreState::Idle);
    EXPECT_EQ(ui.ListFocuses(), 0);
    sink.StateChanged(CoreState::Searching);
    sink.StateChanged(CoreState::Completing);
    // The change from Searching to Completing is not the end of the run, so it moves no focus.
    EXPECT_EQ(ui.ListFocuses(), 0);
    sink.StateChanged(CoreState::Idle);
    EXPECT_EQ(ui.ListFocuses(), 1);
    sink.StateChanged(CoreState::Setting);
    EXPECT_EQ(ui.ListFocuses(), 1);
    sink.StateChanged(CoreState::Idle);
    EXPECT_EQ(ui.ListFocuses(), 2);
    // The Version column fits its texts once a search's details are in, not after a setting.
    EXPECT_EQ(ui.FittedColumns(), std::vector<int>{7});
}

// The copy's line replaces the status line until its end, which brings the line back unless
// something else was shown meanwhile; a second copy keeps the line the first replaced.
TEST(WindowSinkStatus, TheCopysLineComesAndGoes) {
    FakeUi ui;
    WindowSink sink(ui, LANG_ENGLISH);
    // This line is the one the copy's notice covers and later has to bring back.
    sink.Status({StatusCode::CamerasDetected, 3, {}});
    sink.ListCopied(3);
    EXPECT_EQ(ui.ControlText(IDC_STATUS), "The list is copied: 3 cameras.");
    // The second copy comes while the first notice is still shown. If the sink remembered the
    // shown text here, it would later restore the notice itself instead of "Detected 3 products."
    sink.ListCopied(3);
    sink.CopyNoticeEnded();
    EXPECT_EQ(ui.ControlText(IDC_STATUS), "Detected 3 products.");

    sink.ListCopied(3);
    // A new status line takes the place of the notice at once, so the end of the notice must leave
    // it alone: the text stays at 4 products and does not go back to 3.
    sink.Status({StatusCode::CamerasDetected, 4, {}});
    sink.CopyNoticeEnded();
    EXPECT_EQ(ui.ControlText(IDC_STATUS), "Detected 4 products.");
}

TEST(WindowSinkStatus, TheLineIsWrittenWhenItChangesAndRestoredAfterASetting) {
    FakeUi ui;
    WindowSink sink(ui, LANG_JAPANESE);
    sink.Status({StatusCode::CamerasDetected, 3, {}});
    const std::string detected = "3台の機器を検出しました。";
    EXPECT_EQ(ui.ControlText(IDC_STATUS), detected);
    // The same status again gives the same text, so nothing is written and the count stays at 1.
    sink.Status({StatusCode::CamerasDetected, 3, {}});
    EXPECT_EQ(ui.TextWrites().size(), 1u);

    sink.StateChanged(CoreState::Setting);
    sink.Status({StatusCode::SettingProgress, 2, "10.0.0.9"});
    EXPECT_NE(ui.ControlText(IDC_STATUS), detected);
    EXPECT_NE(ui.ControlText(IDC_STATUS).find('2'), std::string::npos);
    // Restore carries no text of its own: the sink has to remember the line from before the
    // setting, and brings it back while the state is still Setting.
    sink.Status({StatusCode::Restore, 0, {}});
    EXPECT_EQ(ui.ControlText(IDC_STATUS), detected);
    sink.StateChanged(CoreState::Idle);
}

// A failure and the box it is shown in, written out in both languages.
struct BoxCase {
    // Also the test's name in GoogleTest, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    CoreFailure failure;
    // What the core is busy with when the failure comes: a box is shown at once unless a
    // search is asking its cameras.
    CoreState during;
    const char* english;
    const char* japanese;
    unsigned flags;
};

// GoogleTest finds this by the argument's type and uses it to print the parameter; without it a
// failing case would be shown as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

// Sets the code alone; the other fields keep the defaults of CoreFailure, which is enough for the
// boxes whose text names no camera.
CoreFailure Failure(FailureCode code) {
    CoreFailure failure;
    failure.code = code;
    return failure;
}

// The box for a taken port also needs the PC's address and the socket error. The error is shown by
// its Winsock name, so 10048 appears as WSAEADDRINUSE.
CoreFailure PortTaken(const char* address, int socketError) {
    CoreFailure failure = Failure(FailureCode::SearchPortTaken);
    failure.address = address;
    failure.socketError = socketError;
    return failure;
}

// MB_OK is 0 in the Windows headers, so this and the next constant have the same value; the two
// spellings do not make different checks.
constexpr unsigned kExclamation = MB_ICONEXCLAMATION;
constexpr unsigned kOkExclamation = MB_OK | MB_ICONEXCLAMATION;

// Each text is written out in full, control characters included: the \r in the password box is
// part of what is compared.
const BoxCase kBoxes[] = {
    {"SettingRefusedPassword", Failure(FailureCode::SettingRefusedPassword), CoreState::Setting,
     "Failed in the Setting.\r Please confirm admin password.",
     "設定できませんでした。\radmin passwordを確認してください。", kExclamation},
    {"SettingRefused", Failure(FailureCode::SettingRefused), CoreState::Setting,
     "Failed in the Setting.", "設定できませんでした。", kExclamation},
    {"CaptureListFailed", Failure(FailureCode::CaptureListFailed), CoreState::Idle,
     "pcap_findalldevs() Error", "pcap_findalldevs()でエラーが発生しました。", kOkExclamation},
    {"CaptureFailed", Failure(FailureCode::CaptureFailed), CoreState::Idle, "WinPcap Error",
     "WinPcapエラー", kOkExclamation},
    {"CaptureInUse", Failure(FailureCode::CaptureInUse), CoreState::Idle,
     "WinPcap Object Is Already Used.", "WinPcapオブジェクトを使用中です。", kOkExclamation},
    {"CaptureOpenFailed", Failure(FailureCode::CaptureOpenFailed), CoreState::Idle,
     "pcap_open_live() Error", "pcap_open_live()でエラーが発生しました。", kOkExclamation},
    // The port is taken while the search starts: the box names the PC's address and the reason
    // and comes at once, not with the failures collected for the search's end.
    {"SearchPortTaken", PortTaken("10.77.0.1", 10048), CoreState::Searching,
     "UDP port 80 could not be taken on 10.77.0.1 (WSAEADDRINUSE), so cameras on that network "
     "may be missing. The search goes on with the other interfaces.",
     "10.77.0.1 でUDPポート80を使用できませんでした (WSAEADDRINUSE)。"
     "そのネットワークのカメラが見つからないことがあります。他のインターフェースで検索を続けます"
     "。",
     kExclamation},
    {"NoCameraSelected", Failure(FailureCode::NoCameraSelected), CoreState::Idle,
     "Please choose camera.", "カメラを選択してください。", kExclamation},
    {"SettingUnsupported", Failure(FailureCode::SettingUnsupported), CoreState::Idle,
     "The tool does not support the setting of this product.",
     "この機種の設定には対応していません。", kExclamation},
    {"NoPassword", Failure(FailureCode::NoPassword), CoreState::Idle,
     "Please input admin password.", "admin passwordを入力してください。", kExclamation},
    {"BadAddress", Failure(FailureCode::BadAddress), CoreState::Idle, "IP Address is wrong.",
     "IPアドレスが不正です。", kExclamation},
    {"BadAddressOrMask", Failure(FailureCode::BadAddressOrMask), CoreState::Idle,
     "IP Address / Subnet Mask is wrong.", "IPアドレス / サブネットマスクが不正です。",
     kExclamation},
    {"BadGatewayOrMask", Failure(FailureCode::BadGatewayOrMask), CoreState::Idle,
     "Default Gateway / Subnet Mask is wrong.",
     "デフォルトゲートウェイ / サブネットマスクが不正です。", kExclamation},
    {"BadAddressOrGateway", Failure(FailureCode::BadAddressOrGateway), CoreState::Idle,
     "IP Address / Default Gateway is wrong.", "IPアドレス / デフォルトゲートウェイが不正です。",
     kExclamation},
    // A search or a setting refused before it starts: nothing was sent.
    {"PasswordTooLong", Failure(FailureCode::PasswordTooLong), CoreState::Idle,
     "The admin password is longer than 512 bytes. Nothing was sent to the cameras.",
     "admin passwordが 512 バイトを超えています。カメラには何も送信していません。", kExclamation},
};

class WindowSinkFailure : public testing::TestWithParam<BoxCase> {};

TEST_P(WindowSinkFailure, EachFailureIsItsBoxInBothLanguages) {
    const BoxCase& c = GetParam();
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        FakeUi ui;
        WindowSink sink(ui, lang);
        // A case marked Idle reports no state at all, so its failure reaches a sink that has seen
        // no run. The others are put into their run first.
        if (c.during != CoreState::Idle) sink.StateChanged(c.during);
        sink.Failure(c.failure);
        const auto boxes = ui.Boxes();
        // Checked before the run ends, so a box held back until Idle would fail here. The language
        // is added to the message because both languages share one test.
        ASSERT_EQ(boxes.size(), 1u) << lang;
        EXPECT_EQ(boxes[0].text, lang == LANG_ENGLISH ? c.english : c.japanese);
        EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
        EXPECT_EQ(boxes[0].flags, c.flags);
        // The search or setting ends: the failure is not shown a second time.
        if (c.during == CoreState::Searching) sink.StateChanged(CoreState::Completing);
        // For a search this is the moment when collected failures are shown; the count must stay
        // at 1, which proves that the port's failure was not collected as well.
        sink.StateChanged(CoreState::Idle);
        EXPECT_EQ(ui.Boxes().size(), 1u) << lang;
    }
}

// The suite runs the test once for each entry of the table, so a new failure code needs only a new
// entry there.
INSTANTIATE_TEST_SUITE_P(Codes, WindowSinkFailure, testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowSinkFailure, AConnectErrorNamesTheCameraInAPlainBox) {
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        FakeUi ui;
        WindowSink sink(ui, lang);
        // Row 2 is shown as No. 003 and the socket error 10061 by its name WSAECONNREFUSED. No
        // search has been reported, so the box comes at once.
        sink.Failure({FailureCode::ConnectFailed, 2, "TR-T58", "10.0.0.7", 10061, {}, {}, 0});
        const auto boxes = ui.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  lang == LANG_ENGLISH
                      ? "Connect Error (WSAECONNREFUSED)\n\tNo. 003\n\tModel: TR-T58\n\t"
                        "IP Address: 10.0.0.7"
                      : "接続できませんでした。 (WSAECONNREFUSED)\n\tNo. 003\n\t機種名: "
                        "TR-T58\n\tIPアドレス: 10.0.0.7");
        EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
        // Unlike the boxes in the table above, this one has no exclamation icon.
        EXPECT_EQ(boxes[0].flags, MB_OK);
    }
}

// Twelve cameras that refuse HTTP during a search's questions: no box while the questions run,
// one box when the search has ended, ten camera lines and the rest counted, in both languages.
TEST(WindowSinkFailure, ASearchsFailuresComeInOneBoxAtItsEnd) {
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        FakeUi ui;
        WindowSink sink(ui, lang);
        // Both states are needed: the failures of this test arrive in Completing, the phase in
        // which they are collected instead of shown.
        sink.StateChanged(CoreState::Searching);
        sink.StateChanged(CoreState::Completing);
        for (int row = 0; row < 12; ++row) {
            const std::string ip = "10.0.0." + std::to_string(10 + row);
            sink.Failure({FailureCode::ConnectFailed, row, "TR-Y81", ip, 10061, {}, {}, 0});
            // A camera asked four times (its revisions) is named once.
            if (row == 3)
                sink.Failure({FailureCode::ConnectFailed, row, "TR-Y81", ip, 10061, {}, {}, 0});
        }
        // Thirteen failures have come in by now, row 3 twice, and still no box is open.
        EXPECT_TRUE(ui.Boxes().empty());
        sink.StateChanged(CoreState::Idle);
        const auto boxes = ui.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
        // The repeated failure of row 3 shows up as a single line, No. 004, and does not raise the
        // rest either: 12 cameras less 10 lines give "and 2 more", not 3.
        const std::string english =
            "These cameras could not be asked:\n"
            "No. 001  TR-Y81  10.0.0.10  Connect Error (WSAECONNREFUSED)\n"
            "No. 002  TR-Y81  10.0.0.11  Connect Error (WSAECONNREFUSED)\n"
            "No. 003  TR-Y81  10.0.0.12  Connect Error (WSAECONNREFUSED)\n"
            "No. 004  TR-Y81  10.0.0.13  Connect Error (WSAECONNREFUSED)\n"
            "No. 005  TR-Y81  10.0.0.14  Connect Error (WSAECONNREFUSED)\n"
            "No. 006  TR-Y81  10.0.0.15  Connect Error (WSAECONNREFUSED)\n"
            "No. 007  TR-Y81  10.0.0.16  Connect Error (WSAECONNREFUSED)\n"
            "No. 008  TR-Y81  10.0.0.17  Connect Error (WSAECONNREFUSED)\n"
            "No. 009  TR-Y81  10.0.0.18  Connect Error (WSAECONNREFUSED)\n"
            "No. 010  TR-Y81  10.0.0.19  Connect Error (WSAECONNREFUSED)\n"
            "and 2 more";
        if (lang == LANG_ENGLISH) {
            EXPECT_EQ(boxes[0].text, english);
        } else {
            // rfind from position 0 succeeds only at the very start, so a result of 0 means that
            // the text begins with the heading and the first camera.
            EXPECT_EQ(
                boxes[0].text.rfind("次のカメラに問い合わせできませんでした。\nNo. 001  TR-Y81  "
                                    "10.0.0.10  接続できませんでした。 (WSAECONNREFUSED)\n",
                                    0),
                0u)
                << boxes[0].text;
            // The line for the rest is searched with its line break in front, so it must start a
            // line of its own.
            EXPECT_NE(boxes[0].text.find("\nほか 2 台"), std::string::npos) << boxes[0].text;
        }
        // The next search starts with nothing collected; a setting's failure is its own box.
        sink.StateChanged(CoreState::Searching);
        sink.StateChanged(CoreState::Completing);
        sink.StateChanged(CoreState::Idle);
        sink.StateChanged(CoreState::Setting);
        // During a setting nothing is collected: the box comes right away, before any Idle, and
        // makes the count 2.
        sink.Failure({FailureCode::SettingRefused, 0, "TR-Y81", "10.0.0.10", {}, {}, {}, 0});
        EXPECT_EQ(ui.Boxes().size(), 2u);
    }
}

TEST(WindowSinkFailure, TheMissingRightToAddAnAddressLeadsTheBox) {
    FakeUi ui;
    WindowSink sink(ui, LANG_ENGLISH);
    sink.StateChanged(CoreState::Searching);
    sink.StateChanged(CoreState::Completing);
    // The camera's failure comes first on purpose, to show that the order of arrival does not
    // decide which line leads.
    sink.Failure({FailureCode::ConnectFailed, 0, "TR-Y81", "192.168.0.90", 10065, {}, {}, 0});
    // This failure belongs to no camera, so its row is -1 and it carries no model or address. Its
    // sentence stands under the heading without a number, ahead of the cameras.
    sink.Failure({FailureCode::TemporaryAddressNotAllowed, -1, {}, {}, {}, {}, {}, 0});
    sink.StateChanged(CoreState::Idle);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "These cameras could not be asked:\nCameras on a subnet of their own could not be "
              "reached: the program is not allowed to add an address to the network interface.\n"
              "No. 001  TR-Y81  192.168.0.90  Connect Error (WSAEHOSTUNREACH)");
}

// Why a camera's details could not be read, as the one box at the search's end says it: each
// reason written out in both languages. Only a refused password is told as the password's.
struct ReasonCase {
    // Names the test as well, so only letters, digits and underscores may be used.
    const char* name;
    CoreFailure failure;
    // Only the camera's own line; the test puts the heading of the box in front of it.
    const char* english;
    const char* japanese;
};

void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name;
}

// One fixed camera for all reasons: row 4, shown as No. 005. A socket error of 0 means none, so no
// name in brackets follows the text; the seconds matter for CameraGivenUp, whose sentence quotes
// them.
CoreFailure CameraFailure(FailureCode code, int socketError = 0, int seconds = 0) {
    return {code, 4, "TR-Y81", "10.0.0.15", socketError, {}, {}, seconds};
}

// The cases differ in which extra value reaches the text: 10060 becomes WSAETIMEDOUT, 15 becomes
// "15 s", and a refused password uses neither.
const ReasonCase kReasons[] = {
    {"RefusedThePassword", CameraFailure(FailureCode::DetailsNotRead),
     "No. 005  TR-Y81  10.0.0.15  The details could not be read. Please confirm admin password.",
     "No. 005  TR-Y81  10.0.0.15  詳細を取得できませんでした。admin passwordを確認してください。"},
    {"SaidNothingWithinTheWait", CameraFailure(FailureCode::NoAnswer, 10060),
     "No. 005  TR-Y81  10.0.0.15  The camera did not answer. (WSAETIMEDOUT)",
     "No. 005  TR-Y81  10.0.0.15  カメラから応答がありませんでした。 (WSAETIMEDOUT)"},
    {"GivenUpAtItsBound", CameraFailure(FailureCode::CameraGivenUp, 0, 15),
     "No. 005  TR-Y81  10.0.0.15  The camera was given up: its answers took longer than 15 s in "
     "all.",
     "No. 005  TR-Y81  10.0.0.15  カメラの応答が合計 15 秒を超えたため、問い合わせを打ち切りました"
     "。"},
    {"ConnectionRefused", CameraFailure(FailureCode::ConnectFailed, 10061),
     "No. 005  TR-Y81  10.0.0.15  Connect Error (WSAECONNREFUSED)",
     "No. 005  TR-Y81  10.0.0.15  接続できませんでした。 (WSAECONNREFUSED)"},
    {"Unreachable", CameraFailure(FailureCode::ConnectFailed, 10065),
     "No. 005  TR-Y81  10.0.0.15  Connect Error (WSAEHOSTUNREACH)",
     "No. 005  TR-Y81  10.0.0.15  接続できませんでした。 (WSAEHOSTUNREACH)"},
};

class WindowSinkReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(WindowSinkReason, TheBoxNamesTheCameraAndWhy) {
    const ReasonCase& c = GetParam();
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        FakeUi ui;
        WindowSink sink(ui, lang);
        // The search has to reach Completing before the failure is given, or it would not be in
        // the phase where cameras are asked.
        sink.StateChanged(CoreState::Searching);
        sink.StateChanged(CoreState::Completing);
        sink.Failure(c.failure);
        // Held back for now; the single box comes with Idle.
        EXPECT_TRUE(ui.Boxes().empty());
        sink.StateChanged(CoreState::Idle);
        const auto boxes = ui.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // The whole text is compared, so a lone camera must bring neither a line break at the end
        // nor a line that counts a rest.
        EXPECT_EQ(boxes[0].text,
                  lang == LANG_ENGLISH
                      ? std::string("These cameras could not be asked:\n") + c.english
                      : std::string("次のカメラに問い合わせできませんでした。\n") + c.japanese);
        EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
    }
}

INSTANTIATE_TEST_SUITE_P(Reasons, WindowSinkReason, testing::ValuesIn(kReasons),
                         [](const auto& info) { return std::string(info.param.name); });

// Every camera whose details could not be read is named, each with its own reason, in the order
// they came: none is left out for the kind of its failure.
TEST(WindowSinkReason, EveryCameraIsNamedWithItsOwnReason) {
    FakeUi ui;
    WindowSink sink(ui, LANG_ENGLISH);
    sink.StateChanged(CoreState::Searching);
    sink.StateChanged(CoreState::Completing);
    // Four kinds of reason from four cameras, with two ConnectFailed entries apart from each
    // other: grouping by code would change the order of the lines and fail the comparison.
    sink.Failure({FailureCode::ConnectFailed, 0, "TR-T58", "10.0.0.10", 10061, {}, {}, 0});
    sink.Failure({FailureCode::DetailsNotRead, 1, "TR-Y81", "10.0.0.11", {}, {}, {}, 0});
    sink.Failure({FailureCode::NoAnswer, 2, "TR-B98", "10.0.0.12", 10060, {}, {}, 0});
    sink.Failure({FailureCode::ConnectFailed, 3, "TR-S54", "10.0.0.13", 10065, {}, {}, 0});
    sink.StateChanged(CoreState::Idle);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "These cameras could not be asked:\n"
              "No. 001  TR-T58  10.0.0.10  Connect Error (WSAECONNREFUSED)\n"
              "No. 002  TR-Y81  10.0.0.11  The details could not be read. Please confirm admin "
              "password.\n"
              "No. 003  TR-B98  10.0.0.12  The camera did not answer. (WSAETIMEDOUT)\n"
              "No. 004  TR-S54  10.0.0.13  Connect Error (WSAEHOSTUNREACH)");
}

TEST(WindowSinkQuestion, TheConfirmationIsAnOkCancelBox) {
    FakeUi ui;
    WindowSink sink(ui, LANG_ENGLISH);
    const SettingQuestion question{0, 0x0A000009u, 0xFFFFFF00u, 0x0A000001u};
    // The answer has to be set before Confirm is called, because Confirm returns only once its box
    // has been answered.
    ui.AnswerNextBox(IDCANCEL);
    EXPECT_FALSE(sink.Confirm(question));
    ui.AnswerNextBox(IDOK);
    EXPECT_TRUE(sink.Confirm(question));
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].flags, MB_OKCANCEL);
    // All three addresses must be in the question, so the user sees what will be sent before
    // agreeing; the words around them are left open.
    EXPECT_NE(boxes[0].text.find("10.0.0.9"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("255.255.255.0"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("10.0.0.1"), std::string::npos);
}

// The list after sorting: columns 1..7 rewritten from the table, column 0 kept.
class ShowTableTest : public testing::Test {
  protected:
    // Fills the fake list directly, not through the sink. "keep0", "keep1" and so on mark the
    // number column, and "stale" marks the cells that ShowTable has to replace, so an untouched
    // cell can be told apart.
    void AddItems(int count) {
        for (int k = 0; k < count; ++k) {
            ui.ListInsertItem(k, "keep" + std::to_string(k));
            for (int c = 1; c < 8; ++c) ui.ListSetCellText(k, c, "stale");
        }
    }
    // Reads one column from top to bottom, in the order the list shows its items.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> texts;
        for (const auto& item : ui.Items()) texts.push_back(item[column]);
        return texts;
    }
    CameraTable table;
    // Declared before the sink, which is built on it: members are initialised in the order they
    // are declared.
    FakeUi ui;
    WindowSink sink{ui, LANG_ENGLISH};
};

TEST_F(ShowTableTest, WritesColumnsOneToSevenAndKeepsColumnZero) {
    FillTable(table, std::vector<RowFields>{
                         kT58,
                         {.model = "TR-T30",
                          .ip = "10.0.0.2",
                          .prefixLen = 8,
                          .mac = "02-00-00-00-00-02",
                          .version = "9"},
                     });
    // Three items for two cameras, so that there is one item ShowTable has no row for.
    AddItems(3);
    // AddItems has already written cells and inserted items, so only the differences from here on
    // say something about ShowTable.
    const int writesBefore = ui.CellWrites();
    const int insertsBefore = ui.Inserts();
    sink.ShowTable(table);
    // Two cameras times the seven columns 1 to 7 make 14 writes; column 0 and the third item add
    // none.
    EXPECT_EQ(ui.CellWrites() - writesBefore, 2 * 7);
    EXPECT_EQ(ui.Inserts(), insertsBefore);
    const auto items = ui.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (Item{"keep0", "TR-T58", "10.0.0.1", "255.255.255.0", "02-00-00-00-00-01",
                              "10.0.0.254", "DHCP Disable", "1.2"}));
    // The prefix length 8 gives the mask 255.0.0.0. This model's version cell keeps its separators
    // although no revision is known, while TR-T58 above shows its version alone.
    EXPECT_EQ(items[1], (Item{"keep1", "TR-T30", "10.0.0.2", "255.0.0.0", "02-00-00-00-00-02", "",
                              "", "9/ / / "}));
    // An item beyond the camera count is not touched.
    EXPECT_EQ(items[2],
              (Item{"keep2", "stale", "stale", "stale", "stale", "stale", "stale", "stale"}));
}

TEST_F(ShowTableTest, WritesEvenWhenTheTextIsAlreadyThereAndNothingWithoutRows) {
    FillTable(table, std::vector<RowFields>{{.model = "TR-T58", .ip = "10.0.0.1"}});
    AddItems(2);
    sink.ShowTable(table);
    int writesBefore = ui.CellWrites();
    // The table has not changed, yet all seven cells are written again: ShowTable does not compare
    // texts first, unlike RowChanged.
    sink.ShowTable(table);
    EXPECT_EQ(ui.CellWrites() - writesBefore, 7);

    writesBefore = ui.CellWrites();
    // The loop over the rows must also cope with a count below zero: 0 and -3 both leave the two
    // items as they are.
    table.m_nCameraCount = 0;
    sink.ShowTable(table);
    table.m_nCameraCount = -3;
    sink.ShowTable(table);
    EXPECT_EQ(ui.CellWrites(), writesBefore);
}

class ColumnClickTest : public ShowTableTest {
  protected:
    // The rows are out of order both by model and by address, so either sort visibly moves them.
    // They go in through RowChanged, which gives the items their numbers 001 to 003.
    void SetUp() override {
        FillTable(table, std::vector<RowFields>{{.model = "TR-T58", .ip = "10.0.0.3"},
                                                {.model = "TR-A5", .ip = "10.0.0.1"},
                                                {.model = "TR-G2", .ip = "10.0.0.2"}});
        for (int k = 0; k < 3; ++k) sink.RowChanged(k, table.m_cameraTable[k]);
    }
};

TEST_F(ColumnClickTest, NumberColumnNeverSortsButRefreshes) {
    // The table still holds the right texts; spoiling the shown ones makes it visible that the
    // click writes the column again.
    for (int k = 0; k < 3; ++k) ui.ListSetCellText(k, 1, "stale");
    OnColumnClick(table, sink, 0);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"TR-T58", "TR-A5", "TR-G2"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"001", "002", "003"}));
    // The sort fields stay at 0, so a click on the number column does not count as a first click
    // on any of these columns.
    EXPECT_EQ(table.m_nSortModel, 0);
    EXPECT_EQ(table.m_nSortIp, 0);
    for (int k = 0; k < 3; ++k) ui.ListSetCellText(k, 2, "stale");
    // The last column is 7, so 8 lies outside the list: it is handled like column 0, with a
    // refresh and no new order.
    OnColumnClick(table, sink, 8);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.3", "10.0.0.1", "10.0.0.2"}));
}

TEST_F(ColumnClickTest, SortKeepsTheNumbersAndShowsTheNewOrder) {
    // The first click on a column sorts it ascending.
    OnColumnClick(table, sink, 1);
    // The numbers belong to the positions and do not travel with the cameras: TR-A5 was 002 and
    // now stands at 001.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"001", "002", "003"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"TR-A5", "TR-G2", "TR-T58"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    // A click on another column in between does not reset the model column, since each column
    // keeps its own sort field.
    OnColumnClick(table, sink, 2);
    OnColumnClick(table, sink, 1);  // the model column's second click: descending
    EXPECT_EQ(Column(1), (std::vector<std::string>{"TR-T58", "TR-G2", "TR-A5"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"001", "002", "003"}));
}

TEST_F(ColumnClickTest, BeforeTheFirstSearchAClickOnlyRefreshes) {
    // A value of -1 in all seven fields is the state before any search has run. FillTable leaves
    // the table ready to sort, so the test puts it back by hand.
    table.m_nSortModel = table.m_nSortIp = table.m_nSortMask = table.m_nSortVersion =
        table.m_nSortMac = table.m_nSortGateway = table.m_nSortDhcp = -1;
    OnColumnClick(table, sink, 2);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.3", "10.0.0.1", "10.0.0.2"}));
    // The click must not move the field on from -1, or the next click would be taken for a sort.
    EXPECT_EQ(table.m_nSortIp, -1);
}

// What Ctrl+C copies is what the list shows, line for line, in either language and after a sort.
TEST(WindowSinkCopy, TheCopyHoldsWhatTheListShows) {
    for (const int lang : {LANG_ENGLISH, LANG_JAPANESE}) {
        CameraTable table;
        // The three rows cover a plain camera, one with all its revisions in the version cell, and
        // a model holding quotes, a comma and a leading equals sign, which the copy has to quote
        // and guard.
        FillTable(table,
                  std::vector<RowFields>{
                      kT58,
                      {.model = "TR-T303",
                       .ip = "10.0.0.3",
                       .mac = "02-00-00-00-00-03",
                       .gateway = "-",
                       .dhcp = "-",
                       .version = "1.0",
                       .revSys = "2.0",
                       .revCam = "3.0",
                       .revLens = "4.0"},
                      {.model = "=cmd\"x\",1", .ip = "10.0.0.2", .mac = "02-00-00-00-00-02"}});
        FakeUi ui;
        WindowSink sink(ui, lang);
        for (int k = 0; k < table.m_nCameraCount; ++k) sink.RowChanged(k, table.m_cameraTable[k]);
        // The sort comes between filling the list and building the copy, so the copy has to follow
        // the table's new order to match the list.
        OnColumnClick(table, sink, 2);

        // The copy is parsed back into fields instead of being compared as raw text, so its
        // quoting is undone and each field can be held against the shown cell.
        const auto records = ParseRfc4180(BuildCsv(table, lang));
        ASSERT_TRUE(records.has_value());
        // One header record and three cameras.
        ASSERT_EQ(records->size(), 4u);
        for (int column = 0; column < kListColumnCount; ++column)
            EXPECT_EQ((*records)[0][column], HeadersIn(lang)[column]);
        auto items = ui.Items();
        // The formula guard is the copy's own: the list shows the model as the camera named it.
        for (auto& item : items) {
            // A leading apostrophe makes a spreadsheet take the cell as text. It is added to the
            // test's own copy of the items, so the model =cmd"x",1 is expected as '=cmd"x",1.
            if (item[1].starts_with("=")) item[1] = "'" + item[1];
        }
        // Record 0 is the header, so item k is compared with record k + 1.
        for (std::size_t k = 0; k < items.size(); ++k) EXPECT_EQ((*records)[k + 1], items[k]);
    }
}

}  // namespace
