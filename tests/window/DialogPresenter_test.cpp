// The dialog's logic that both windows share, on a fake window: the services' defaults, the
// socket library's start-up, the help file, the page of the selected camera, the copy, the
// sort, the setting's refusal and the closing paths, also with a worker waiting for the window.
#include "window/DialogPresenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/System.h"
#include "res/Texts.h"
#include "support/DialogFakes.h"
#include "support/FakeDialog.h"
#include "support/FakeUi.h"
#include "support/Fakes.h"
#include "support/TestRows.h"
#include "window/PostedCalls.h"

namespace {

class DialogPresenterTest : public testing::Test, protected DialogFakes {
  protected:
    void SetUp() override { dialog = std::make_unique<FakeDialog>(Services(), net); }
    void TearDown() override { dialog.reset(); }

    // Rows as a search leaves them, on the list as the search shows them.
    void ShowRows(const std::vector<RowFields>& rows) {
        FillTable(dialog->m_cameraTable, rows);
        for (int k = 0; k < dialog->m_cameraTable.m_nCameraCount; ++k) {
            dialog->m_cameraTable.m_cameraTable[k].dwIfIndex = 4;
            dialog->Sink()->RowChanged(k, dialog->m_cameraTable.m_cameraTable[k]);
        }
        dialog->ui.RunHandedOver();
    }

    std::unique_ptr<FakeDialog> dialog;
};

const std::vector<RowFields> kTwoCameras = {
    {.model = "TR-S54", .ip = "192.168.0.30", .mac = "02-11-22-aa-bb-01"},
    {.model = "TR-S54", .ip = "192.168.0.4", .mac = "02-11-22-aa-bb-02"},
};

// The launcher and the clipboard of the toolkit are made only where the services name none.
TEST(DialogPresenterServices, TheToolkitsLauncherAndClipboardOnlyWhereNoneIsGiven) {
    FakeShell shell;
    FakeClipboard clipboard;
    int shellsMade = 0;
    int clipboardsMade = 0;
    const ToolkitServices toolkit{[&] {
                                      ++shellsMade;
                                      return std::make_unique<FakeShell>();
                                  },
                                  [&] {
                                      ++clipboardsMade;
                                      return std::make_unique<FakeClipboard>();
                                  }};
    DialogServices given;
    given.shell = &shell;
    given.clipboard = &clipboard;
    { FakeDialog both(given, toolkit); }
    EXPECT_EQ(shellsMade, 0);
    EXPECT_EQ(clipboardsMade, 0);
    { FakeDialog none(DialogServices{}, toolkit); }
    EXPECT_EQ(shellsMade, 1);
    EXPECT_EQ(clipboardsMade, 1);
}

TEST_F(DialogPresenterTest, InitialisationLeavesTheTableUnsortedAndTheCoreMade) {
    dialog->m_cameraTable.m_nSortIp = 1;
    dialog->m_strPassword = "admin";
    ASSERT_TRUE(dialog->Initialise());
    EXPECT_EQ(dialog->m_nLang, LANG_ENGLISH);
    ASSERT_NE(dialog->Core(), nullptr);
    ASSERT_NE(dialog->Sink(), nullptr);
    const CameraTable& table = dialog->m_cameraTable;
    EXPECT_EQ((std::vector<int>{table.m_nSortModel, table.m_nSortIp, table.m_nSortMask,
                                table.m_nSortVersion, table.m_nSortMac, table.m_nSortGateway,
                                table.m_nSortDhcp}),
              (std::vector<int>{-1, -1, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(dialog->ui.Boxes().empty());
}

struct StartupFailure {
    const char* name;
    FakeSocketLibrary::Behaviour behaviour;
    const char* text;
    int cleanups;  // a library started at another version is cleaned up again
};

class DialogPresenterStartup : public DialogPresenterTest,
                               public testing::WithParamInterface<StartupFailure> {};

TEST_P(DialogPresenterStartup, SaysWhyTheSocketLibraryDidNotStart) {
    FakeSocketLibrary library(GetParam().behaviour);
    DialogServices services = Services();
    services.socketLibrary = &library;
    dialog = std::make_unique<FakeDialog>(services, net);
    dialog->m_cameraTable.m_nSortIp = 1;
    EXPECT_FALSE(dialog->Initialise());
    EXPECT_EQ(library.startups, 1);
    EXPECT_EQ(library.cleanups, GetParam().cleanups);
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, GetParam().text);
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_EQ(boxes[0].flags, 0x30u);  // OK alone, with the exclamation mark
    // The initialisation stopped there: the sort states are as they were.
    EXPECT_EQ(dialog->m_cameraTable.m_nSortIp, 1);
    dialog.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DialogPresenterStartup,
    testing::Values(StartupFailure{"StartUpFails", FakeSocketLibrary::Behaviour::Fail,
                                   "Can not Initialized WinSock.", 0},
                    StartupFailure{"OtherVersion", FakeSocketLibrary::Behaviour::WrongVersion,
                                   "Can not allowed WinSock Version.", 1}),
    [](const testing::TestParamInfo<StartupFailure>& info) {
        return std::string(info.param.name);
    });

TEST_F(DialogPresenterTest, HelpWithoutItsFileNamesThePlaceItLooked) {
    ASSERT_TRUE(dialog->Initialise());
    dialog->ShowHelp();
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& text = boxes[0].text;
    EXPECT_EQ(text.rfind("File not found.\n(", 0), 0u) << text;
    const std::string named = "/window_dialog_presenter_testReadme.txt)";
    ASSERT_GE(text.size(), named.size());
    EXPECT_EQ(text.substr(text.size() - named.size()), named) << text;
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_EQ(boxes[0].flags, 0x30u);
    EXPECT_TRUE(shell.textFiles.empty());
}

TEST_F(DialogPresenterTest, HelpBesideTheProgramIsOpened) {
    ASSERT_TRUE(dialog->Initialise());
    const std::string path = DialogPresenter::HelpFilePath(ProgramFilePath());
    { std::ofstream(path) << "help\n"; }
    dialog->ShowHelp();
    std::remove(path.c_str());
    EXPECT_EQ(shell.textFiles, std::vector<std::string>{path});
    EXPECT_TRUE(dialog->ui.Boxes().empty());
}

struct HelpName {
    const char* name;
    const char* program;
    const char* help;
};

class DialogPresenterHelpName : public testing::TestWithParam<HelpName> {};

TEST_P(DialogPresenterHelpName, IsTheProgramsNameWithReadme) {
    EXPECT_EQ(DialogPresenter::HelpFilePath(GetParam().program), GetParam().help);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DialogPresenterHelpName,
    testing::Values(HelpName{"NoExtension", "/opt/nt/nalder-tarvex",
                             "/opt/nt/nalder-tarvexReadme.txt"},
                    HelpName{"Extension", "/opt/nt/tool.exe", "/opt/nt/toolReadme.txt"},
                    HelpName{"DotsInFolderAndName", "/a.b/c.d.e", "/a.b/c.dReadme.txt"}),
    [](const testing::TestParamInfo<HelpName>& info) { return std::string(info.param.name); });

// The popup's page, Enter and the double click: the selected camera's page, after its neighbour
// entry on the interface it answered on.
TEST_F(DialogPresenterTest, TheSelectedCamerasPageOpensAfterItsNeighbourEntry) {
    ASSERT_TRUE(dialog->Initialise());
    dialog->TakeInterfacesBySearch();
    net.created.clear();
    ShowRows(kTwoCameras);
    dialog->OnOpenWebPage();
    EXPECT_TRUE(shell.webPages.empty());
    EXPECT_TRUE(net.Created().empty());

    dialog->ui.Select(1);
    dialog->OnOpenWebPage();
    EXPECT_EQ(shell.webPages,
              std::vector<std::string>{"192.168.0.4/cgi-bin/s54viewing.cgi?s54monitor.html"});
    ASSERT_EQ(net.Created().size(), 1u);
    EXPECT_EQ(net.Created()[0].dwIndex, 4u);
    EXPECT_EQ(net.Created()[0].dwAddr, FakeNetTables::Address(192, 168, 0, 4));
    EXPECT_EQ(net.Created()[0].bPhysAddr[5], 0x02);

    dialog->OnListDoubleClick();
    EXPECT_EQ(shell.webPages.size(), 2u);
    EXPECT_EQ(dialog->log.size(), 3u);  // the fields were read each time
}

struct CopyKey {
    const char* name;
    int key;
    bool controlDown;
    bool copies;
};

class DialogPresenterCopy : public DialogPresenterTest,
                            public testing::WithParamInterface<CopyKey> {};

TEST_P(DialogPresenterCopy, CopiesTheListOnCtrlCAndSaysSo) {
    ASSERT_TRUE(dialog->Initialise());
    ShowRows(kTwoCameras);
    dialog->ui.SetControlText(kControlStatus, "Detected 2 products.");
    EXPECT_EQ(dialog->OnListKeyDown(GetParam().key, GetParam().controlDown), GetParam().copies);
    if (!GetParam().copies) {
        EXPECT_TRUE(clipboard.texts.empty());
        EXPECT_TRUE(dialog->log.empty());
        return;
    }
    ASSERT_EQ(clipboard.texts.size(), 1u);
    EXPECT_EQ(clipboard.texts[0].rfind("\"No.\",\"Model\",\"IP Address\"", 0), 0u);
    EXPECT_NE(clipboard.texts[0].find("\r\n\"001\",\"TR-S54\",\"192.168.0.30\""),
              std::string::npos);
    EXPECT_EQ(dialog->ui.ControlText(kControlStatus), "The list is copied: 2 cameras.");
    EXPECT_EQ(dialog->log, std::vector<std::string>{"copy notice timer"});
    // Its time up, the line it replaced comes back.
    dialog->OnCopyNoticeEnd();
    EXPECT_EQ(dialog->ui.ControlText(kControlStatus), "Detected 2 products.");
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogPresenterCopy,
                         testing::Values(CopyKey{"CtrlC", 'C', true, true},
                                         CopyKey{"CAlone", 'C', false, false},
                                         CopyKey{"CtrlX", 'X', true, false}),
                         [](const testing::TestParamInfo<CopyKey>& info) {
                             return std::string(info.param.name);
                         });

// A clipboard another program holds: the key is still the copy's, and nothing is said.
TEST_F(DialogPresenterTest, ACopyThatFailsSaysNothing) {
    ASSERT_TRUE(dialog->Initialise());
    ShowRows(kTwoCameras);
    dialog->ui.SetControlText(kControlStatus, "Detected 2 products.");
    clipboard.available = false;
    EXPECT_TRUE(dialog->OnListKeyDown('C', true));
    EXPECT_EQ(dialog->ui.ControlText(kControlStatus), "Detected 2 products.");
    EXPECT_TRUE(dialog->log.empty());
}

TEST_F(DialogPresenterTest, AColumnClickSortsTheTableAndRewritesTheList) {
    ASSERT_TRUE(dialog->Initialise());
    ShowRows(kTwoCameras);
    dialog->OnColumnClick(2);
    EXPECT_EQ(dialog->m_cameraTable.m_nSortIp, 1);
    EXPECT_EQ(dialog->ui.ListCellText(0, 2), "192.168.0.4");
    EXPECT_EQ(dialog->ui.ListCellText(1, 2), "192.168.0.30");
    EXPECT_EQ(dialog->ui.ListCellText(0, 0), "001");
}

// The popup's sort entries sort as the header clicks do, in both windows; ids outside the
// columns do nothing.
TEST_F(DialogPresenterTest, APopupSortEntrySortsAsItsColumnsHeaderClickDoes) {
    ASSERT_TRUE(dialog->Initialise());
    ShowRows(kTwoCameras);
    dialog->OnListPopupCommand(32800 + 2);
    EXPECT_EQ(dialog->m_cameraTable.m_nSortIp, 1);
    EXPECT_EQ(dialog->ui.ListCellText(0, 2), "192.168.0.4");
    EXPECT_EQ(dialog->ui.ListCellText(1, 2), "192.168.0.30");
    dialog->OnListPopupCommand(32800 + 2);
    EXPECT_EQ(dialog->ui.ListCellText(0, 2), "192.168.0.30");
    for (const int outside : {32800, 32800 + 8, 32771}) dialog->OnListPopupCommand(outside);
    EXPECT_EQ(dialog->ui.ListCellText(0, 2), "192.168.0.30");
    EXPECT_TRUE(shell.webPages.empty());
}

TEST_F(DialogPresenterTest, CancelOnlySetsTheFlagAndThePasswordFollowsTheEdit) {
    ASSERT_TRUE(dialog->Initialise());
    dialog->OnCancelSearch();
    EXPECT_TRUE(dialog->Core()->SearchCancelled());
    EXPECT_FALSE(dialog->Core()->IsSearching());
    EXPECT_EQ(net.addressReads, 0);
    dialog->PasswordChanged("pa$s 9");
    EXPECT_EQ(dialog->m_strPassword, "pa$s 9");
}

// Setting reads the address fields first; with no camera selected it says so and writes nothing.
TEST_F(DialogPresenterTest, SettingReadsTheFieldsAndWantsACamera) {
    ASSERT_TRUE(dialog->Initialise());
    dialog->fieldAddress = 0xC0A80014;
    dialog->fieldMask = 0xFFFFFF00;
    dialog->fieldGateway = 0xC0A80001;
    dialog->OnSetting();
    EXPECT_EQ(dialog->m_dwIpAddress, 0xC0A80014u);
    EXPECT_EQ(dialog->m_dwSubnetMask, 0xFFFFFF00u);
    EXPECT_EQ(dialog->m_dwGateway, 0xC0A80001u);
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please choose camera.");
    EXPECT_FALSE(dialog->Core()->IsSettingRunning());
    EXPECT_TRUE(net.Created().empty());
}

// Every way of closing runs the closing path once: the boxes go, the port closes, the core lets
// the PC's tables be as they were, then the fields are read and the window ends.
class DialogPresenterClosing : public DialogPresenterTest,
                               public testing::WithParamInterface<bool> {};

TEST_P(DialogPresenterClosing, RunsOnce) {
    ASSERT_TRUE(dialog->Initialise());
    dialog->fieldAddress = 0xC0A80014;
    const auto close = [&] { GetParam() ? dialog->OnCancel() : dialog->OnOK(); };
    close();
    EXPECT_EQ(dialog->log, (std::vector<std::string>{"boxes closed", "port closing",
                                                     "fields, flushes 2", "ended"}));
    EXPECT_EQ(net.flushes, (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(net.addressReads, 1);
    EXPECT_EQ(dialog->m_dwIpAddress, 0xC0A80014u);
    // A second attempt finds the window closed already.
    dialog->OnOK();
    dialog->OnCancel();
    EXPECT_EQ(dialog->log.size(), 4u);
    EXPECT_EQ(net.flushes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Paths, DialogPresenterClosing, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnCancel" : "OnOK");
                         });

// Closing lets go of a worker that waits for the window, without running its work.
TEST_F(DialogPresenterTest, ClosingReleasesAWorkerWaitingForTheWindow) {
    ASSERT_TRUE(dialog->Initialise());
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        dialog->ui.RunOnWindow([&] { ran = true; });
        returned = true;
    });
    // The window thread runs nothing meanwhile: the worker waits until the window closes.
    while (dialog->ui.PendingCallCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(returned);
    dialog->OnOK();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
    dialog->ui.RunHandedOver();
    EXPECT_FALSE(ran);
    EXPECT_EQ(dialog->log.back(), "ended");
}

}  // namespace
