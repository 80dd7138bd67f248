// The Windows window under Wine: the dialog of the program's resources with its controls where
// the layout puts them, the sink over the real controls with calls from worker threads, the
// column click, Ctrl+C, the swallowed keys, resizing, the system menu, Help and closing, also
// while a message box is open; the keyboard's paths (Tab, the focus after a run, Enter and the
// popup keys on the list) and the names a reader gives the controls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "res/Texts.h"
#include "res/Version.h"
#include "result_list/Csv.h"
#include "support/FakeShell.h"
#include "support/TestRows.h"
#include "windows/BoxAnswerer.h"
#include "windows/WindowDriver.h"

namespace {

int ExpectedLanguage() {
    const char* expected = std::getenv("NT_EXPECT_LANGUAGE");
    return expected != nullptr && std::string(expected) == "Japanese" ? LANG_JAPANESE
                                                                      : LANG_ENGLISH;
}

// The text the user reads in the test's language, written out in both.
std::string InLanguage(const char* english, const char* japanese) {
    return ExpectedLanguage() == LANG_JAPANESE ? japanese : english;
}

// A camera of the search that refused the connection: one line of the search's box.
CoreFailure RefusedConnection() {
    return {FailureCode::ConnectFailed, 0, "TR-T58", "10.77.0.16", 10061, {}, {}, 0};
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWindowClasses();
        ASSERT_TRUE(boxes.Watching());
        DialogServices services;
        services.shell = &shell;
        dialog = std::make_unique<CTr_g2_ip_searchDlg>(services);
        ASSERT_NE(dialog->Create(), nullptr);
        window = dialog->Window();
        list = dialog->Control(IDC_LIST);
        Pump(*dialog, 50);
    }
    void TearDown() override { dialog.reset(); }

    // Rows as a search leaves them, shown through the sink as the search shows them.
    void ShowRows(const std::vector<RowFields>& rows) {
        FillTable(dialog->m_cameraTable, rows);
        for (int k = 0; k < static_cast<int>(rows.size()); ++k)
            dialog->Sink()->RowChanged(k, dialog->m_cameraTable.m_cameraTable[k]);
    }
    RECT Dlu(int x, int y, int w, int h) const {
        RECT rect{x, y, x + w, y + h};
        MapDialogRect(window, &rect);
        return rect;
    }

    // The person who reads and answers the window's boxes.
    BoxAnswerer boxes;
    FakeShell shell;
    std::unique_ptr<CTr_g2_ip_searchDlg> dialog;
    HWND window = nullptr;
    HWND list = nullptr;
};

struct TemplateControl {
    int id;
    const wchar_t* className;
    int x, y, width, height;
    bool oneLineLabel;
};
constexpr TemplateControl kTemplate[] = {
    {IDC_LIST, L"SysListView32", 13, 18, 490, 241, false},
    {IDC_SEARCH, L"Button", 512, 17, 42, 14, false},
    {IDC_CANCEL_SEARCH, L"Button", 567, 17, 40, 14, false},
    {IDC_PASSWORD_LABEL, L"Static", 528, 35, 51, 8, true},
    {IDC_PASSWORD, L"Edit", 527, 47, 62, 14, false},
    {IDC_IP_LABEL, L"Static", 513, 68, 112, 8, true},
    {IDC_IPADDRESS, L"SysIPAddress32", 512, 79, 113, 15, false},
    {IDC_MASK_LABEL, L"Static", 513, 100, 112, 8, true},
    {IDC_SUBNETMASK, L"SysIPAddress32", 512, 112, 113, 15, false},
    {IDC_GATEWAY_LABEL, L"Static", 513, 134, 112, 8, true},
    {IDC_GATEWAY, L"SysIPAddress32", 512, 145, 113, 15, false},
    {IDC_SETTING, L"Button", 512, 170, 50, 14, false},
    {IDC_STATUS, L"Static", 513, 190, 112, 36, false},
    {IDOK, L"Button", 543, 232, 50, 14, false},
    {IDC_HINT, L"Static", 13, 259, 490, 8, false},
};

TEST_F(WindowTest, ComesUpWithTheTemplatesControlsWhereTheLayoutPutsThem) {
    // The layout's pixel formulas round differently from the dialog units: a pixel or two.
    constexpr int kSlack = 2;
    HWND previous = nullptr;
    for (const TemplateControl& control : kTemplate) {
        SCOPED_TRACE(control.id);
        const HWND child = dialog->Control(control.id);
        ASSERT_NE(child, nullptr);
        wchar_t className[64] = {};
        GetClassNameW(child, className, 64);
        EXPECT_STREQ(className, control.className);
        EXPECT_TRUE(IsWindowVisible(child));
        // Template order is the tab order.
        if (previous != nullptr) {
            EXPECT_EQ(GetWindow(previous, GW_HWNDNEXT), child);
        }
        previous = child;

        const RECT expected = Dlu(control.x, control.y, control.width, control.height);
        const RECT actual = ClientRect(window, child);
        EXPECT_NEAR(actual.left, expected.left, kSlack);
        EXPECT_NEAR(actual.top, expected.top, kSlack);
        const int width = actual.right - actual.left;
        const int expectedWidth = expected.right - expected.left;
        // A one-line label grows where its text needs more room than the layout gave it.
        if (control.oneLineLabel) {
            EXPECT_GE(width, expectedWidth - kSlack);
        } else {
            EXPECT_NEAR(width, expectedWidth, kSlack);
        }
        // The hint line fills the bottom of the window, 19 layout pixels high.
        if (control.id != IDC_HINT) {
            EXPECT_NEAR(actual.bottom - actual.top, expected.bottom - expected.top, kSlack);
        }
    }
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH)));
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(IDC_SEARCH)));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(GetWindowLongPtrW(dialog->Control(IDC_PASSWORD), GWL_STYLE) & ES_PASSWORD,
              ES_PASSWORD);
    const LONG_PTR listStyle = GetWindowLongPtrW(list, GWL_STYLE);
    EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT);
    // Several rows may be selected, for a batch.
    EXPECT_EQ(listStyle & LVS_SINGLESEL, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT,
              LVS_EX_FULLROWSELECT);
    for (const int field : {IDC_IPADDRESS, IDC_SUBNETMASK, IDC_GATEWAY}) {
        EXPECT_EQ(IpFieldValue(dialog->Control(field)), 0u);
        EXPECT_FALSE(SendMessageW(dialog->Control(field), IPM_ISBLANK, 0, 0));
    }
}

TEST_F(WindowTest, TextsAreInTheUsersLanguage) {
    const int lang = ExpectedLanguage();
    EXPECT_EQ(dialog->m_nLang, lang);
    EXPECT_EQ(WindowText(window), "Nalder Tarvex");
    const struct {
        int id;
        const char* english;
        const char* japanese;
    } kTexts[] = {
        {IDOK, "Close", "閉じる"},
        {IDC_SEARCH, "Search", "検索"},
        {IDC_CANCEL_SEARCH, "Cancel", "中断"},
        {IDC_IP_LABEL, "IP Address", "IPアドレス"},
        {IDC_MASK_LABEL, "Subnet Mask", "サブネットマスク"},
        {IDC_GATEWAY_LABEL, "Default Gateway", "デフォルトゲートウェイ"},
        {IDC_SETTING, "Setting", "設定"},
        {IDC_STATUS, "Please input admin password, and push the search button.",
         "admin passwordを入力して検索ボタンを押してください。"},
        {IDC_HINT,
         "[CTRL+C]: The contents of a list are changed into CSV and it copies to a clipboard.",
         "[CTRL+C]: リストの内容をCSV形式でクリップボードにコピーします。"},
    };
    for (const auto& text : kTexts)
        EXPECT_EQ(WindowText(dialog->Control(text.id)), InLanguage(text.english, text.japanese))
            << text.id;
    // The template's own text of the password label stays.
    EXPECT_EQ(WindowText(dialog->Control(IDC_PASSWORD_LABEL)), "admin password");
    const std::vector<std::string> headers =
        lang == LANG_JAPANESE ? std::vector<std::string>{"No.",         "機種名",
                                                         "IPアドレス",  "サブネットマスク",
                                                         "MACアドレス", "デフォルトゲートウェイ",
                                                         "IP設定",      "    バージョン"}
                              : std::vector<std::string>{
                                    "No.",         "Model",           "IP Address", "Subnet Mask",
                                    "MAC Address", "Default Gateway", "IP Setting", "    Version"};
    ASSERT_EQ(dialog->Ui().ListColumnCount(), static_cast<int>(headers.size()));
    for (int column = 0; column < static_cast<int>(headers.size()); ++column)
        EXPECT_EQ(dialog->Ui().ListHeaderText(column), headers[column]);

    // The system menu ends with a separator, Help and About.
    const HMENU menu = GetSystemMenu(window, FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 3);
    EXPECT_EQ(GetMenuItemID(menu, count - 2), static_cast<UINT>(IDM_HELP));
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, static_cast<UINT>(count - 3), TRUE, &separator);
    EXPECT_EQ(separator.fType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
    wchar_t item[128] = {};
    GetMenuStringW(menu, IDM_HELP, item, 128, MF_BYCOMMAND);
    EXPECT_EQ(Utf8FromWide(item), InLanguage("View Help", "ヘルプの表示"));
    GetMenuStringW(menu, IDM_ABOUTBOX, item, 128, MF_BYCOMMAND);
    EXPECT_EQ(Utf8FromWide(item), InLanguage("About Nalder Tarvex", "Nalder Tarvex について"));
}

TEST_F(WindowTest, TheSinkReachesTheControlsFromAWorkerThread) {
    CameraTable& table = dialog->m_cameraTable;
    FillTable(table,
              std::vector<RowFields>{
                  {"TR-Y81", "10.77.0.11", 24, "02:4e:54:00:01:11", "10.77.0.1", "off", "2.10"},
                  {"TR-S94", "10.78.0.17", 24, "02:4e:54:00:01:17", "10.78.0.1", "on", ""}});
    std::atomic<int> step{0};
    std::atomic<bool> go{false};
    boxes.Answer(IDOK);  // the search's failure
    std::thread worker([&] {
        WindowSink& sink = *dialog->Sink();
        sink.StateChanged(CoreState::Searching);
        sink.RowChanged(0, table.m_cameraTable[0]);
        sink.RowChanged(1, table.m_cameraTable[1]);
        // The same row again is no new item.
        sink.RowChanged(1, table.m_cameraTable[1]);
        step = 1;
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sink.StateChanged(CoreState::Completing);
        sink.Failure(RefusedConnection());
        CopyText(table.m_cameraTable[1].szVersion, std::string("2.5.1"));
        sink.RowChanged(1, table.m_cameraTable[1]);
        sink.StateChanged(CoreState::Idle);
        step = 2;
    });
    ASSERT_TRUE(PumpUntil(
        *dialog, [&] { return step == 1; }, 10000));
    // While the search runs: Search and the list off, Cancel on.
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(IDC_SEARCH)));
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH)));
    EXPECT_FALSE(IsWindowEnabled(list));
    ASSERT_EQ(ItemCount(list), 2);
    EXPECT_EQ(CellText(list, 0, 0), "001");
    EXPECT_EQ(CellText(list, 0, 2), "10.77.0.11");
    EXPECT_EQ(CellText(list, 1, 4), "02:4e:54:00:01:17");
    EXPECT_EQ(CellText(list, 1, 7), "");
    go = true;
    ASSERT_TRUE(PumpUntil(
        *dialog, [&] { return step == 2; }, 10000));
    worker.join();
    EXPECT_EQ(ItemCount(list), 2);
    EXPECT_EQ(CellText(list, 1, 7), "2.5.1");
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(IDC_SEARCH)));
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH)));
    EXPECT_TRUE(IsWindowEnabled(list));
    // The search's failure came in one box after its end, over the window.
    const auto shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("10.77.0.16"), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].owner, window);
}

TEST_F(WindowTest, AStatusFromAWorkerIsShownAndAQuestionAskedInABox) {
    std::promise<bool> answer;
    std::thread worker([&] {
        CoreStatus status;
        status.code = StatusCode::CamerasDetected;
        status.count = 3;
        dialog->Sink()->Status(status);
        SettingQuestion question;
        answer.set_value(dialog->Sink()->Confirm(question));
    });
    boxes.Answer(IDCANCEL);
    auto result = answer.get_future();
    ASSERT_TRUE(PumpUntil(
        *dialog,
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000));
    worker.join();
    EXPECT_FALSE(result.get());
    CoreStatus status;
    status.code = StatusCode::CamerasDetected;
    status.count = 3;
    EXPECT_EQ(WindowText(dialog->Control(IDC_STATUS)),
              InLanguage("Detected 3 products.", "3台の機器を検出しました。"));
    // The question: OK and Cancel, without an icon.
    const auto shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].ok);
    EXPECT_TRUE(shown[0].cancel);
    EXPECT_EQ(shown[0].icon, BoxAnswerer::Icon::None);
    EXPECT_EQ(shown[0].owner, window);
}

// The sink's states and status line on the dialog's own controls: a setting switches off
// Search, Setting, Cancel and the list, its progress takes the line, and the line from before
// the setting comes back at its end.
TEST_F(WindowTest, ASettingHoldsTheControlsAndGivesTheStatusLineBack) {
    WindowSink& sink = *dialog->Sink();
    const HWND status = dialog->Control(IDC_STATUS);
    sink.Status({StatusCode::CamerasDetected, 3, {}});
    const std::string detected = InLanguage("Detected 3 products.", "3台の機器を検出しました。");
    EXPECT_EQ(WindowText(status), detected);

    sink.StateChanged(CoreState::Setting);
    for (const int id : {IDC_SEARCH, IDC_SETTING, IDC_CANCEL_SEARCH, IDC_LIST})
        EXPECT_FALSE(IsWindowEnabled(dialog->Control(id))) << id;
    sink.Status({StatusCode::SettingProgress, 2, "10.77.0.50"});
    EXPECT_EQ(WindowText(status), InLanguage("Setting 2 of 5 ...", "設定中 2 / 5 ..."));
    sink.Status({StatusCode::Restore, 0, {}});
    EXPECT_EQ(WindowText(status), detected);
    sink.StateChanged(CoreState::Idle);
    for (const int id : {IDC_SEARCH, IDC_SETTING, IDC_LIST})
        EXPECT_TRUE(IsWindowEnabled(dialog->Control(id))) << id;
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH)));
}

const std::vector<RowFields> kThreeCameras = {
    {"TR-T303", "10.77.0.19", 24, "02:4e:54:00:01:19", "10.77.0.1", "off", "1.10"},
    {"TR-Y81", "10.77.0.2", 16, "02:4e:54:00:01:02", "10.77.0.1", "on", "2.10"},
    {"TR-S94", "10.77.0.11", 24, "02:4e:54:00:01:11", "", "off", "\"quoted\", =1"},
};

TEST_F(WindowTest, AColumnClickSortsTheListAndASecondClickTurnsItAround) {
    ShowRows(kThreeCameras);
    ClickColumnHeader(list, 2);
    Pump(*dialog, 20);
    EXPECT_EQ(CellText(list, 0, 2), "10.77.0.2");
    EXPECT_EQ(CellText(list, 1, 2), "10.77.0.11");
    EXPECT_EQ(CellText(list, 2, 2), "10.77.0.19");
    // The numbers stay where they are; the other cells follow their camera.
    EXPECT_EQ(CellText(list, 0, 0), "001");
    EXPECT_EQ(CellText(list, 0, 1), "TR-Y81");
    EXPECT_EQ(CellText(list, 2, 4), "02:4e:54:00:01:19");
    ClickColumnHeader(list, 2);
    Pump(*dialog, 20);
    EXPECT_EQ(CellText(list, 0, 2), "10.77.0.19");
    EXPECT_EQ(CellText(list, 2, 2), "10.77.0.2");
    ClickColumnHeader(list, 1);
    Pump(*dialog, 20);
    EXPECT_EQ(CellText(list, 0, 1), "TR-S94");
    EXPECT_EQ(CellText(list, 2, 1), "TR-Y81");
}

// The popup's sort entry sorts as the header click does, for a user without a mouse.
TEST_F(WindowTest, APopupSortEntrySortsTheListAsItsHeaderClickDoes) {
    ShowRows(kThreeCameras);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(32800 + 2, BN_CLICKED), 0);
    Pump(*dialog, 20);
    EXPECT_EQ(CellText(list, 0, 2), "10.77.0.2");
    EXPECT_EQ(CellText(list, 1, 2), "10.77.0.11");
    EXPECT_EQ(CellText(list, 2, 2), "10.77.0.19");
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(32800 + 2, BN_CLICKED), 0);
    Pump(*dialog, 20);
    EXPECT_EQ(CellText(list, 0, 2), "10.77.0.19");
}

TEST_F(WindowTest, ControlCCopiesTheListAsCsvToTheClipboard) {
    ShowRows(kThreeCameras);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    PressControlC(list);
    Pump(*dialog, 20);
    const std::string copied = ClipboardText();
    EXPECT_EQ(copied, BuildCsv(dialog->m_cameraTable, dialog->m_nLang));
    // Three cameras and the header line, each ended by CR LF; the dangerous cell defused.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 4);
    EXPECT_NE(copied.find("\"\"\"quoted\"\", =1\""), std::string::npos) << copied;
    // C without Control copies nothing.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    SendMessageW(list, WM_KEYDOWN, 'C', 1);
    Pump(*dialog, 20);
    EXPECT_EQ(ClipboardText(), "");
}

TEST_F(WindowTest, ADoubleClickOpensTheSelectedCamerasPage) {
    ShowRows(kThreeCameras);
    SelectItem(list, 1);
    const LPARAM at = ItemPoint(list, 1);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    Pump(*dialog, 20);
    ASSERT_EQ(shell.webPages.size(), 1u);
    EXPECT_NE(shell.webPages[0].find("10.77.0.2"), std::string::npos) << shell.webPages[0];
}

TEST_F(WindowTest, TheContextMenusCommandOpensTheSelectedCamerasPage) {
    ShowRows(kThreeCameras);
    // Nothing selected: nothing opens.
    SendMessageW(window, WM_COMMAND, ID_OPEN_WEB_PAGE, 0);
    EXPECT_TRUE(shell.webPages.empty());
    SelectItem(list, 2);
    SendMessageW(window, WM_COMMAND, ID_OPEN_WEB_PAGE, 0);
    ASSERT_EQ(shell.webPages.size(), 1u);
    EXPECT_NE(shell.webPages[0].find("10.77.0.11"), std::string::npos) << shell.webPages[0];
}

// The popup menu's items, as the user reads them, and the first, as the user chooses it.
struct PopupMenuSeen {
    bool shown = false;
    int items = 0;
    std::string text;
    UINT id = 0;
    std::vector<std::string> texts;
    std::vector<UINT> ids;
};

TEST_F(WindowTest, ARightClickOnACameraOffersItsPageInTheUsersLanguageAndOpensIt) {
    const char* expected = ExpectedLanguage() == LANG_JAPANESE ? "IE起動" : "Open IE";
    ShowRows(kThreeCameras);
    // The popup is the menu's own loop on the window's thread: a thread of the test reads its
    // item and chooses it with the keyboard.
    PopupMenuSeen seen;
    std::thread user([&] {
        HWND menu = nullptr;
        for (int tries = 0; tries < 500 && menu == nullptr; ++tries) {
            while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr)
                if (IsWindowVisible(menu)) break;
            if (menu == nullptr) Sleep(10);
        }
        if (menu == nullptr) return;
        seen.shown = true;
        const auto items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        seen.items = GetMenuItemCount(items);
        wchar_t text[128] = {};
        GetMenuStringW(items, 0, text, 128, MF_BYPOSITION);
        seen.text = Utf8FromWide(text);
        seen.id = GetMenuItemID(items, 0);
        for (int i = 0; i < seen.items; ++i) {
            wchar_t entry[128] = {};
            GetMenuStringW(items, static_cast<UINT>(i), entry, 128, MF_BYPOSITION);
            seen.texts.push_back(Utf8FromWide(entry));
            seen.ids.push_back(GetMenuItemID(items, i));
        }
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        // A menu that stays open is let go, so that the test ends and tells.
        for (int tries = 0; tries < 500 && IsWindowVisible(menu); ++tries) Sleep(10);
        if (IsWindowVisible(menu)) PostMessageW(menu, WM_CANCELMODE, 0, 0);
    });
    // The right button down and up over the second camera, as the mouse gives them: the list
    // selects the camera and tells the window of the click.
    const LPARAM at = ItemPoint(list, 1);
    PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(list, WM_RBUTTONUP, 0, at);
    PumpUntil(
        *dialog, [&] { return !shell.webPages.empty(); }, 10000);
    user.join();
    EXPECT_TRUE(seen.shown);
    // The page, a separator, then a sort for each column, as its header click gives it.
    EXPECT_EQ(seen.items, 9);
    EXPECT_EQ(seen.text, expected);
    EXPECT_EQ(seen.id, static_cast<UINT>(ID_OPEN_WEB_PAGE));
    if (seen.texts.size() == 9u) {
        EXPECT_EQ(seen.texts[2], InLanguage("Sort by Model", "機種名 で並べ替え"));
        EXPECT_EQ(seen.ids[2], 32801u);
        EXPECT_EQ(seen.ids[8], 32807u);
    }
    ASSERT_EQ(shell.webPages.size(), 1u);
    EXPECT_NE(shell.webPages[0].find("10.77.0.2"), std::string::npos) << shell.webPages[0];
}

TEST_F(WindowTest, AboutShowsTheProgramsNameInTheUsersLanguageOverTheWindow) {
    std::string caption;
    std::string name;
    HWND owner = nullptr;
    // The box is modal: a thread of the test reads it and presses its OK button.
    std::thread user([&] {
        for (int tries = 0; tries < 500; ++tries) {
            HWND box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
                if (box != window && GetDlgItem(box, IDC_ABOUT_NAME) != nullptr) break;
            }
            if (box != nullptr && IsWindowVisible(box)) {
                caption = WindowText(box);
                name = WindowText(GetDlgItem(box, IDC_ABOUT_NAME));
                owner = GetWindow(box, GW_OWNER);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
    SendMessageW(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    user.join();
    EXPECT_EQ(caption, "Nalder Tarvex");
    EXPECT_EQ(name, "Nalder Tarvex");
    EXPECT_EQ(owner, window);
}

TEST_F(WindowTest, AnotherMonitorsDensityTakesTheSuggestedFrameAndLaysItOut) {
    RECT frame{};
    GetWindowRect(window, &frame);
    // A tenth larger, within the screen.
    RECT suggested{0, 0, (frame.right - frame.left) * 11 / 10,
                   (frame.bottom - frame.top) * 11 / 10};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    Pump(*dialog, 20);
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_EQ(now.right - now.left, suggested.right - suggested.left);
    EXPECT_EQ(now.bottom - now.top, suggested.bottom - suggested.top);
    // The right-hand column follows the new right edge.
    RECT client{};
    GetClientRect(window, &client);
    const RECT close = ClientRect(window, dialog->Control(IDOK));
    EXPECT_EQ(close.left, client.right - dialog->ScaleX(138));
}

TEST_F(WindowTest, EnterAndEscapeAreSwallowedWhateverHasTheFocus) {
    for (const int id : {IDC_PASSWORD, IDC_IPADDRESS, IDC_SEARCH, IDC_LIST, IDOK}) {
        HWND target = dialog->Control(id);
        // The address control's fields are edits of their own.
        if (const HWND field = FindWindowExW(target, nullptr, L"Edit", nullptr)) target = field;
        SetFocus(target);
        for (const WPARAM key : {static_cast<WPARAM>(VK_RETURN), static_cast<WPARAM>(VK_ESCAPE)}) {
            MSG message{target, WM_KEYDOWN, key, 1, 0, {}};
            EXPECT_TRUE(dialog->PreTranslateMessage(message)) << id;
        }
    }
    Pump(*dialog, 20);
    EXPECT_FALSE(dialog->Ended());
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(IDC_SEARCH)));
}

TEST_F(WindowTest, ResizingMovesTheRightColumnAndStretchesTheListAboveItsMinimum) {
    RECT before[16];
    int k = 0;
    for (const TemplateControl& control : kTemplate)
        before[k++] = ClientRect(window, dialog->Control(control.id));
    RECT frame{};
    GetWindowRect(window, &frame);
    constexpr int kWider = 100;
    constexpr int kTaller = 60;
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + kWider,
                 frame.bottom - frame.top + kTaller, SWP_NOMOVE | SWP_NOZORDER);
    Pump(*dialog, 20);
    k = 0;
    for (const TemplateControl& control : kTemplate) {
        SCOPED_TRACE(control.id);
        const RECT now = ClientRect(window, dialog->Control(control.id));
        const RECT& was = before[k++];
        if (control.id == IDC_LIST) {
            EXPECT_EQ(now.left, was.left);
            EXPECT_EQ(now.right - now.left, was.right - was.left + kWider);
            EXPECT_EQ(now.bottom - now.top, was.bottom - was.top + kTaller);
        } else if (control.id == IDC_HINT) {
            EXPECT_EQ(now.top, was.top + kTaller);
            EXPECT_EQ(now.right - now.left, was.right - was.left + kWider);
        } else {
            EXPECT_EQ(now.left, was.left + kWider);
            EXPECT_EQ(now.top, was.top);
            EXPECT_EQ(now.right - now.left, was.right - was.left);
        }
    }
    MINMAXINFO limits{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, dialog->MinimumFrameSize().cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, dialog->MinimumFrameSize().cy);
    // 969 x 478 at the layout's base units, more at a wider font.
    EXPECT_GE(limits.ptMinTrackSize.x, 969 * 5 / 6);
    EXPECT_GE(limits.ptMinTrackSize.y, 478 * 12 / 13);
}

TEST_F(WindowTest, HelpWithoutItsFileNamesThePlaceItLooked) {
    boxes.Answer(IDOK);
    SendMessageW(window, WM_SYSCOMMAND, IDM_HELP, 0);
    const auto shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    const std::string& text = shown[0].text;
    EXPECT_EQ(text.rfind(InLanguage("File not found.", "ファイルが見つかりませんでした。"), 0), 0u)
        << text;
    EXPECT_NE(text.find("windows_window_testReadme.txt)"), std::string::npos) << text;
    EXPECT_TRUE(shell.textFiles.empty());
    // A warning with OK alone, over the window, under the program's name.
    EXPECT_EQ(shown[0].caption, "Nalder Tarvex");
    EXPECT_EQ(shown[0].icon, BoxAnswerer::Icon::Exclamation);
    EXPECT_TRUE(shown[0].ok);
    EXPECT_FALSE(shown[0].cancel);
    EXPECT_EQ(shown[0].owner, window);
    // F1 asks for the same help.
    boxes.Answer(IDOK);
    MSG f1{list, WM_KEYDOWN, VK_F1, 1, 0, {}};
    EXPECT_TRUE(dialog->PreTranslateMessage(f1));
    const auto again = boxes.Take();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, text);
}

TEST_F(WindowTest, TheWindowsCloseBoxAndTheCloseButtonEndIt) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil(
        *dialog, [&] { return dialog->Ended(); }, 5000));
    // A second window, closed with its Close button.
    dialog.reset();
    DialogServices services;
    services.shell = &shell;
    dialog = std::make_unique<CTr_g2_ip_searchDlg>(services);
    ASSERT_NE(dialog->Create(), nullptr);
    Click(dialog->Control(IDOK));
    EXPECT_TRUE(dialog->Ended());
}

// The message box open over `owner`, nullptr when none is shown.
HWND BoxOver(HWND owner) {
    HWND box = nullptr;
    while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr)
        if (box != owner && GetWindow(box, GW_OWNER) == owner && IsWindowVisible(box)) return box;
    return nullptr;
}

// From a thread of the test, as a user sees it: waits (bounded) for a box over the window
// whose owner is enabled again; nullptr when none came.
HWND WaitForBoxWithItsOwnerEnabled(HWND owner) {
    HWND box = nullptr;
    for (int tries = 0; tries < 500; ++tries) {
        box = BoxOver(owner);
        if (box != nullptr && IsWindowEnabled(owner)) break;
        Sleep(10);
    }
    return box;
}

// The controls a box holds disabled: all that take input but the Close button.
constexpr int kHeldWhileABoxIsOpen[] = {IDC_LIST,       IDC_SEARCH,  IDC_PASSWORD, IDC_IPADDRESS,
                                        IDC_SUBNETMASK, IDC_GATEWAY, IDC_SETTING};

enum class CloseBy { CloseButton, CloseBox, AltF4 };
struct CloseWithABoxOpen {
    const char* name;
    // The box is a worker's failure box; otherwise the setting's refusal on the window thread.
    bool fromWorker;
    CloseBy closeBy;
};

void PrintTo(const CloseWithABoxOpen& param, std::ostream* out) {
    *out << param.name;
}

class WindowClosesWhileABoxIsOpen : public WindowTest,
                                    public ::testing::WithParamInterface<CloseWithABoxOpen> {};

TEST_P(WindowClosesWhileABoxIsOpen, AndTheBoxAndItsCallerGo) {
    const CloseWithABoxOpen& param = GetParam();
    struct Seen {
        bool box = false;
        bool windowEnabled = false;
        bool closeEnabled = false;
        std::vector<int> heldEnabled;
        bool helpRefusedAtOnce = false;
    } seen;
    const HWND close = dialog->Control(IDOK);
    std::thread user([&] {
        const HWND box = WaitForBoxWithItsOwnerEnabled(window);
        seen.box = box != nullptr;
        seen.windowEnabled = IsWindowEnabled(window) != FALSE;
        seen.closeEnabled = IsWindowEnabled(close) != FALSE;
        for (const int id : kHeldWhileABoxIsOpen)
            if (IsWindowEnabled(dialog->Control(id))) seen.heldEnabled.push_back(id);
        // The system menu's Help opens nothing behind the box (were it to open its own box,
        // this call would time out and that box be seen).
        DWORD_PTR result = 0;
        seen.helpRefusedAtOnce = SendMessageTimeoutW(window, WM_SYSCOMMAND, IDM_HELP, 0,
                                                     SMTO_NORMAL, 3000, &result) != 0;
        switch (param.closeBy) {
            case CloseBy::CloseButton:
                Click(close);
                break;
            case CloseBy::CloseBox:
                PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case CloseBy::AltF4:
                // F4 with Alt held, as the keyboard gives it (the context code, bit 29).
                PostMessageW(window, WM_SYSKEYDOWN, VK_F4, 0x20000001);
                PostMessageW(window, WM_SYSKEYUP, VK_F4, static_cast<LPARAM>(0xE0000001u));
                break;
        }
        // A window that does not close leaves its boxes open: they are answered after a while,
        // so that the test ends and tells.
        for (int tries = 0; tries < 500 && BoxOver(window) != nullptr; ++tries) Sleep(10);
        for (int tries = 0; tries < 50; ++tries) {
            const HWND left = BoxOver(window);
            if (left == nullptr) break;
            PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
            Sleep(50);
        }
    });
    std::atomic<bool> callerReturned{false};
    std::thread worker;
    if (param.fromWorker) {
        worker = std::thread([&] {
            dialog->Sink()->Failure(RefusedConnection());
            callerReturned = true;
        });
    } else {
        // Nothing selected: the setting's refusal opens its box on the window's thread.
        dialog->OnSetting();
        callerReturned = true;
    }
    EXPECT_TRUE(PumpUntil(
        *dialog, [&] { return dialog->Ended() && callerReturned; }, 20000));
    user.join();
    if (worker.joinable()) worker.join();

    EXPECT_TRUE(seen.box);
    EXPECT_TRUE(seen.windowEnabled);
    EXPECT_TRUE(seen.closeEnabled);
    EXPECT_TRUE(seen.heldEnabled.empty())
        << "enabled: " << ::testing::PrintToString(seen.heldEnabled);
    EXPECT_TRUE(seen.helpRefusedAtOnce);
    EXPECT_TRUE(dialog->Ended());
    EXPECT_TRUE(callerReturned);
    EXPECT_EQ(BoxOver(window), nullptr);
    EXPECT_TRUE(BoxAnswerer::OpenBoxes().empty());
    const auto shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    if (param.fromWorker) {
        EXPECT_NE(shown[0].text.find("10.77.0.16"), std::string::npos) << shown[0].text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, WindowClosesWhileABoxIsOpen,
    ::testing::Values(CloseWithABoxOpen{"WorkersBoxThenCloseButton", true, CloseBy::CloseButton},
                      CloseWithABoxOpen{"WorkersBoxThenCloseBox", true, CloseBy::CloseBox},
                      CloseWithABoxOpen{"WorkersBoxThenAltF4", true, CloseBy::AltF4},
                      CloseWithABoxOpen{"SettingsRefusalThenCloseButton", false,
                                        CloseBy::CloseButton}),
    [](const ::testing::TestParamInfo<CloseWithABoxOpen>& info) { return info.param.name; });

TEST_F(WindowTest, ABoxAnsweredGivesTheControlsBackAsTheWindowNowWantsThem) {
    const HWND password = dialog->Control(IDC_PASSWORD);
    SetFocus(password);
    ASSERT_EQ(GetFocus(), password);
    std::atomic<int> answer{0};
    std::thread asking(
        [&] { answer = dialog->Ui().ShowMessageBox("Connect Error", "Nalder Tarvex", MB_OK); });
    bool cancelHeld = false;
    bool searchHeld = false;
    std::thread user([&] {
        const HWND box = WaitForBoxWithItsOwnerEnabled(window);
        // A search starts while the box is open: its buttons change behind the box.
        std::thread search([&] { dialog->Sink()->StateChanged(CoreState::Searching); });
        search.join();
        cancelHeld = !IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH));
        searchHeld = !IsWindowEnabled(dialog->Control(IDC_SEARCH));
        if (box != nullptr) Click(GetDlgItem(box, IDOK));
    });
    EXPECT_TRUE(PumpUntil(
        *dialog, [&] { return answer != 0; }, 20000));
    asking.join();
    user.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(cancelHeld);
    EXPECT_TRUE(searchHeld);
    EXPECT_FALSE(dialog->Ended());
    // Off and on as the search set them; the rest as they were, the focus where it was.
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH)));
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(IDC_SEARCH)));
    EXPECT_FALSE(IsWindowEnabled(list));
    for (const int id :
         {IDC_PASSWORD, IDC_IPADDRESS, IDC_SUBNETMASK, IDC_GATEWAY, IDC_SETTING, IDOK})
        EXPECT_TRUE(IsWindowEnabled(dialog->Control(id))) << id;
    EXPECT_EQ(GetFocus(), password);
    EXPECT_EQ(boxes.Take().size(), 1u);
}

TEST_F(WindowTest, ClosingLetsGoOfAWorkerWaitingForTheWindow) {
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        dialog->Ui().RunOnWindow([&] { ran = true; });
        returned = true;
    });
    // The window thread does not run its messages: the worker waits until the window closes.
    while (dialog->Ui().PendingCallCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(returned);
    dialog->OnOK();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dialog->Ended());
    // Later calls from other threads return at once.
    std::thread late([&] { EXPECT_EQ(dialog->Ui().ListFirstSelected(), -1); });
    late.join();
}

}  // namespace

namespace {

// The control id a focus belongs to: an address control's fields are edits of their own.
int FocusedControl(HWND window) {
    HWND focus = GetFocus();
    while (focus != nullptr && GetParent(focus) != window) focus = GetParent(focus);
    return focus == nullptr ? 0 : GetDlgCtrlID(focus);
}

// Tab as the keyboard gives it, through the window's own message handling.
void PressTab(CTr_g2_ip_searchDlg& dialog, bool shift = false) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG message{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
    if (!dialog.PreTranslateMessage(message)) DispatchMessageW(&message);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    Pump(dialog, 10);
}

TEST_F(WindowTest, TabVisitsEveryControlInReadingOrder) {
    SetFocus(list);
    std::vector<int> order{FocusedControl(window)};
    for (int i = 0; i < 8; ++i) {
        PressTab(*dialog);
        order.push_back(FocusedControl(window));
    }
    EXPECT_EQ(order, (std::vector<int>{IDC_LIST, IDC_SEARCH, IDC_PASSWORD, IDC_IPADDRESS,
                                       IDC_SUBNETMASK, IDC_GATEWAY, IDC_SETTING, IDOK, IDC_LIST}));
    PressTab(*dialog, true);
    EXPECT_EQ(FocusedControl(window), IDOK);
}

// The focused button of a run is disabled under the focus: the focus goes on to the next enabled
// control, and back to the list, on its first camera, when the run ends.
TEST_F(WindowTest, TheFocusOutlivesADisabledButtonAndComesBackToTheList) {
    ShowRows(kThreeCameras);
    WindowSink& sink = *dialog->Sink();
    SetFocus(dialog->Control(IDC_SEARCH));
    sink.StateChanged(CoreState::Searching);
    EXPECT_EQ(FocusedControl(window), IDC_PASSWORD);
    ShowRows(kThreeCameras);
    sink.StateChanged(CoreState::Completing);
    sink.StateChanged(CoreState::Idle);
    EXPECT_EQ(FocusedControl(window), IDC_LIST);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0);

    SelectItem(list, 2);
    SetFocus(dialog->Control(IDC_SETTING));
    sink.StateChanged(CoreState::Setting);
    EXPECT_EQ(FocusedControl(window), IDOK);
    sink.StateChanged(CoreState::Idle);
    EXPECT_EQ(FocusedControl(window), IDC_LIST);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
    // Tab goes on from there.
    PressTab(*dialog);
    EXPECT_EQ(FocusedControl(window), IDC_SEARCH);
}

// A reader names each control by the static text before it, and the list by its window text.
TEST_F(WindowTest, EachControlIsNamedByItsLabelAndTheListByItsText) {
    EXPECT_EQ(WindowText(list), InLanguage("Cameras", "カメラ一覧"));
    const struct {
        int control;
        int label;
        const char* english;
        const char* japanese;
    } kLabelled[] = {
        {IDC_PASSWORD, IDC_PASSWORD_LABEL, "admin password", "admin password"},
        {IDC_IPADDRESS, IDC_IP_LABEL, "IP Address", "IPアドレス"},
        {IDC_SUBNETMASK, IDC_MASK_LABEL, "Subnet Mask", "サブネットマスク"},
        {IDC_GATEWAY, IDC_GATEWAY_LABEL, "Default Gateway", "デフォルトゲートウェイ"},
    };
    for (const auto& entry : kLabelled) {
        const HWND before = GetWindow(dialog->Control(entry.control), GW_HWNDPREV);
        EXPECT_EQ(before, dialog->Control(entry.label)) << entry.english;
        EXPECT_EQ(WindowText(before), InLanguage(entry.english, entry.japanese));
    }
}

TEST_F(WindowTest, EnterOnTheListOpensTheSelectedCamerasPageAndTheWindowStays) {
    ShowRows(kThreeCameras);
    SelectItem(list, 1);
    SetFocus(list);
    MSG message{list, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
    EXPECT_TRUE(dialog->PreTranslateMessage(message));
    Pump(*dialog, 20);
    ASSERT_EQ(shell.webPages.size(), 1u);
    EXPECT_NE(shell.webPages[0].find("10.77.0.2"), std::string::npos) << shell.webPages[0];
    EXPECT_FALSE(dialog->Ended());
}

// The menu key and Shift+F10 open the popup below the selected camera, wherever the mouse is.
class WindowMenuKey : public WindowTest, public testing::WithParamInterface<bool> {};

TEST_P(WindowMenuKey, OpensThePopupAtTheSelectedCamera) {
    const bool shiftF10 = GetParam();
    ShowRows(kThreeCameras);
    SelectItem(list, 2);
    SetFocus(list);
    SetCursorPos(1, 1);
    RECT row{};
    row.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&row), 2);
    RECT shownAt{};
    bool shown = false;
    std::thread user([&] {
        HWND menu = nullptr;
        for (int tries = 0; tries < 500 && menu == nullptr; ++tries) {
            while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr)
                if (IsWindowVisible(menu)) break;
            if (menu == nullptr) Sleep(10);
        }
        if (menu == nullptr) return;
        shown = true;
        GetWindowRect(menu, &shownAt);
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        for (int tries = 0; tries < 500 && IsWindowVisible(menu); ++tries) Sleep(10);
        if (IsWindowVisible(menu)) PostMessageW(menu, WM_CANCELMODE, 0, 0);
    });
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shiftF10 ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG message{list,
                shiftF10 ? static_cast<UINT>(WM_SYSKEYDOWN) : static_cast<UINT>(WM_KEYDOWN),
                static_cast<WPARAM>(shiftF10 ? VK_F10 : VK_APPS),
                1,
                0,
                {}};
    EXPECT_TRUE(dialog->PreTranslateMessage(message));
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    user.join();
    ASSERT_TRUE(shown);
    EXPECT_GE(shownAt.top, row.top);
    EXPECT_LE(shownAt.top, row.bottom + 1);
    EXPECT_GE(shownAt.left, row.left);
    EXPECT_LE(shownAt.left, row.left + dialog->ScaleX(8) + 1);
    EXPECT_TRUE(shell.webPages.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, WindowMenuKey, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ShiftF10" : "MenuKey");
                         });

TEST_F(WindowTest, ControlCSaysSoInTheStatusLineForAFewSeconds) {
    ShowRows(kThreeCameras);
    const HWND status = dialog->Control(IDC_STATUS);
    dialog->Sink()->Status({StatusCode::CamerasDetected, 3, {}});
    PressControlC(list);
    Pump(*dialog, 20);
    EXPECT_EQ(WindowText(status),
              InLanguage("The list is copied: 3 cameras.", "リストをコピーしました: 3 台。"));
    // The window's timer brings the search's line back.
    PumpUntil(
        *dialog,
        [&] {
            return WindowText(status) ==
                   InLanguage("Detected 3 products.", "3台の機器を検出しました。");
        },
        8000);
    EXPECT_EQ(WindowText(status), InLanguage("Detected 3 products.", "3台の機器を検出しました。"));
}

TEST_F(WindowTest, AboutShowsTheVersionNumberWhole) {
    std::string version;
    bool fits = false;
    std::thread user([&] {
        for (int tries = 0; tries < 500; ++tries) {
            HWND box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
                if (box != window && GetDlgItem(box, IDC_ABOUT_VERSION) != nullptr) break;
            }
            if (box != nullptr && IsWindowVisible(box)) {
                const HWND line = GetDlgItem(box, IDC_ABOUT_VERSION);
                version = WindowText(line);
                const std::wstring wide = WideFromUtf8(version);
                const HDC context = GetDC(line);
                const HGDIOBJ before = SelectObject(
                    context, reinterpret_cast<HGDIOBJ>(SendMessageW(line, WM_GETFONT, 0, 0)));
                SIZE needed{};
                GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()),
                                      &needed);
                SelectObject(context, before);
                ReleaseDC(line, context);
                RECT client{};
                GetClientRect(line, &client);
                fits = needed.cx <= client.right;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
    SendMessageW(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    user.join();
    EXPECT_EQ(version, std::string("Version ") + kProgramVersion);
    EXPECT_TRUE(fits) << version;
}

}  // namespace

namespace {

// What a reader hears of the status line: the events the window raises for it.
std::vector<std::pair<DWORD, HWND>> g_statusEvents;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                          DWORD) {
    if (object == OBJID_CLIENT && child == CHILDID_SELF) g_statusEvents.emplace_back(event, window);
}

TEST_F(WindowTest, EachStatusChangeIsAnnouncedAsALiveRegion) {
    constexpr DWORD kLiveRegionChanged = 0x8019;
    g_statusEvents.clear();
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, kLiveRegionChanged, nullptr, RecordEvent,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const HWND status = dialog->Control(IDC_STATUS);
    dialog->Sink()->Status({StatusCode::CamerasDetected, 3, {}});
    PumpUntil(
        *dialog,
        [&] {
            return std::count(g_statusEvents.begin(), g_statusEvents.end(),
                              std::pair<DWORD, HWND>{kLiveRegionChanged, status}) > 0;
        },
        2000);
    UnhookWinEvent(hook);
    EXPECT_EQ(std::count(g_statusEvents.begin(), g_statusEvents.end(),
                         std::pair<DWORD, HWND>{kLiveRegionChanged, status}),
              1);
    EXPECT_GE(std::count(g_statusEvents.begin(), g_statusEvents.end(),
                         std::pair<DWORD, HWND>{EVENT_OBJECT_NAMECHANGE, status}),
              1);
}

}  // namespace
