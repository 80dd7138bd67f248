// The Windows window under Wine on the laptop-shaped test LAN (windows_window_e2e_test.sh runs
// it in the PC's namespace): a search with the password lists every camera with its details,
// Ctrl+C copies the list, a column click sorts it, a setting moves a camera, and a search ends
// early at Cancel and at Close.
//   NT_EXPECT_CAMERAS   the cameras of the LAN
//   NT_WINDOW_CSV       where the copied CSV is written, for the script to compare
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "windows/BoxAnswerer.h"
#include "windows/WindowDriver.h"
#include "windows/WindowPicture.h"

namespace {

constexpr int kSearchTimeoutMs = 120000;
constexpr int kSettingTimeoutMs = 120000;
// How long the first camera of a search may take to show.
constexpr int kFirstCameraTimeoutMs = 30000;
// How long closing during a search may keep the window's thread, and destroying the window.
constexpr int kCloseBoundSeconds = 60;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::uint32_t AddressValue(const std::string& text) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return 0;
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Runs `step` on this thread; should it not return within `seconds`, the program ends with a
// message: a window that hangs its own thread cannot report it otherwise.
template <class Step>
void WithinBound(const char* what, int seconds, Step step) {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
            std::fprintf(stderr, "Failure: %s did not return within %d s\n", what, seconds);
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    step();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    returned.notify_one();
    guard.join();
}

class WindowOnLan : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWindowClasses();
        ASSERT_TRUE(boxes.Watching());
        // Every box is answered OK: the question before a setting, the search's failures.
        boxes.AnswerEveryBoxWith(IDOK);
        dialog = std::make_unique<CTr_g2_ip_searchDlg>();
        ASSERT_NE(dialog->Create(), nullptr);
        list = dialog->Control(IDC_LIST);
    }
    void TearDown() override {
        if (dialog) Click(dialog->Control(IDOK));
        dialog.reset();
    }

    // Types the password and clicks Search; returns when the Search button is back.
    void Search(const char* password) {
        SetWindowTextW(dialog->Control(IDC_PASSWORD), WideFromUtf8(password).c_str());
        ASSERT_EQ(dialog->m_strPassword, password);
        Click(dialog->Control(IDC_SEARCH));
        ASSERT_TRUE(PumpUntil(
            *dialog,
            [&] {
                return !dialog->Core()->IsSearching() &&
                       IsWindowEnabled(dialog->Control(IDC_SEARCH)) &&
                       !IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH));
            },
            kSearchTimeoutMs));
        Pump(*dialog, 50);
    }
    // Types the password, clicks Search and returns once the first camera is listed, the search
    // still running.
    void StartSearchUntilTheFirstCamera(const char* password) {
        SetWindowTextW(dialog->Control(IDC_PASSWORD), WideFromUtf8(password).c_str());
        Click(dialog->Control(IDC_SEARCH));
        ASSERT_TRUE(PumpUntil(
            *dialog, [&] { return ItemCount(list) > 0; }, kFirstCameraTimeoutMs));
        ASSERT_TRUE(dialog->Core()->IsSearching());
    }
    int RowOfAddress(const std::string& address) {
        for (int item = 0; item < ItemCount(list); ++item)
            if (CellText(list, item, 2) == address) return item;
        return -1;
    }

    // The person who reads and answers the window's boxes.
    BoxAnswerer boxes;
    std::unique_ptr<CTr_g2_ip_searchDlg> dialog;
    HWND list = nullptr;
};

TEST_F(WindowOnLan, ASearchWithThePasswordListsEveryCameraWithItsDetailsAndCopiesThem) {
    Search("demo");
    const int expected = std::atoi(Env("NT_EXPECT_CAMERAS").c_str());
    ASSERT_GT(expected, 0);
    ASSERT_EQ(ItemCount(list), expected);
    int withoutDetails = 0;
    for (int item = 0; item < expected; ++item) {
        SCOPED_TRACE(item);
        for (const int column : {0, 1, 2, 3, 4}) EXPECT_NE(CellText(list, item, column), "");
        if (CellText(list, item, 7).empty()) ++withoutDetails;
    }
    // One camera has another password: it alone lacks its version, and the status line says
    // that a version could not be read.
    EXPECT_EQ(withoutDetails, 1);
    EXPECT_EQ(CellText(list, RowOfAddress("10.77.0.16"), 7), "");
    EXPECT_EQ(WindowText(dialog->Control(IDC_STATUS))
                  .rfind("There is product that failed in the Version acquisition.", 0),
              0u)
        << WindowText(dialog->Control(IDC_STATUS));
    // One box at the search's end names that camera, and why: its password.
    const auto shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    char line[128];
    std::snprintf(line, sizeof line, "\nNo. %03d  TR-T58  10.77.0.16  ",
                  std::atoi(CellText(list, RowOfAddress("10.77.0.16"), 0).c_str()));
    EXPECT_EQ(shown[0].text.rfind("These cameras could not be asked:", 0), 0u) << shown[0].text;
    EXPECT_NE(shown[0].text.find(std::string(line) +
                                 "The details could not be read. Please confirm admin password."),
              std::string::npos)
        << shown[0].text;
    EXPECT_EQ(shown[0].text.find("No. "), shown[0].text.rfind("No. ")) << shown[0].text;

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    PressControlC(list);
    Pump(*dialog, 50);
    const std::string csv = ClipboardText();
    ASSERT_FALSE(csv.empty());
    // The clipboard holds the text with CR LF line ends, as the list's copy makes it.
    std::ofstream(Env("NT_WINDOW_CSV"), std::ios::binary) << csv;

    // The window with its list, for the README.
    if (!Env("NT_WINDOW_SHOT").empty()) {
        SelectItem(list, 0);
        SetForegroundWindow(dialog->Window());
        RedrawWindow(dialog->Window(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(*dialog, 500);
        EXPECT_TRUE(
            WriteWindowPicture(dialog->Window(), WideFromUtf8(Env("NT_WINDOW_SHOT")).c_str()));
    }
}

TEST_F(WindowOnLan, AColumnClickSortsTheFoundCameras) {
    Search("demo");
    const int count = ItemCount(list);
    ASSERT_GE(count, 2);
    for (const bool ascending : {true, false}) {
        ClickColumnHeader(list, 2);
        Pump(*dialog, 50);
        for (int item = 1; item < count; ++item) {
            const std::uint32_t before = AddressValue(CellText(list, item - 1, 2));
            const std::uint32_t after = AddressValue(CellText(list, item, 2));
            EXPECT_TRUE(ascending ? before < after : before > after)
                << CellText(list, item - 1, 2) << " then " << CellText(list, item, 2);
        }
    }
    // The numbers stay in their order.
    for (int item = 0; item < count; ++item)
        EXPECT_EQ(std::atoi(CellText(list, item, 0).c_str()), item + 1);
}

TEST_F(WindowOnLan, ASettingMovesTheSelectedCamera) {
    Search("demo");
    const int item = RowOfAddress("10.77.0.11");
    ASSERT_GE(item, 0);
    const std::string mac = CellText(list, item, 4);
    SelectItem(list, item);
    SetIpFieldValue(dialog->Control(IDC_IPADDRESS), 0x0A4D0032);   // 10.77.0.50
    SetIpFieldValue(dialog->Control(IDC_SUBNETMASK), 0xFFFFFF00);  // 255.255.255.0
    SetIpFieldValue(dialog->Control(IDC_GATEWAY), 0x0A4D0001);     // 10.77.0.1
    boxes.Take();
    Click(dialog->Control(IDC_SETTING));
    // The question came first; then the setting runs on its worker with the buttons off.
    const auto asked = boxes.Take();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("10.77.0.50"), std::string::npos) << asked[0].text;
    ASSERT_TRUE(PumpUntil(
        *dialog,
        [&] {
            return !dialog->Core()->IsSettingRunning() &&
                   IsWindowEnabled(dialog->Control(IDC_SETTING));
        },
        kSettingTimeoutMs));
    Pump(*dialog, 100);
    // The camera answered at its new address: the status line says so.
    EXPECT_EQ(WindowText(dialog->Control(IDC_STATUS)), "The camera answers at 10.77.0.50.");
    for (const auto& box : boxes.Take()) ADD_FAILURE() << "box: " << box.text;

    // A new search finds the camera at its new address.
    Search("demo");
    const int moved = RowOfAddress("10.77.0.50");
    ASSERT_GE(moved, 0);
    EXPECT_EQ(CellText(list, moved, 4), mac);
    EXPECT_EQ(RowOfAddress("10.77.0.11"), -1);
}

TEST_F(WindowOnLan, ClosingDuringASettingWaitsForItsEndAndLeavesNoCameraHalfSet) {
    Search("demo");
    const int item = RowOfAddress("10.77.0.12");
    ASSERT_GE(item, 0);
    SelectItem(list, item);
    SetIpFieldValue(dialog->Control(IDC_IPADDRESS), 0x0A4D003C);   // 10.77.0.60
    SetIpFieldValue(dialog->Control(IDC_SUBNETMASK), 0xFFFFFF00);  // 255.255.255.0
    SetIpFieldValue(dialog->Control(IDC_GATEWAY), 0x0A4D0001);     // 10.77.0.1
    Click(dialog->Control(IDC_SETTING));
    ASSERT_TRUE(dialog->Core()->IsSettingRunning());
    // Close while it runs: the window stays until the setting has ended.
    Click(dialog->Control(IDOK));
    EXPECT_FALSE(dialog->Ended());
    ASSERT_TRUE(PumpUntil(
        *dialog, [&] { return dialog->Ended(); }, kSettingTimeoutMs));
    EXPECT_FALSE(dialog->Core()->IsSettingRunning());
    dialog.reset();

    // The camera is where the setting left it as a whole: at its old address when nothing
    // was written, at its new one when the writes ran.
    dialog = std::make_unique<CTr_g2_ip_searchDlg>();
    ASSERT_NE(dialog->Create(), nullptr);
    list = dialog->Control(IDC_LIST);
    Search("demo");
    const bool moved = RowOfAddress("10.77.0.60") >= 0;
    const bool stayed = RowOfAddress("10.77.0.12") >= 0;
    EXPECT_NE(moved, stayed);
}

TEST_F(WindowOnLan, CancelEndsTheSearchEarlyAndGivesTheControlsBack) {
    StartSearchUntilTheFirstCamera("demo");
    ASSERT_TRUE(IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH)));
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(IDC_SEARCH)));
    Click(dialog->Control(IDC_CANCEL_SEARCH));
    ASSERT_TRUE(PumpUntil(
        *dialog,
        [&] {
            return !dialog->Core()->IsSearching() && IsWindowEnabled(dialog->Control(IDC_SEARCH)) &&
                   !IsWindowEnabled(dialog->Control(IDC_CANCEL_SEARCH));
        },
        kSearchTimeoutMs));
    Pump(*dialog, 50);
    EXPECT_TRUE(dialog->Core()->SearchCancelled());
    // The search ended before its last query round: a whole one sends three.
    EXPECT_LT(dialog->Core()->QueriesSent(), 3);
    EXPECT_TRUE(IsWindowEnabled(list));
    EXPECT_GE(ItemCount(list), 1);
    // Cancelling is no failure: no box.
    for (const auto& box : boxes.Take()) ADD_FAILURE() << "box: " << box.text;
    EXPECT_FALSE(dialog->Ended());
}

TEST_F(WindowOnLan, CloseDuringASearchEndsTheWindowAndLeavesNoThreadWaiting) {
    StartSearchUntilTheFirstCamera("demo");
    WithinBound("closing during a search", kCloseBoundSeconds,
                [&] { Click(dialog->Control(IDOK)); });
    // The closing path ran to its end on the click: the search's threads were let go and
    // joined, none waits for the window any more.
    EXPECT_TRUE(dialog->Ended());
    EXPECT_FALSE(dialog->Core()->IsSearching());
    for (const auto& box : boxes.Take()) ADD_FAILURE() << "box: " << box.text;
    WithinBound("destroying the closed window", kCloseBoundSeconds, [&] { dialog.reset(); });
}

}  // namespace
