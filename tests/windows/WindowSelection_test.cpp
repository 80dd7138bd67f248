// The Windows window under Wine: the list selects several cameras with the keys and clicks a
// user knows (Ctrl+click, Shift+click, Shift with the arrows, Home and End, Ctrl+A), Ctrl+C still
// copies the whole list, and the batch's one confirmation shows the whole plan, is used by
// keyboard alone, scrolls when long, and goes with the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_win32/BatchConfirmDialog.h"
#include "app_win32/MainDialog.h"
#include "app_win32/MessageBoxes.h"
#include "app_win32/Resource.h"
#include "app_win32/Win32.h"
#include "result_list/Csv.h"
#include "support/FakeShell.h"
#include "support/TestRows.h"
#include "windows/WindowDriver.h"

namespace {

// Keys held while the next messages are handled, as the keyboard's state shows them.
void Hold(int key, bool down) {
    // The whole table is read first, so that only this key changes; 0x80 is the bit that says it
    // is down. The table belongs to the calling thread, so this has to run on the thread that
    // handles the messages.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Sent, not posted: the list has handled both messages when SendMessageW returns, so the modifier
// is still down for them and can be let go right after.
void PressKey(HWND list, int key, int modifier = 0) {
    if (modifier != 0) Hold(modifier, true);
    SendMessageW(list, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    // A release as the keyboard reports it: repeat count 1, with bit 30 (the key was down before)
    // and bit 31 (it is going up) set.
    SendMessageW(list, WM_KEYUP, static_cast<WPARAM>(key), static_cast<LPARAM>(0xC0000001u));
    if (modifier != 0) Hold(modifier, false);
}

// The modifier is given twice, in the mouse message's flags and in the keyboard's state, so it is
// seen whichever of the two is read. The button-up message leaves out MK_LBUTTON, as the button is
// no longer down by then.
void ClickItem(HWND list, int item, int modifier = 0) {
    const WPARAM flags = modifier == VK_CONTROL ? MK_CONTROL : modifier == VK_SHIFT ? MK_SHIFT : 0;
    if (modifier != 0) Hold(modifier, true);
    const LPARAM at = ItemPoint(list, item);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | flags, at);
    SendMessageW(list, WM_LBUTTONUP, flags, at);
    if (modifier != 0) Hold(modifier, false);
}

// The search begins after the item it is given, so -1 lets item 0 be found, and the items come out
// in ascending order. A negative answer ends it; with nothing selected the result is empty.
std::vector<int> Selected(HWND list) {
    std::vector<int> items;
    for (int item = -1;;) {
        item = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(item),
                                             MAKELPARAM(LVNI_SELECTED, 0)));
        if (item < 0) return items;
        items.push_back(item);
    }
}

// Line k has a MAC ending in 10 + k and the new address 192.168.0.(20 + k), so each line can be
// told apart: with 30 lines the last one, k = 29, ends in 39 and gets 192.168.0.49.
BatchConfirmation Confirmation(int lines) {
    BatchConfirmation confirmation;
    confirmation.caption = "Nalder Tarvex";
    confirmation.heading =
        "Setup of the " + std::to_string(lines) + " selected cameras is changed (DHCP Disable).";
    confirmation.listName = "The new addresses";
    confirmation.headers = {"Model", "MAC Address", "Present IP Address", "New IP Address"};
    for (int k = 0; k < lines; ++k)
        confirmation.lines.push_back({"TR-S54", "02-11-22-aa-bb-" + std::to_string(10 + k),
                                      "192.168.0.90", "192.168.0." + std::to_string(20 + k)});
    confirmation.maskLine = "Subnet Mask: 255.255.255.0";
    confirmation.gatewayLine = "Default Gateway: 192.168.0.1";
    confirmation.ok = "OK";
    confirmation.cancel = "Cancel";
    return confirmation;
}

// The confirmation's window over `owner`, once it is up.
HWND WaitForConfirmation(HWND owner) {
    // At most 500 tries with 10 ms between them, about five seconds, so that a confirmation that
    // never comes up cannot hold the caller forever.
    for (int tries = 0; tries < 500; ++tries) {
        HWND found = nullptr;
        EnumThreadWindows(
            GetWindowThreadProcessId(owner, nullptr),
            [](HWND window, LPARAM into) {
                // Known by its plan list's id, and taken only once visible, so the thread's other
                // windows are passed over. FALSE ends the enumeration at the first match.
                if (GetDlgItem(window, kBatchListId) != nullptr && IsWindowVisible(window)) {
                    *reinterpret_cast<HWND*>(into) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found != nullptr) return found;
        Sleep(10);
    }
    return nullptr;
}

class WindowSelection : public ::testing::Test {
  protected:
    void SetUp() override {
        InitWindowClasses();
        DialogServices services;
        services.shell = &shell;
        dialog = std::make_unique<CTr_g2_ip_searchDlg>(services);
        ASSERT_NE(dialog->Create(), nullptr);
        window = dialog->Window();
        list = dialog->Control(IDC_LIST);
        Pump(*dialog, 50);
        std::vector<RowFields> rows;
        for (int k = 0; k < 5; ++k)
            rows.push_back({.model = "TR-S54",
                            .ip = "10.77.0." + std::to_string(101 + k),
                            .mac = "02-11-22-aa-bb-0" + std::to_string(k)});
        FillTable(dialog->m_cameraTable, rows);
        for (int k = 0; k < 5; ++k)
            dialog->Sink()->RowChanged(k, dialog->m_cameraTable.m_cameraTable[k]);
        Pump(*dialog, 20);
        SetFocus(list);
        // A click, since it also sets the item that a later Shift+key or Shift+click extends the
        // selection from.
        ClickItem(list, 1);
        Pump(*dialog, 10);
    }
    void TearDown() override { dialog.reset(); }

    FakeShell shell;
    std::unique_ptr<CTr_g2_ip_searchDlg> dialog;
    HWND window = nullptr;
    HWND list = nullptr;
};

// One case: the key or click is repeated `times` times, and `selected` is what must be selected
// afterwards, in ascending order as Selected() gives it. `item` counts only for clicks.
struct Selecting {
    const char* name;
    int key;       // 0: a click on item `item` instead
    int modifier;  // VK_SHIFT, VK_CONTROL or 0
    int times;
    int item;
    std::vector<int> selected;
};

class WindowSelects : public WindowSelection, public ::testing::WithParamInterface<Selecting> {};

// From camera 2 (item 1) alone.
TEST_P(WindowSelects, SeveralCameras) {
    // The expected selections all start from item 1; from any other start they would mean nothing,
    // so the case stops here.
    ASSERT_EQ(Selected(list), std::vector<int>{1});
    const Selecting& param = GetParam();
    for (int k = 0; k < param.times; ++k) {
        if (param.key != 0) {
            PressKey(list, param.key, param.modifier);
        } else {
            ClickItem(list, param.item, param.modifier);
        }
        Pump(*dialog, 10);
    }
    EXPECT_EQ(Selected(list), param.selected);
    // The program's own reading of the selection must agree with what the list control answers.
    EXPECT_EQ(dialog->Ui().ListSelectedItems(), param.selected);
}

// Shift extends from item 1: two steps down reach item 3 and give {1, 2, 3}, Home reaches item 0
// and gives {0, 1}. Ctrl+click adds its item alone, {1, 3}, and without a modifier the old
// selection is dropped. The names become part of the tests' names, so they must be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowSelects,
    ::testing::Values(Selecting{"ShiftDownTwice", VK_DOWN, VK_SHIFT, 2, 0, {1, 2, 3}},
                      Selecting{"ShiftUp", VK_UP, VK_SHIFT, 1, 0, {0, 1}},
                      Selecting{"ShiftEnd", VK_END, VK_SHIFT, 1, 0, {1, 2, 3, 4}},
                      Selecting{"ShiftHome", VK_HOME, VK_SHIFT, 1, 0, {0, 1}},
                      Selecting{"CtrlA", 'A', VK_CONTROL, 1, 0, {0, 1, 2, 3, 4}},
                      Selecting{"CtrlClick", 0, VK_CONTROL, 1, 3, {1, 3}},
                      Selecting{"ShiftClick", 0, VK_SHIFT, 1, 3, {1, 2, 3}},
                      Selecting{"DownAlone", VK_DOWN, 0, 1, 0, {2}},
                      Selecting{"ClickAlone", 0, 0, 1, 3, {3}}),
    [](const ::testing::TestParamInfo<Selecting>& info) { return info.param.name; });

// Items 1 and 3 are selected, and the row looked for at the end is the fifth camera, item 4: it
// can be in the text only if unselected rows are copied too.
TEST_F(WindowSelection, ControlCCopiesTheWholeListWhateverIsSelected) {
    ClickItem(list, 3, VK_CONTROL);
    Pump(*dialog, 10);
    ASSERT_EQ(Selected(list), (std::vector<int>{1, 3}));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptied first, so that text left from an earlier copy cannot pass for this one.
    EmptyClipboard();
    CloseClipboard();
    PressControlC(list);
    Pump(*dialog, 20);
    EXPECT_EQ(ClipboardText(), BuildCsv(dialog->m_cameraTable, dialog->m_nLang));
    EXPECT_NE(ClipboardText().find("\"005\",\"TR-S54\",\"10.77.0.105\""), std::string::npos);
}

// The whole plan in a list that scrolls, named by its label; the mask and the gateway; the focus
// on the plan, Tab to OK, then Cancel; Enter answers OK, Escape Cancel, and closing the window
// ends it as Cancel.
struct Answer {
    const char* name;
    int key;  // 0: the window closes its boxes instead
    int result;
};

class WindowConfirmation : public WindowSelection, public ::testing::WithParamInterface<Answer> {};

// ShowBatchConfirmation holds this thread until it is answered, so the reading and the keys come
// from a second thread started before it. That thread alone writes `seen`, and the checks read it
// only after the join, so it needs no lock.
TEST_P(WindowConfirmation, ShowsTheWholePlanAndIsAnsweredByKeyboard) {
    struct Seen {
        int items = 0;
        std::string lastNew;
        std::string label;
        std::string mask;
        std::string gateway;
        bool listFocused = false;
        bool okAfterTab = false;
        bool cancelAfterTab = false;
        bool scrolls = false;
        bool windowEnabled = false;
    } seen;
    const int key = GetParam().key;
    // The person in front of it, from another thread while the window's thread runs it.
    std::thread user([&] {
        const HWND confirm = WaitForConfirmation(window);
        if (confirm == nullptr) return;
        const HWND plan = GetDlgItem(confirm, kBatchListId);
        seen.items = static_cast<int>(SendMessageW(plan, LVM_GETITEMCOUNT, 0, 0));
        seen.lastNew = CellText(plan, 29, 3);
        seen.label = WindowText(GetDlgItem(confirm, kBatchListLabelId));
        seen.mask = WindowText(GetDlgItem(confirm, kBatchMaskId));
        seen.gateway = WindowText(GetDlgItem(confirm, kBatchGatewayId));
        const int perPage = static_cast<int>(SendMessageW(plan, LVM_GETCOUNTPERPAGE, 0, 0));
        // Fewer rows fit on a page than the plan has, so the list must scroll to show the last.
        seen.scrolls = perPage > 0 && perPage < seen.items;
        seen.windowEnabled = IsWindowEnabled(window) != FALSE;
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        // GetFocus would answer for the calling thread only; the focus of the window's thread has
        // to be asked for this way.
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
        seen.listFocused = info.hwndFocus == plan;
        // Tab, as the keyboard gives it, through the dialog's own navigation.
        PostMessageW(plan, WM_KEYDOWN, VK_TAB, 1);
        PostMessageW(plan, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
        // Posted keys return at once; the pause gives the window's thread time to move the focus
        // before it is read.
        Sleep(200);
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
        seen.okAfterTab = info.hwndFocus == GetDlgItem(confirm, IDOK);
        PostMessageW(info.hwndFocus, WM_KEYDOWN, VK_TAB, 1);
        PostMessageW(info.hwndFocus, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
        Sleep(200);
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
        seen.cancelAfterTab = info.hwndFocus == GetDlgItem(confirm, IDCANCEL);
        // The Tab stops go round from Cancel to the plan, so the answer's key is pressed in the
        // list and not on a button. Without a key this thread is done, and the timer below ends
        // the confirmation.
        if (key != 0) {
            // Back to the plan, then the answer's key there.
            PostMessageW(info.hwndFocus, WM_KEYDOWN, VK_TAB, 1);
            Sleep(200);
            PostMessageW(plan, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
            PostMessageW(plan, WM_KEYUP, static_cast<WPARAM>(key),
                         static_cast<LPARAM>(0xC0000001u));
        }
    });
    int answer = -1;
    // The timer fires on the window's thread while the confirmation runs its messages. Its 1500 ms
    // leave room for the two pauses of 200 ms and the checks around them; a shorter time could
    // close the confirmation before it has been read.
    if (key == 0) {
        // The window closes meanwhile: the confirmation goes as Cancel.
        SetTimer(window, 77, 1500, [](HWND owner, UINT, UINT_PTR id, DWORD) {
            // A window timer repeats until it is killed, so this one ends itself at its first
            // call.
            KillTimer(owner, id);
            MessageBoxes::CloseAll();
        });
    }
    answer = dialog->Ui().ShowBatchConfirmation(Confirmation(30));
    KillTimer(window, 77);
    user.join();
    EXPECT_EQ(answer, GetParam().result);
    EXPECT_EQ(seen.items, 30);
    EXPECT_EQ(seen.lastNew, "192.168.0.49");
    EXPECT_EQ(seen.label, "The new addresses:");
    EXPECT_EQ(seen.mask, "Subnet Mask: 255.255.255.0");
    EXPECT_EQ(seen.gateway, "Default Gateway: 192.168.0.1");
    EXPECT_TRUE(seen.scrolls);
    EXPECT_TRUE(seen.windowEnabled);
    EXPECT_TRUE(seen.listFocused);
    EXPECT_TRUE(seen.okAfterTab);
    EXPECT_TRUE(seen.cancelAfterTab);
    // The window's controls are its own again.
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(IDC_SEARCH)));
}

// Enter goes to the plan list and must still answer IDOK; Escape and closing must both come back
// as IDCANCEL.
INSTANTIATE_TEST_SUITE_P(Answers, WindowConfirmation,
                         ::testing::Values(Answer{"Enter", VK_RETURN, IDOK},
                                           Answer{"Escape", VK_ESCAPE, IDCANCEL},
                                           Answer{"ClosingTheWindow", 0, IDCANCEL}),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                             return info.param.name;
                         });

}  // namespace
