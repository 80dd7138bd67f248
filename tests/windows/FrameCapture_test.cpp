// The capture's stop with the Windows toolchain's threads: the stop waits for the capture
// thread to leave the camera table, and must see it leave however the two fall against each
// other (a stop that misses it hangs the search for good).
#include <gtest/gtest.h>

#include "discovery/Capture.h"
#include "support/Fakes.h"
#include "support/RecordingSink.h"

namespace {

TEST(FrameCaptureStop, EveryStopSeesTheCaptureThreadLeave) {
    CameraTable table;
    RecordingSink sink;
    FakeCaptureDriver driver;
    FrameCapture capture(table, sink, driver);
    // Stops right after the start and stops after the thread has run a while, so that the
    // thread's end comes before, during and after the stop's wait.
    for (int round = 0; round < 400; ++round) {
        capture.StartCapture({});
        if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(round % 7));
        capture.StopCapture();
        ASSERT_FALSE(capture.m_bCapturing.load()) << "round " << round;
        capture.JoinCaptureThread();
    }
    EXPECT_TRUE(sink.Failures().empty());
}

}  // namespace
