#include "discovery/Capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "res/Texts.h"
#include "support/FakeUi.h"
#include "support/Fakes.h"
#include "support/Frames.h"

namespace {

struct BoxCase {
    const char* name;
    int enumError;  // 0: enumeration works
    int openSlot;   // slot whose open fails, -1 none
    int openError;
    int lang;
    const char* text;
};

class CaptureFailures : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CaptureFailures, ShowOneBoxAndStartNoThread) {
    const BoxCase& c = GetParam();
    CameraTable table;
    FakeUi ui;
    FakeCaptureDriver driver;
    driver.adapters = {{"eth0", 1}, {"eth1", 2}};
    driver.failEnumWith = c.enumError;
    driver.failOpenAtSlot = c.openSlot;
    driver.failOpenWith = c.openError;
    FrameCapture capture(table, ui, driver, c.lang);
    capture.StartCapture();
    EXPECT_FALSE(capture.m_bCapturing.load());
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Nalder Tarvex");
    EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
    // Nothing stays open after a failed start, so the next search can open slot 0 again.
    EXPECT_FALSE(driver.IsOpen(0));
    EXPECT_FALSE(driver.IsOpen(1));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CaptureFailures,
    ::testing::Values(
        BoxCase{"FindAllDevs", ERR_FINDALLDEVS, -1, 0, LANG_ENGLISH, "pcap_findalldevs() Error"},
        BoxCase{"FindAllDevsJapanese", ERR_FINDALLDEVS, -1, 0, LANG_JAPANESE,
                "pcap_findalldevs()でエラーが発生しました。"},
        BoxCase{"OtherEnumError", ERR_RECEIVE, -1, 0, LANG_ENGLISH, "WinPcap Error"},
        BoxCase{"OpenLiveSecondSlot", 0, 1, ERR_OPEN_LIVE, LANG_ENGLISH, "pcap_open_live() Error"},
        BoxCase{"SlotInUse", 0, 0, ERR_SLOT_IN_USE, LANG_JAPANESE,
                "WinPcapオブジェクトを使用中です。"},
        BoxCase{"OtherOpenError", 0, 0, ERR_SLOT_CLOSED, LANG_ENGLISH, "WinPcap Error"}),
    [](const auto& info) { return std::string(info.param.name); });

void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(FrameCapture, ReadsTwoAdaptersIntoOneTableAndClosesThemOnStop) {
    CameraTable table;
    FakeUi ui;
    FakeCaptureDriver driver;
    driver.adapters = {{"eth0", 1}, {"eth1", 2}, {"eth2", 3}};
    const auto reply = UdpFrame({2, 0, 0, 0, 0, 1}, {10, 77, 0, 11}, Reply("TR-Y81", "24"));
    const auto other = UdpFrame({2, 0, 0, 0, 0, 2}, {10, 77, 0, 12}, Reply("TR-S94", "16"));
    driver.Push(0, reply);
    driver.Push(1, reply);  // the same camera seen through the second adapter
    driver.Push(1, other);
    FrameCapture capture(table, ui, driver, LANG_ENGLISH);
    capture.StartCapture();
    EXPECT_EQ(capture.m_nAdapterCount, 2);
    EXPECT_EQ(driver.opened, (std::vector<std::string>{"eth0", "eth1"}));  // never a third
    WaitUntil([&] { return driver.Drained(); });
    capture.StopCapture();
    EXPECT_FALSE(driver.IsOpen(0));
    EXPECT_FALSE(driver.IsOpen(1));
    EXPECT_EQ(driver.closes, 2);
    EXPECT_STREQ(table.m_cameraTable[0].szModel, "TR-Y81");
    EXPECT_STREQ(table.m_cameraTable[1].szModel, "TR-S94");
    EXPECT_EQ(table.m_cameraTable[1].nPrefixLen, 16);
    EXPECT_FALSE(table.m_cameraTable[2].IsValid());
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST(FrameCapture, AQuietSecondAdapterDoesNotStarveTheBusyOne) {
    CameraTable table;
    FakeUi ui;
    FakeCaptureDriver driver;
    driver.adapters = {{"eth0", 1}, {"lo", 2}};
    driver.readTimeoutMs = 20;
    for (int i = 0; i < kCameraRows; ++i)
        driver.Push(0, UdpFrame({2, 0, 0, 0, 0, std::uint8_t(i)},
                                {10, 77, std::uint8_t(1 + i / 250), std::uint8_t(i % 250 + 1)},
                                Reply("TR-Y81", "24")));
    FrameCapture capture(table, ui, driver, LANG_ENGLISH);
    capture.StartCapture();
    WaitUntil([&] { return driver.Drained(); });
    const int quietWaits = driver.emptyReads[1].load();
    capture.StopCapture();
    // Every waiting frame is taken within one pass, not one frame per wait on the quiet one.
    EXPECT_LE(quietWaits, 2);
    for (const auto& row : table.m_cameraTable) EXPECT_TRUE(row.IsValid());
}

TEST(FrameCapture, WithoutAdaptersTheThreadStillStartsAndStops) {
    CameraTable table;
    FakeUi ui;
    FakeCaptureDriver driver;
    FrameCapture capture(table, ui, driver, LANG_ENGLISH);
    capture.StartCapture();
    EXPECT_TRUE(capture.m_bCapturing.load());
    EXPECT_EQ(capture.m_nAdapterCount, 0);
    capture.StopCapture();
    EXPECT_FALSE(capture.m_bCapturing.load());
    // A second search after the stop opens nothing twice and reports nothing.
    capture.StartCapture();
    capture.StopCapture();
    EXPECT_TRUE(ui.Boxes().empty());
}

}  // namespace
