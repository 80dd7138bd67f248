#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "platform/CaptureDriver.h"

// Told of a camera row the moment it is entered: its index and a copy of the row as entered
// (the row itself may already be written by others).
using RowEntered = std::function<void(int row, const CAMERA_INFO& entered)>;

// What ParseFrame returns for a new camera's reply that found every row of the table in use.
inline constexpr int kReplyDropped = 1;

// Enters a camera into the table from one captured frame that came in on interface ifIndex.
// Returns -1 when the frame is not IPv4/UDP, kReplyDropped when it is a new camera's reply and
// the table is full, otherwise 0. Reads only within the frame's bytes.
// onEntered, when set, hears of a new row after it became valid.
int ParseFrame(CameraTable& table, std::span<const std::uint8_t> frame, std::uint32_t ifIndex = 0,
               const RowEntered& onEntered = {});

// The raw capture of a search: one adapter per interface of the search, slot i for interface
// slot i, all read by one capture thread.
class FrameCapture {
  public:
    FrameCapture(CameraTable& table, CoreSink& sink, CaptureDriver& driver);
    ~FrameCapture();

    // Opens the adapter of each interface of the search (the slots in use come first) and
    // starts the capture thread; each failure goes to the sink. False when it failed: nothing
    // is captured.
    bool StartCapture(std::span<const NIC_INFO> nics);
    // Asks the capture thread to end and waits until it reads no more frames; it then closes
    // its adapters on its own.
    void StopCapture();
    // Waits until the capture thread of the last capture has closed its adapters and ended.
    void JoinCaptureThread();
    // Set before the first capture: told on the capture thread of every row entered.
    void SetRowEntered(RowEntered onEntered) { m_onEntered = std::move(onEntered); }

    std::atomic<bool> m_bCapturing{false};
    int m_nAdapterCount = 0;
    // A camera answered since the last start that found no free row of the table.
    bool TableFull() const { return m_bTableFull.load(); }

  private:
    int CaptureThreadProc();
    void CloseAdapters(int adapters);

    CameraTable& m_table;
    CoreSink& m_sink;
    CaptureDriver& m_driver;
    RowEntered m_onEntered;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bTableFull{false};
    // The capture thread may still write the table. A flag under a mutex, not an atomic's
    // wait: the Windows toolchain's library (GCC 12 without a futex) checks an atomic's value
    // outside the lock its wait sleeps on, and a notify in between is lost for good.
    std::mutex m_readingMutex;
    std::condition_variable m_readingEnded;
    bool m_bReading = false;
    std::uint32_t m_slotIfIndex[kCaptureSlots] = {};  // the interface each slot captures on
    std::thread m_hCaptureThread;
};
