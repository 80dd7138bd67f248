// Setting several selected cameras at once, on the fake window over the core: the addresses are
// chosen upward from the typed one on the core's worker while the window goes on, the whole plan
// is confirmed once, a plan that cannot go names its camera and writes nothing, the batch's
// progress and its one end box, and Cancel and Close while the addresses are checked, while the
// confirmation is open and while the batch runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "res/Texts.h"
#include "support/DialogFakes.h"
#include "support/FakeArp.h"
#include "support/FakeClock.h"
#include "support/FakeDialog.h"
#include "support/FakeTemporaryAddresses.h"
#include "support/FakeUi.h"
#include "support/TestRows.h"
#include "window/ControlIds.h"
#include "window/DialogPresenter.h"

namespace {

constexpr std::uint32_t kAddress20 = 0x0A020014;  // 10.2.0.20
constexpr std::uint32_t kMask24 = 0xFFFFFF00;
constexpr std::uint32_t kGateway1 = 0x0A020001;  // 10.2.0.1

class DialogPresenterBatch : public testing::Test, protected DialogFakes {
  protected:
    void SetUp() override {
        DialogServices services = Services();
        services.clock = &clock;
        services.arpNetwork = &arp;
        services.temporaryAddresses = &addresses;
        dialog = std::make_unique<FakeDialog>(services, net);
        ASSERT_TRUE(dialog->Initialise());
        dialog->TakeInterfacesBySearch();
        dialog->PasswordChanged("admin");
        dialog->fieldAddress = kAddress20;
        dialog->fieldMask = kMask24;
        dialog->fieldGateway = kGateway1;
        dialog->ui.SetControlText(kControlStatus, "Detected 12 products.");
    }
    void TearDown() override { dialog.reset(); }

    // `count` cameras on interface 4, 10.2.0.101 upward, as a search leaves them; the models
    // given replace the first ones.
    void ShowCameras(int count, const std::vector<std::string>& models = {}) {
        std::vector<RowFields> rows;
        for (int k = 0; k < count; ++k) {
            char mac[32];
            std::snprintf(mac, sizeof mac, "02-11-22-aa-bb-%02x", k + 1);
            const std::string model = k < static_cast<int>(models.size()) ? models[k] : "TR-S54";
            rows.push_back({.model = model,
                            .ip = "10.2.0." + std::to_string(101 + k),
                            .mac = mac,
                            .gateway = "10.2.0.1",
                            .dhcp = "DHCP Enable"});
        }
        FillTable(dialog->m_cameraTable, rows);
        for (int k = 0; k < dialog->m_cameraTable.m_nCameraCount; ++k) {
            dialog->m_cameraTable.m_cameraTable[k].dwIfIndex = 4;
            dialog->Sink()->RowChanged(k, dialog->m_cameraTable.m_cameraTable[k]);
        }
        dialog->ui.RunHandedOver();
    }

    // The window thread's loop until `done` holds (the core's workers hand their calls over);
    // nothing more is run once it holds.
    template <class Done>
    bool RunWindowUntil(Done done) {
        for (int round = 0; round < 10000; ++round) {
            if (done()) return true;
            dialog->ui.RunHandedOver();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The batch's worker waits for the window to take its start; the window runs nothing
    // meanwhile, so no camera has begun.
    bool WaitForTheBatchsStart() {
        for (int round = 0; round < 10000; ++round) {
            if (dialog->ui.PendingCallCount() > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    bool StatusWasShown(const std::string& text) {
        for (const auto& [id, shown] : dialog->ui.TextWrites())
            if (id == kControlStatus && shown == text) return true;
        return false;
    }

    FakeClock clock;
    FakeArpNetwork arp{clock};
    FakeTemporaryAddresses addresses;
    std::unique_ptr<FakeDialog> dialog;
};

// The typed address goes to the first selected camera in list order, the next ones upward;
// mask and gateway once; Cancel at the confirmation writes nothing.
TEST_F(DialogPresenterBatch, SeveralSelectedAreCheckedOnTheWorkerAndConfirmedOnceAsAWhole) {
    ShowCameras(4);
    dialog->ui.SelectItems({3, 0, 2});
    dialog->ui.AnswerNextBox(IDCANCEL);
    dialog->OnSetting();
    // The checks run on the core's worker: the window says so and takes no other run.
    EXPECT_EQ(dialog->ui.ControlText(kControlStatus), "Checking the addresses of 3 cameras ...");
    EXPECT_FALSE(dialog->ui.IsEnabled(kControlSetting));
    EXPECT_FALSE(dialog->ui.IsEnabled(kControlSearch));
    EXPECT_FALSE(dialog->ui.IsEnabled(kControlList));
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Confirmations().empty(); }));

    const std::vector<BatchConfirmation> confirmations = dialog->ui.Confirmations();
    ASSERT_EQ(confirmations.size(), 1u);
    const BatchConfirmation& plan = confirmations[0];
    EXPECT_EQ(plan.caption, "Nalder Tarvex");
    EXPECT_EQ(plan.heading, "Setup of the 3 selected cameras is changed (DHCP Disable).");
    EXPECT_EQ(plan.listName, "The new addresses");
    EXPECT_EQ(plan.headers, (std::array<std::string, 4>{"Model", "MAC Address",
                                                        "Present IP Address", "New IP Address"}));
    using Line = std::array<std::string, 4>;
    EXPECT_EQ(plan.lines,
              (std::vector<Line>{{"TR-S54", "02-11-22-aa-bb-01", "10.2.0.101", "10.2.0.20"},
                                 {"TR-S54", "02-11-22-aa-bb-03", "10.2.0.103", "10.2.0.21"},
                                 {"TR-S54", "02-11-22-aa-bb-04", "10.2.0.104", "10.2.0.22"}}));
    EXPECT_EQ(plan.maskLine, "Subnet Mask: 255.255.255.0");
    EXPECT_EQ(plan.gatewayLine, "Default Gateway: 10.2.0.1");
    EXPECT_EQ(plan.ok, "OK");
    EXPECT_EQ(plan.cancel, "Cancel");

    // Cancelled: the window is as before and nothing ran.
    EXPECT_EQ(dialog->ui.ControlText(kControlStatus), "Detected 12 products.");
    EXPECT_TRUE(dialog->ui.IsEnabled(kControlSetting));
    EXPECT_TRUE(dialog->ui.IsEnabled(kControlSearch));
    EXPECT_TRUE(dialog->ui.IsEnabled(kControlList));
    EXPECT_FALSE(dialog->Core()->IsBatchRunning());
    EXPECT_TRUE(dialog->ui.Boxes().empty());
    EXPECT_FALSE(StatusWasShown("Setting the cameras: 0 of 3 done ..."));
    EXPECT_EQ(dialog->ui.ListCellText(0, 2), "10.2.0.101");
}

// The range skips what is taken: the PC's own address and one a device answers the probe for.
TEST_F(DialogPresenterBatch, TheRangeSkipsThePcsAddressAndOneADeviceHolds) {
    ShowCameras(3);
    arp.Hold(0x0A020007, {0x02, 0x50, 0x43, 0x00, 0x00, 0x09});  // 10.2.0.7
    dialog->fieldAddress = 0x0A020004;                           // 10.2.0.4; the PC has .5
    dialog->ui.SelectItems({0, 1, 2});
    dialog->ui.AnswerNextBox(IDCANCEL);
    dialog->OnSetting();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Confirmations().empty(); }));
    const std::vector<BatchConfirmation> confirmations = dialog->ui.Confirmations();
    std::vector<std::string> addresses;
    for (const auto& line : confirmations[0].lines) addresses.push_back(line[3]);
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.2.0.4", "10.2.0.6", "10.2.0.8"}));
    EXPECT_TRUE(dialog->ui.Boxes().empty());
}

// A range that runs past the subnet is refused before anything is written, naming the camera
// that found no address.
TEST_F(DialogPresenterBatch, ARangePastTheSubnetIsRefused) {
    ShowCameras(3);
    dialog->fieldAddress = 0x0A0200FD;  // 10.2.0.253: .253, .254, then only the broadcast
    dialog->ui.SelectItems({0, 1, 2});
    dialog->OnSetting();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Boxes().empty(); }));
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Nothing was written: these cameras cannot be set so.\n"
              "No. 003  TR-S54  10.2.0.103  No free address is left for it in the subnet.");
    EXPECT_TRUE(dialog->ui.Confirmations().empty());
    EXPECT_TRUE(net.Created().empty());
}

// One camera selected takes the one-camera path: no plan, no batch confirmation.
TEST_F(DialogPresenterBatch, OneSelectedIsTheOneCameraSetting) {
    ShowCameras(2);
    dialog->ui.SelectItems({1});
    dialog->ui.AnswerNextBox(IDCANCEL);
    dialog->OnSetting();
    EXPECT_TRUE(dialog->ui.Confirmations().empty());
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Setup of the selected camera is changed.", 0), 0u)
        << boxes[0].text;
}

// A camera of the selection that cannot be set refuses the whole plan before anything is
// written, with a box that names it and why.
TEST_F(DialogPresenterBatch, APlanThatCannotGoNamesTheCameraAndWritesNothing) {
    ShowCameras(3, {"TR-S54", "TR-S94"});
    dialog->ui.SelectItems({0, 1, 2});
    dialog->OnSetting();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Boxes().empty(); }));
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Nothing was written: these cameras cannot be set so.\n"
              "No. 002  TR-S94  10.2.0.102  The tool does not support the setting of this "
              "product.");
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_EQ(boxes[0].flags, 0x30u);
    EXPECT_TRUE(dialog->ui.Confirmations().empty());
    EXPECT_EQ(dialog->ui.ControlText(kControlStatus), "Detected 12 products.");
    EXPECT_TRUE(dialog->ui.IsEnabled(kControlSetting));
    EXPECT_TRUE(net.Created().empty());
}

TEST_F(DialogPresenterBatch, WithoutAPasswordNothingIsChecked) {
    ShowCameras(2);
    dialog->PasswordChanged("");
    dialog->ui.SelectItems({0, 1});
    dialog->OnSetting();
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please input admin password.");
    EXPECT_EQ(dialog->ui.ControlText(kControlStatus), "Detected 12 products.");
    EXPECT_TRUE(arp.Sent().empty());
    EXPECT_TRUE(dialog->ui.Confirmations().empty());
}

// Ctrl+A selects every camera; Ctrl+C still copies the whole list.
TEST_F(DialogPresenterBatch, CtrlASelectsEveryCamera) {
    ShowCameras(3);
    dialog->ui.Select(1);
    EXPECT_TRUE(dialog->OnListKeyDown('A', true));
    EXPECT_EQ(dialog->ui.ListSelectedItems(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(dialog->OnListKeyDown('A', false));
    EXPECT_TRUE(dialog->OnListKeyDown('C', true));
    ASSERT_EQ(clipboard.texts.size(), 1u);
    EXPECT_NE(clipboard.texts[0].find("\"003\",\"TR-S54\",\"10.2.0.103\""), std::string::npos);
}

// Cancel while the batch runs: no camera starts after it, the one box says so, ten lines and
// then the rest counted; the progress was in the status line and Cancel was there to press.
TEST_F(DialogPresenterBatch, CancelInTheMiddleStartsNoCameraAndTheOneBoxSaysSo) {
    ShowCameras(12);
    dialog->ui.SelectItems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    dialog->OnSetting();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Confirmations().empty(); }));
    ASSERT_EQ(dialog->ui.Confirmations()[0].lines.size(), 12u);
    // The batch's worker now waits for the window to take its start.
    ASSERT_TRUE(WaitForTheBatchsStart());
    EXPECT_TRUE(dialog->Core()->IsBatchRunning());
    dialog->OnCancelSearch();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Boxes().empty(); }));

    EXPECT_TRUE(StatusWasShown("Setting the cameras: 0 of 12 done ..."));
    const std::vector<FakeUi::Box> boxes = dialog->ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    std::string expected = "0 of 12 cameras answer at their new addresses.";
    for (int k = 1; k <= 10; ++k) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "\nNo. %03d  TR-S54  10.2.0.%d  Not started: the setting was stopped first.",
                      k, 100 + k);
        expected += line;
    }
    expected += "\nand 2 more";
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].flags, 0x30u);
    // Nothing was written: the list is as it was, the window is back.
    EXPECT_EQ(dialog->ui.ListCellText(0, 2), "10.2.0.101");
    EXPECT_TRUE(dialog->ui.IsEnabled(kControlSetting));
    EXPECT_TRUE(dialog->ui.IsEnabled(kControlSearch));
    EXPECT_FALSE(dialog->ui.IsEnabled(kControlCancelSearch));
    EXPECT_FALSE(dialog->Core()->IsBatchRunning());
    // The Cancel was the batch's alone: the next search runs, not cancelled from its start.
    dialog->OnSearch();
    EXPECT_TRUE(dialog->Core()->IsSearching());
    EXPECT_FALSE(dialog->Core()->SearchCancelled());
    dialog->OnCancelSearch();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->Core()->IsSearching(); }));
}

// While the batch runs, Cancel is there to stop it.
TEST_F(DialogPresenterBatch, TheCancelButtonIsThereWhileTheBatchRuns) {
    ShowCameras(2);
    dialog->ui.SelectItems({0, 1});
    dialog->OnSetting();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Confirmations().empty(); }));
    ASSERT_TRUE(WaitForTheBatchsStart());
    // Stop first, so that the cameras are not started, then let the window take the start.
    dialog->Core()->Stop();
    dialog->ui.RunHandedOver();
    EXPECT_TRUE(dialog->ui.IsEnabled(kControlCancelSearch));
    EXPECT_FALSE(dialog->ui.IsEnabled(kControlSetting));
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Boxes().empty(); }));
    EXPECT_FALSE(dialog->ui.IsEnabled(kControlCancelSearch));
}

// Close while the batch runs: no box, no camera started after, and the window closes when the
// batch has ended.
TEST_F(DialogPresenterBatch, CloseInTheMiddleClosesWhenTheBatchHasEnded) {
    ShowCameras(3);
    dialog->ui.SelectItems({0, 1, 2});
    dialog->OnSetting();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Confirmations().empty(); }));
    ASSERT_TRUE(WaitForTheBatchsStart());
    dialog->log.clear();
    dialog->OnOK();
    EXPECT_EQ(dialog->log, std::vector<std::string>{"boxes closed"});
    ASSERT_TRUE(RunWindowUntil([&] { return dialog->log.back() == "ended"; }));
    EXPECT_TRUE(dialog->ui.Boxes().empty());
    const BatchReport report = dialog->Core()->LastBatchReport();
    ASSERT_EQ(report.cameras.size(), 3u);
    for (const BatchCameraResult& camera : report.cameras) EXPECT_FALSE(camera.started);
    EXPECT_EQ(dialog->ui.ListCellText(0, 2), "10.2.0.101");
}

// Close while the addresses are checked: nothing is confirmed or written, and the window closes
// when the checks are done.
TEST_F(DialogPresenterBatch, CloseWhileTheAddressesAreCheckedClosesWhenTheyAre) {
    ShowCameras(2);
    dialog->ui.SelectItems({0, 1});
    dialog->OnSetting();
    dialog->log.clear();
    dialog->OnOK();
    EXPECT_EQ(dialog->log, std::vector<std::string>{"boxes closed"});
    ASSERT_TRUE(RunWindowUntil([&] { return dialog->log.back() == "ended"; }));
    EXPECT_TRUE(dialog->ui.Confirmations().empty());
    EXPECT_TRUE(dialog->ui.Boxes().empty());
    EXPECT_FALSE(dialog->Core()->IsBatchRunning());
}

// Close while the confirmation is open: it goes with the window, OK or not, and nothing runs.
TEST_F(DialogPresenterBatch, CloseWhileTheConfirmationIsOpenWritesNothing) {
    ShowCameras(2);
    dialog->ui.SelectItems({0, 1});
    dialog->ui.DuringNextConfirmation([&] { dialog->OnOK(); });
    dialog->OnSetting();
    ASSERT_TRUE(RunWindowUntil([&] { return !dialog->ui.Confirmations().empty(); }));
    EXPECT_EQ(dialog->log.back(), "ended");
    EXPECT_FALSE(dialog->Core()->IsBatchRunning());
    EXPECT_TRUE(dialog->Core()->LastBatchReport().cameras.empty());
    EXPECT_TRUE(dialog->ui.Boxes().empty());
}

}  // namespace
