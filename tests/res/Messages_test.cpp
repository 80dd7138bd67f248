// The words for what the core reports: every failure's box text, every status line and the
// setting's question, in both languages. The window and the command-line tool show exactly
// these, so the texts are checked whole and written out, never taken from the text table the
// code under test reads.
#include "res/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "res/Texts.h"

namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// A failure whose box shows one text as it stands, whatever else the failure carries.
struct PlainFailureCase {
    const char* name;
    FailureCode code;
    const char* english;
    const char* japanese;
};

void PrintTo(const PlainFailureCase& c, std::ostream* os) {
    *os << c.name;
}

const PlainFailureCase kPlainFailures[] = {
    // A line break inside a box is a bare carriage return; only English has a blank after it.
    {"SettingRefusedPassword", FailureCode::SettingRefusedPassword,
     "Failed in the Setting.\r Please confirm admin password.",
     "設定できませんでした。\radmin passwordを確認してください。"},
    {"SettingRefused", FailureCode::SettingRefused, "Failed in the Setting.",
     "設定できませんでした。"},
    {"CaptureListFailed", FailureCode::CaptureListFailed, "pcap_findalldevs() Error",
     "pcap_findalldevs()でエラーが発生しました。"},
    {"CaptureFailed", FailureCode::CaptureFailed, "WinPcap Error", "WinPcapエラー"},
    {"CaptureInUse", FailureCode::CaptureInUse, "WinPcap Object Is Already Used.",
     "WinPcapオブジェクトを使用中です。"},
    {"CaptureOpenFailed", FailureCode::CaptureOpenFailed, "pcap_open_live() Error",
     "pcap_open_live()でエラーが発生しました。"},
    {"NoCameraSelected", FailureCode::NoCameraSelected, "Please choose camera.",
     "カメラを選択してください。"},
    {"SettingUnsupported", FailureCode::SettingUnsupported,
     "The tool does not support the setting of this product.",
     "この機種の設定には対応していません。"},
    {"NoPassword", FailureCode::NoPassword, "Please input admin password.",
     "admin passwordを入力してください。"},
    {"BadAddress", FailureCode::BadAddress, "IP Address is wrong.", "IPアドレスが不正です。"},
    {"BadAddressOrMask", FailureCode::BadAddressOrMask, "IP Address / Subnet Mask is wrong.",
     "IPアドレス / サブネットマスクが不正です。"},
    {"BadGatewayOrMask", FailureCode::BadGatewayOrMask, "Default Gateway / Subnet Mask is wrong.",
     "デフォルトゲートウェイ / サブネットマスクが不正です。"},
    {"BadAddressOrGateway", FailureCode::BadAddressOrGateway,
     "IP Address / Default Gateway is wrong.", "IPアドレス / デフォルトゲートウェイが不正です。"},
    // The search's line before the cameras it could not ask.
    {"TemporaryAddressNotAllowed", FailureCode::TemporaryAddressNotAllowed,
     "Cameras on a subnet of their own could not be reached: the program is not allowed to add "
     "an address to the network interface.",
     "別のサブネットのカメラに接続できませんでした。"
     "ネットワークインターフェースにアドレスを追加する権限がありません。"},
    // The command-line tool's note on a camera listed without its details.
    {"DetailsNotRead", FailureCode::DetailsNotRead,
     "The details could not be read. Please confirm admin password.",
     "詳細を取得できませんでした。admin passwordを確認してください。"},
    // Why else a camera's questions got no value: never the password.
    {"ConnectionLost", FailureCode::ConnectionLost,
     "The camera ended the connection before its answer was complete.",
     "カメラが応答の途中で接続を切断しました。"},
    {"AnswerNotUnderstood", FailureCode::AnswerNotUnderstood,
     "The camera's answer could not be understood.", "カメラの応答を解釈できませんでした。"},
    {"QuestionRefused", FailureCode::QuestionRefused, "The camera refused the question.",
     "カメラが問い合わせを拒否しました。"},
};

class PlainFailureText : public ::testing::TestWithParam<PlainFailureCase> {};

TEST_P(PlainFailureText, IsItsTextInBothLanguagesWhateverTheFailureCarries) {
    const PlainFailureCase& c = GetParam();
    CoreFailure failure;
    failure.code = c.code;
    failure.row = 2;
    failure.model = "TR-Y81";
    failure.ip = "192.168.0.30";
    failure.address = "192.168.0.40";
    failure.mac = "02-00-00-00-00-99";
    failure.seconds = 30;
    EXPECT_EQ(FailureText(failure, LANG_ENGLISH), c.english);
    EXPECT_EQ(FailureText(failure, LANG_JAPANESE), c.japanese);
}

INSTANTIATE_TEST_SUITE_P(Codes, PlainFailureText, ::testing::ValuesIn(kPlainFailures),
                         [](const auto& info) { return std::string(info.param.name); });

CoreFailure Failure(FailureCode code) {
    CoreFailure failure;
    failure.code = code;
    return failure;
}

CoreFailure ConnectFailure(int row, const char* model, const char* ip, int socketError,
                           FailureCode code = FailureCode::ConnectFailed) {
    CoreFailure failure = Failure(code);
    failure.row = row;
    failure.model = model;
    failure.ip = ip;
    failure.socketError = socketError;
    return failure;
}

CoreFailure SettingFailure(FailureCode code, const char* address, const char* mac, int seconds) {
    CoreFailure failure = Failure(code);
    failure.row = 0;
    failure.address = address;
    failure.mac = mac;
    failure.seconds = seconds;
    return failure;
}

CoreFailure SearchPortFailure(const char* address, int socketError) {
    CoreFailure failure = Failure(FailureCode::SearchPortTaken);
    failure.address = address;
    failure.socketError = socketError;
    return failure;
}

CoreFailure NotReached(FailureCode code, NotReachedReason reason) {
    CoreFailure failure = Failure(code);
    failure.row = 4;
    failure.model = "TR-Y81";
    failure.ip = "192.168.0.90";
    failure.notReached = reason;
    return failure;
}

// A failure whose box fills in values, written out whole in both languages.
struct FilledFailureCase {
    const char* name;
    CoreFailure failure;
    const char* english;
    const char* japanese;
};

void PrintTo(const FilledFailureCase& c, std::ostream* os) {
    *os << c.name;
}

const FilledFailureCase kFilledFailures[] = {
    // The number is the row's, counted from 1 and three digits wide.
    {"ConnectRefused", ConnectFailure(2, "TR-Y81", "192.168.0.30", 10061),
     "Connect Error (WSAECONNREFUSED)\n\tNo. 003\n\tModel: TR-Y81\n\tIP Address: 192.168.0.30",
     "接続できませんでした。 (WSAECONNREFUSED)\n\tNo. 003\n\t機種名: TR-Y81\n\t"
     "IPアドレス: 192.168.0.30"},
    {"ConnectTimedOutOnTheLastRow", ConnectFailure(254, "TR-T303ZQS", "10.0.0.9", 10060),
     "Connect Error (WSAETIMEDOUT)\n\tNo. 255\n\tModel: TR-T303ZQS\n\tIP Address: 10.0.0.9",
     "接続できませんでした。 (WSAETIMEDOUT)\n\tNo. 255\n\t機種名: TR-T303ZQS\n\t"
     "IPアドレス: 10.0.0.9"},
    {"AddressNotChecked", SettingFailure(FailureCode::AddressNotChecked, "10.61.0.77", "", 0),
     "IP Address 10.61.0.77 could not be checked on the camera's network interface. Nothing was "
     "written to the camera.",
     "カメラのネットワークインターフェースでIPアドレス 10.61.0.77 "
     "を確認できませんでした。カメラには何も書き込んでいません。"},
    {"AddressInUse",
     SettingFailure(FailureCode::AddressInUse, "10.61.0.77", "02-00-00-00-00-99", 0),
     "IP Address 10.61.0.77 is already used by the device 02-00-00-00-00-99. Nothing was "
     "written to the camera.",
     "IPアドレス 10.61.0.77 は機器 02-00-00-00-00-99 "
     "が使用しています。カメラには何も書き込んでいません。"},
    // The PC's own address on the interface and why its port could not be taken.
    {"SearchPortTaken", SearchPortFailure("10.77.0.1", 10048),
     "UDP port 80 could not be taken on 10.77.0.1 (WSAEADDRINUSE), so cameras on that network "
     "may be missing. The search goes on with the other interfaces.",
     "10.77.0.1 でUDPポート80を使用できませんでした (WSAEADDRINUSE)。"
     "そのネットワークのカメラが見つからないことがあります。他のインターフェースで検索を続けます"
     "。"},
    {"PasswordTooLong", Failure(FailureCode::PasswordTooLong),
     "The admin password is longer than 512 bytes. Nothing was sent to the cameras.",
     "admin passwordが 512 バイトを超えています。カメラには何も送信していません。"},
    // The socket error's name of a wait that ran out follows the words.
    {"NoAnswer", ConnectFailure(4, "TR-Y81", "10.0.0.5", 10060, FailureCode::NoAnswer),
     "The camera did not answer. (WSAETIMEDOUT)",
     "カメラから応答がありませんでした。 (WSAETIMEDOUT)"},
    {"CameraGivenUp", SettingFailure(FailureCode::CameraGivenUp, "", "", 15),
     "The camera was given up: its answers took longer than 15 s in all.",
     "カメラの応答が合計 15 秒を超えたため、問い合わせを打ち切りました。"},
    {"CameraNotBack", SettingFailure(FailureCode::CameraNotBack, "10.77.0.50", "", 30),
     "The camera did not answer at 10.77.0.50 within 30 s. Check the mask and the gateway.",
     "10.77.0.50 のカメラから 30 秒以内に応答がありませんでした。"
     "サブネットマスクとデフォルトゲートウェイを確認してください。"},
    // A camera its own interface cannot reach is named with the reason, and not asked.
    {"NotAskedHeldElsewhere",
     NotReached(FailureCode::CameraNotAsked, NotReachedReason::HeldElsewhere),
     "Not asked: its address is held on another network of the PC.",
     "問い合わせていません: そのアドレスはPCの別のネットワークで使われています。"},
    {"NotAskedNoFreeAddress",
     NotReached(FailureCode::CameraNotAsked, NotReachedReason::NoFreeAddress),
     "Not asked: no free address on its subnet.",
     "問い合わせていません: そのサブネットに空きアドレスがありません。"},
    {"NotAskedInterfaceGone",
     NotReached(FailureCode::CameraNotAsked, NotReachedReason::InterfaceGone),
     "Not asked: its interface is gone.",
     "問い合わせていません: そのネットワークインターフェースがありません。"},
    {"NotAskedTemporaryAddressesOff",
     NotReached(FailureCode::CameraNotAsked, NotReachedReason::TemporaryAddressesOff),
     "Not asked: it needs a temporary address, and temporary addresses are switched off.",
     "問い合わせていません: 一時アドレスが必要ですが、一時アドレスは無効になっています。"},
    {"NotAskedNoAddressAdded",
     NotReached(FailureCode::CameraNotAsked, NotReachedReason::NoAddressAdded),
     "Not asked: no address could be added to its interface.",
     "問い合わせていません: そのネットワークインターフェースにアドレスを追加できませんでした。"},
    {"SettingNotReached",
     NotReached(FailureCode::SettingNotReached, NotReachedReason::NoFreeAddress),
     "The camera cannot be reached on its own network interface: no free address on its subnet. "
     "Nothing was written to the camera.",
     "カメラのネットワークインターフェースからカメラに接続できません: "
     "そのサブネットに空きアドレスがありません。カメラには何も書き込んでいません。"},
};

class FilledFailureText : public ::testing::TestWithParam<FilledFailureCase> {};

TEST_P(FilledFailureText, IsWrittenOutInBothLanguages) {
    const FilledFailureCase& c = GetParam();
    EXPECT_EQ(FailureText(c.failure, LANG_ENGLISH), c.english);
    EXPECT_EQ(FailureText(c.failure, LANG_JAPANESE), c.japanese);
}

INSTANTIATE_TEST_SUITE_P(Codes, FilledFailureText, ::testing::ValuesIn(kFilledFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Every failure code by name. A switch without a default: a code added to FailureCode and not
// named here fails the build (-Wswitch), so the check below walks every code there is.
const char* CodeName(FailureCode code) {
    switch (code) {
        case FailureCode::ConnectFailed:
            return "ConnectFailed";
        case FailureCode::SettingRefusedPassword:
            return "SettingRefusedPassword";
        case FailureCode::SettingRefused:
            return "SettingRefused";
        case FailureCode::CaptureListFailed:
            return "CaptureListFailed";
        case FailureCode::CaptureFailed:
            return "CaptureFailed";
        case FailureCode::CaptureInUse:
            return "CaptureInUse";
        case FailureCode::CaptureOpenFailed:
            return "CaptureOpenFailed";
        case FailureCode::SearchPortTaken:
            return "SearchPortTaken";
        case FailureCode::NoCameraSelected:
            return "NoCameraSelected";
        case FailureCode::SettingUnsupported:
            return "SettingUnsupported";
        case FailureCode::NoPassword:
            return "NoPassword";
        case FailureCode::BadAddress:
            return "BadAddress";
        case FailureCode::BadAddressOrMask:
            return "BadAddressOrMask";
        case FailureCode::BadGatewayOrMask:
            return "BadGatewayOrMask";
        case FailureCode::BadAddressOrGateway:
            return "BadAddressOrGateway";
        case FailureCode::PasswordTooLong:
            return "PasswordTooLong";
        case FailureCode::AddressNotChecked:
            return "AddressNotChecked";
        case FailureCode::AddressInUse:
            return "AddressInUse";
        case FailureCode::CameraNotBack:
            return "CameraNotBack";
        case FailureCode::TemporaryAddressNotAllowed:
            return "TemporaryAddressNotAllowed";
        case FailureCode::DetailsNotRead:
            return "DetailsNotRead";
        case FailureCode::CameraNotAsked:
            return "CameraNotAsked";
        case FailureCode::SettingNotReached:
            return "SettingNotReached";
        case FailureCode::NoAnswer:
            return "NoAnswer";
        case FailureCode::ConnectionLost:
            return "ConnectionLost";
        case FailureCode::AnswerNotUnderstood:
            return "AnswerNotUnderstood";
        case FailureCode::QuestionRefused:
            return "QuestionRefused";
        case FailureCode::CameraGivenUp:
            return "CameraGivenUp";
    }
    return nullptr;
}

TEST(FailureTexts, EveryCodeHasACase) {
    std::set<int> covered;
    for (const auto& c : kPlainFailures) covered.insert(static_cast<int>(c.code));
    for (const auto& c : kFilledFailures) covered.insert(static_cast<int>(c.failure.code));
    // The codes are numbered from 0 without gaps; the first number without a name is past the
    // last code.
    int codes = 0;
    for (; CodeName(static_cast<FailureCode>(codes)) != nullptr; ++codes)
        EXPECT_EQ(covered.count(codes), 1u) << CodeName(static_cast<FailureCode>(codes));
    EXPECT_EQ(covered.size(), static_cast<std::size_t>(codes));
}

CoreStatus Status(StatusCode code, int count = 0, const char* address = "") {
    CoreStatus status;
    status.code = code;
    status.count = count;
    status.address = address;
    return status;
}

// Every status line, written out in both languages ("" where the front-end decides).
struct StatusCase {
    const char* name;
    CoreStatus status;
    std::string english;
    std::string japanese;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

CoreStatus WithNotes(CoreStatus status, bool listFull, int leftOut) {
    status.listFull = listFull;
    status.interfacesLeftOut = leftOut;
    return status;
}

const StatusCase kStatuses[] = {
    {"Clear", Status(StatusCode::Clear, 3, "10.0.0.1"), "", ""},
    {"Restore", Status(StatusCode::Restore, 3, "10.0.0.1"), "", ""},
    {"OneCamera", Status(StatusCode::CamerasDetected, 1), "Detected 1 product.",
     "1台の機器を検出しました。"},
    {"TwelveCameras", Status(StatusCode::CamerasDetected, 12), "Detected 12 products.",
     "12台の機器を検出しました。"},
    // What a search could not take in follows its status, never dropped in silence.
    {"FullListAndInterfacesLeftOut", WithNotes(Status(StatusCode::CamerasDetected, 255), true, 3),
     "Detected 255 products. The number of connected products exceeded the list. The maximum is "
     "255. 3 more connected interfaces were not searched (8 at most). nalder-tarvex-cli search "
     "--interface NAME searches them.",
     "255台の機器を検出しました。 "
     "接続されている機器の台数が最大表示リスト数を越えています。(最大表示 : "
     "\"255\"まで) 接続されたインターフェースのうち 3 個は検索していません (最大 8 個)。"
     "nalder-tarvex-cli search --interface NAME で検索できます。"},
    {"NothingFoundButInterfacesLeftOut", WithNotes(Status(StatusCode::Clear), false, 1),
     "1 more connected interfaces were not searched (8 at most). nalder-tarvex-cli search "
     "--interface NAME searches them.",
     "接続されたインターフェースのうち 1 個は検索していません (最大 8 個)。"
     "nalder-tarvex-cli search --interface NAME で検索できます。"},
    {"VersionFailed", Status(StatusCode::VersionFailed),
     "There is product that failed in the Version acquisition.\r Please confirm PC's network "
     "setting and admin password.",
     "Version取得に失敗した機種があります。\rPCのネットワーク設定とadmin passwordを確認してください"
     "。"},
    {"NoInterface", Status(StatusCode::NoInterface), "No connected network interface was found.",
     "接続されたネットワークインターフェースが見つかりません。"},
    {"CheckingAddress", Status(StatusCode::CheckingAddress, 0, "10.61.0.77"),
     "Checking that 10.61.0.77 is free ...", "10.61.0.77 が使われていないか確認しています..."},
    {"FirstWrite", Status(StatusCode::SettingProgress, 1, "10.61.0.77"), "Setting 1 of 5 ...",
     "設定中 1 / 5 ..."},
    {"LastWrite", Status(StatusCode::SettingProgress, 5, "10.61.0.77"), "Setting 5 of 5 ...",
     "設定中 5 / 5 ..."},
    {"WaitingForCamera", Status(StatusCode::WaitingForCamera, 0, "10.61.0.77"),
     "Waiting for the camera at 10.61.0.77 ...", "10.61.0.77 でカメラの応答を待っています..."},
    {"CameraAnswers", Status(StatusCode::CameraAnswers, 0, "10.61.0.77"),
     "The camera answers at 10.61.0.77.", "カメラは 10.61.0.77 で応答しています。"},
    {"CameraNotWatched", Status(StatusCode::CameraNotWatched, 0, "10.61.0.77"),
     "The camera could not be looked for at 10.61.0.77.",
     "10.61.0.77 のカメラを確認できませんでした。"},
};

class StatusLine : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLine, IsWrittenOutInBothLanguages) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(StatusText(c.status, LANG_ENGLISH), c.english);
    EXPECT_EQ(StatusText(c.status, LANG_JAPANESE), c.japanese);
}

INSTANTIATE_TEST_SUITE_P(Codes, StatusLine, ::testing::ValuesIn(kStatuses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusTexts, EveryCodeHasACase) {
    std::set<int> covered;
    for (const auto& c : kStatuses) covered.insert(static_cast<int>(c.status.code));
    for (int code = 0; code <= static_cast<int>(StatusCode::Restore); ++code)
        EXPECT_EQ(covered.count(code), 1u) << "status code " << code;
}

// The confirmation before the writes: the values as typed, and DHCP turned off.
TEST(QuestionText, NamesTheNewValuesInBothLanguages) {
    SettingQuestion question;
    question.row = 0;
    question.address = Ip(10, 1, 2, 3);
    question.mask = Ip(255, 255, 0, 0);
    question.gateway = Ip(10, 1, 0, 1);
    EXPECT_EQ(QuestionText(question, LANG_ENGLISH),
              "Setup of the selected camera is changed.\r\r\tIP Address: 10.1.2.3\r\t"
              "Subnet Mask: 255.255.0.0\r\tDefault Gateway: 10.1.0.1\r\tIP Setting: DHCP Disable");
    EXPECT_EQ(
        QuestionText(question, LANG_JAPANESE),
        "選択したカメラの設定を変更します。\r\r\tIPアドレス: 10.1.2.3\r\t"
        "サブネットマスク: 255.255.0.0\r\tデフォルトゲートウェイ: 10.1.0.1\r\tIP設定: 固定IP");
}

// The table's texts are data, filled in without printf: what a text holds can never make the
// fill read an argument that is not there.
struct FillCase {
    const char* name;
    const char* text;
    std::vector<std::string> values;
    const char* expected;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

const FillCase kFills[] = {
    {"InOrder", "Setting %d of %d ...", {"2", "5"}, "Setting 2 of 5 ..."},
    {"StringAndNumber", "at %s within %d s", {"10.0.0.1", "30"}, "at 10.0.0.1 within 30 s"},
    {"MissingValueStays", "%s and %s", {"a"}, "a and %s"},
    {"OtherKindsStay", "%n%x%p %s", {"a"}, "%n%x%p a"},
    {"PercentSign", "100%% %s", {"done"}, "100% done"},
    {"TrailingPercent", "50%", {}, "50%"},
    {"ValueNotRescanned", "%s %s", {"%s", "b"}, "%s b"},
    {"ExtraValuesIgnored", "plain", {"a", "b"}, "plain"},
};

class FillTextCases : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTextCases, ReplacesPlaceholdersInOrder) {
    const FillCase& c = GetParam();
    EXPECT_EQ(FillText(c.text, c.values), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, FillTextCases, ::testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

// The placeholders of a text in order ("sd" for "%s ... %d"), "%%" left out.
std::string Placeholders(const std::string& text) {
    std::string kinds;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (text[i + 1] != '%') kinds += text[i + 1];
        ++i;
    }
    return kinds;
}

TEST(TextTable, BothLanguagesOfAPairTakeTheSameValues) {
    for (int id = 0; id < TXT_COUNT; ++id) {
        const std::string english = Text(id, LANG_ENGLISH);
        const std::string japanese = Text(id, LANG_JAPANESE);
        EXPECT_EQ(Placeholders(english), Placeholders(japanese))
            << "text " << id << ": " << english;
        for (const char kind : Placeholders(english)) {
            EXPECT_TRUE(kind == 's' || kind == 'd') << "text " << id << ": " << english;
        }
    }
}

TEST(WinsockErrorName, NamesTheKnownCodesAndNoOthers) {
    EXPECT_STREQ(WinsockErrorName(10004), "WSAEINTR");
    EXPECT_STREQ(WinsockErrorName(10038), "WSAENOTSOCK");
    EXPECT_STREQ(WinsockErrorName(10060), "WSAETIMEDOUT");
    EXPECT_STREQ(WinsockErrorName(10061), "WSAECONNREFUSED");
    EXPECT_STREQ(WinsockErrorName(10065), "WSAEHOSTUNREACH");
    EXPECT_STREQ(WinsockErrorName(10093), "WSANOTINITIALISED");
    // A connection the far end resets (a second device on the camera's address answers the
    // handshake's last step) is named, like its neighbours.
    EXPECT_STREQ(WinsockErrorName(10053), "WSAECONNABORTED");
    EXPECT_STREQ(WinsockErrorName(10054), "WSAECONNRESET");
    EXPECT_STREQ(WinsockErrorName(10057), "WSAENOTCONN");
    EXPECT_STREQ(WinsockErrorName(10058), "UNKNOWN");
    EXPECT_STREQ(WinsockErrorName(0), "UNKNOWN");
}

}  // namespace
