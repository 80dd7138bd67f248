#include "discovery/Capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugLog.h"
#include "support/Fakes.h"
#include "support/Frames.h"
#include "support/RecordingDebugLog.h"
#include "support/RecordingSink.h"

namespace {

// The interfaces of a search as the interface table hands them over.
std::vector<NIC_INFO> Nics(std::initializer_list<const char*> names) {
    std::vector<NIC_INFO> nics;
    std::uint32_t index = 11;
    for (const char* name : names) {
        nics.push_back(NIC_INFO{index, 0x0A000001u | (index << 8), name});  // 10.0.<index>.1
        ++index;
    }
    return nics;
}

struct BoxCase {
    const char* name;
    int enumError;  // 0: enumeration works
    int openSlot;   // slot whose open fails, -1 none
    int openError;
    FailureCode code;  // what the failure reports; its words are the front-ends'
};

class CaptureFailures : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CaptureFailures, ReportOneFailureAndStartNoThread) {
    const BoxCase& c = GetParam();
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    driver.adapters = {{"eth0", 1}, {"eth1", 2}};
    driver.failEnumWith = c.enumError;
    driver.failOpenAtSlot = c.openSlot;
    driver.failOpenWith = c.openError;
    FrameCapture capture(table, sink, driver);
    EXPECT_FALSE(capture.StartCapture(Nics({"eth0", "eth1"})));
    EXPECT_FALSE(capture.m_bCapturing.load());
    const auto failures = sink.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, c.code);
    EXPECT_EQ(failures[0].row, -1) << "no camera is concerned";
    // Nothing stays open after a failed start, so the next search can open slot 0 again.
    EXPECT_FALSE(driver.IsOpen(0));
    EXPECT_FALSE(driver.IsOpen(1));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, CaptureFailures,
    ::testing::Values(
        BoxCase{"FindAllDevs", ERR_FINDALLDEVS, -1, 0, FailureCode::CaptureListFailed},
        BoxCase{"OtherEnumError", ERR_RECEIVE, -1, 0, FailureCode::CaptureFailed},
        BoxCase{"OpenLiveSecondSlot", 0, 1, ERR_OPEN_LIVE, FailureCode::CaptureOpenFailed},
        BoxCase{"SlotInUse", 0, 0, ERR_SLOT_IN_USE, FailureCode::CaptureInUse},
        BoxCase{"OtherOpenError", 0, 0, ERR_SLOT_CLOSED, FailureCode::CaptureFailed}),
    [](const auto& info) { return std::string(info.param.name); });

void WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(FrameCapture, OpensTheSearchsOwnInterfacesAndRecordsWhereEachAnswerCameIn) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    // The capture library lists adapters in its own order, loopback among them.
    driver.adapters = {{"eth2", 3}, {"lo", 4}, {"eth0", 1}, {"eth1", 2}};
    const auto reply = UdpFrame({2, 0, 0, 0, 0, 1}, {10, 77, 0, 11}, Reply("TR-Y81", "24"));
    const auto other = UdpFrame({2, 0, 0, 0, 0, 2}, {10, 78, 0, 12}, Reply("TR-S94", "16"));
    driver.Push(0, reply);
    driver.Push(2, reply);  // the same camera seen through another interface
    driver.Push(2, other);
    FrameCapture capture(table, sink, driver);
    const auto nics = Nics({"eth0", "wlan0", "eth1"});
    EXPECT_TRUE(capture.StartCapture(nics));
    EXPECT_EQ(capture.m_nAdapterCount, 3);
    EXPECT_EQ(driver.Opened(), (std::vector<std::string>{"eth0", "wlan0", "eth1"}));
    WaitUntil([&] { return driver.Drained(); });
    capture.StopCapture();
    capture.JoinCaptureThread();
    for (int slot = 0; slot < 3; ++slot) EXPECT_FALSE(driver.IsOpen(slot));
    EXPECT_EQ(driver.closes.load(), 3);
    EXPECT_STREQ(table.m_cameraTable[0].szModel, "TR-Y81");
    EXPECT_EQ(table.m_cameraTable[0].dwIfIndex, nics[0].dwIfIndex);
    EXPECT_STREQ(table.m_cameraTable[1].szModel, "TR-S94");
    EXPECT_EQ(table.m_cameraTable[1].nPrefixLen, 16);
    EXPECT_EQ(table.m_cameraTable[1].dwIfIndex, nics[2].dwIfIndex);
    EXPECT_FALSE(table.m_cameraTable[2].IsValid());
    EXPECT_TRUE(sink.Failures().empty());
}

TEST(FrameCapture, EmptySlotsAreNeitherOpenedNorRead) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    NIC_INFO nics[kNicSlots];
    nics[0] = NIC_INFO{5, 0x0A4D0001u, "pc0"};  // 10.77.0.1
    FrameCapture capture(table, sink, driver);
    capture.StartCapture(nics);
    EXPECT_EQ(capture.m_nAdapterCount, 1);
    EXPECT_EQ(driver.Opened(), std::vector<std::string>{"pc0"});
    capture.StopCapture();
    capture.JoinCaptureThread();
    EXPECT_EQ(driver.closes.load(), 1);
}

// Eight quiet interfaces: the thread waits on all of them at once and reads none until one
// holds a frame, so each interface added costs nothing while the link is quiet.
TEST(FrameCapture, OneWaitCoversEveryAdapter) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    FrameCapture capture(table, sink, driver);
    capture.StartCapture(Nics({"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"}));
    WaitUntil([&] { return driver.waits.load() >= 5; });
    for (int slot = 0; slot < kNicSlots; ++slot) EXPECT_EQ(driver.emptyReads[slot].load(), 0);
    driver.Push(7, UdpFrame({2, 0, 0, 0, 0, 7}, {10, 77, 0, 17}, Reply("TR-Y81", "24")));
    WaitUntil([&] { return table.m_cameraTable[0].IsValid(); });
    capture.StopCapture();
    EXPECT_TRUE(table.m_cameraTable[0].IsValid());
    EXPECT_EQ(table.m_cameraTable[0].dwIfIndex, 18u);
}

TEST(FrameCapture, AQuietSecondAdapterDoesNotStarveTheBusyOne) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    for (int i = 0; i < kCameraRows; ++i)
        driver.Push(0, UdpFrame({2, 0, 0, 0, 0, std::uint8_t(i)},
                                {10, 77, std::uint8_t(1 + i / 250), std::uint8_t(i % 250 + 1)},
                                Reply("TR-Y81", "24")));
    FrameCapture capture(table, sink, driver);
    capture.StartCapture(Nics({"eth0", "eth1"}));
    WaitUntil([&] { return driver.Drained(); });
    const int quietReads = driver.emptyReads[1].load();
    capture.StopCapture();
    // Every waiting frame is taken within one pass, not one frame per turn of the quiet one.
    EXPECT_LE(quietReads, 2);
    for (const auto& row : table.m_cameraTable) EXPECT_TRUE(row.IsValid());
}

// An interface taken down or away during a search fails its reads: it is left out from then
// on, and the others go on being read without the thread spinning on the broken one.
TEST(FrameCapture, AnAdapterThatFailsIsLeftOutAndTheOthersGoOn) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    driver.failReadAtSlot = 0;
    FrameCapture capture(table, sink, driver);
    capture.StartCapture(Nics({"gone0", "eth1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    driver.Push(1, UdpFrame({2, 0, 0, 0, 0, 1}, {10, 77, 0, 11}, Reply("TR-Y81", "24")));
    WaitUntil([&] { return table.m_cameraTable[0].IsValid(); });
    const int waits = driver.waits.load();
    capture.StopCapture();
    EXPECT_TRUE(table.m_cameraTable[0].IsValid());
    // A spinning thread would wait thousands of times in 200 ms; one that waits out its
    // 5 ms each time, forty or so.
    EXPECT_LT(waits, 100);
    capture.JoinCaptureThread();
    EXPECT_EQ(driver.closes.load(), 2);
}

// Every adapter of the search failed: the thread waits for the stop without polling the
// adapters again, and ends at once when asked.
TEST(FrameCapture, WithEveryAdapterFailedTheThreadWaitsForTheStop) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    driver.failReadAtSlot = 0;
    FrameCapture capture(table, sink, driver);
    capture.StartCapture(Nics({"gone0"}));
    WaitUntil([&] { return driver.waits.load() > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int waits = driver.waits.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(driver.waits.load(), waits) << "no adapter is waited on once every one failed";
    const auto asked = std::chrono::steady_clock::now();
    capture.StopCapture();
    capture.JoinCaptureThread();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_EQ(driver.closes.load(), 1);
}

// Holds every thread that arrives until released (or 5 s have passed), and counts them: a
// count of four while all are held shows four calls under way at once.
class Gate {
  public:
    void Arrive() {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_released; });
    }
    // True once `n` threads are held at the same time.
    bool Holds(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_arrived >= n; });
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_released = false;
};

// The kernel takes some 20 ms to set up and to close each packet socket. The adapters are
// opened and closed side by side, so a laptop's four take as long as one; the stop waits only
// until no more frames are read, and the next start waits for the closes.
TEST(FrameCapture, AdaptersOpenAndCloseSideBySideAndTheStopDoesNotWaitForTheCloses) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    Gate opening, closing;
    driver.beforeOpen = [&](int) { opening.Arrive(); };
    driver.beforeClose = [&](int) { closing.Arrive(); };
    FrameCapture capture(table, sink, driver);
    std::thread starter([&] { capture.StartCapture(Nics({"eth0", "eth1", "eth2", "eth3"})); });
    EXPECT_TRUE(opening.Holds(4)) << "the opens came one after the other";
    opening.Release();
    starter.join();
    EXPECT_EQ(driver.Opened(), (std::vector<std::string>{"eth0", "eth1", "eth2", "eth3"}));
    capture.StopCapture();
    EXPECT_FALSE(capture.m_bCapturing.load());
    EXPECT_EQ(driver.closes.load(), 0) << "the stop came back only after the closes";
    EXPECT_TRUE(closing.Holds(4)) << "the closes came one after the other";
    closing.Release();
    // The next capture starts only once the last one's slots are free again.
    driver.beforeOpen = nullptr;
    capture.StartCapture(Nics({"eth0"}));
    EXPECT_EQ(driver.closes.load(), 4);
    EXPECT_TRUE(sink.Failures().empty()) << "a slot still in use when the next capture opened it";
    capture.StopCapture();
    capture.JoinCaptureThread();
    EXPECT_EQ(driver.closes.load(), 5);
}

TEST(FrameCapture, WithoutAdaptersTheThreadStillStartsAndStops) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    FrameCapture capture(table, sink, driver);
    capture.StartCapture({});
    EXPECT_TRUE(capture.m_bCapturing.load());
    EXPECT_EQ(capture.m_nAdapterCount, 0);
    capture.StopCapture();
    EXPECT_FALSE(capture.m_bCapturing.load());
    // A second search after the stop opens nothing twice and reports nothing.
    capture.StartCapture({});
    capture.StopCapture();
    EXPECT_TRUE(sink.Failures().empty());
}

std::vector<std::string> g_captureLines;

void KeepCaptureLine(const std::string& line) {
    if (line.rfind("capture: ", 0) == 0) g_captureLines.push_back(line);
}

// The search's three queries bring each forged answer three times: each source is told once a
// search in the debug lines, and told again by the next search.
TEST(FrameCapture, AnswersFromImpossibleSourcesAreDroppedAndToldOncePerSearch) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    DebugLines debug{&KeepCaptureLine};
    FrameCapture capture(table, sink, driver, debug);
    capture.SetPcAddresses({0x0A4D0001u /* 10.77.0.1 */});
    const auto fromPc = UdpFrame({2, 0, 0, 0, 0, 1}, {10, 77, 0, 1}, Reply("TR-Y81", "24"));
    const auto fromLoopback = UdpFrame({2, 0, 0, 0, 0, 1}, {127, 0, 0, 53}, Reply("TR-Y81", "8"));
    const auto camera = UdpFrame({2, 0, 0, 0, 0, 2}, {10, 77, 0, 11}, Reply("TR-Y81", "24"));
    g_captureLines.clear();
    for (int search = 0; search < 2; ++search) {
        for (int query = 0; query < 3; ++query) {
            driver.Push(0, fromPc);
            driver.Push(0, fromLoopback);
        }
        driver.Push(0, camera);
        ASSERT_TRUE(capture.StartCapture(Nics({"pc0"})));
        WaitUntil([&] { return driver.Drained(); });
        capture.StopCapture();
        capture.JoinCaptureThread();
    }
    EXPECT_EQ(g_captureLines, (std::vector<std::string>{
                                  "capture: answer from 10.77.0.1 dropped: no camera has that "
                                  "address\n",
                                  "capture: answer from 127.0.0.53 dropped: no camera has that "
                                  "address\n",
                                  "capture: answer from 10.77.0.1 dropped: no camera has that "
                                  "address\n",
                                  "capture: answer from 127.0.0.53 dropped: no camera has that "
                                  "address\n",
                              }));
    EXPECT_STREQ(table.m_cameraTable[0].szIp, "10.77.0.11");
    EXPECT_FALSE(table.m_cameraTable[1].IsValid());
}

}  // namespace
