#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "platform/CaptureDriver.h"
#include "platform/DebugLog.h"

// Told of a camera row the moment it is entered: its index and a copy of the row as entered
// (the row itself may already be written by others).
using RowEntered = std::function<void(int row, const CAMERA_INFO& entered)>;

// What ParseFrame returns for a new camera's reply that found every row of the table in use.
inline constexpr int kReplyDropped = 1;
// What it returns for a reply whose source address no camera can have.
inline constexpr int kReplyImpossibleSource = 2;

// True when `source` (host order) cannot be a camera's own address, with `prefixLength` the
// length its reply claims: "this network" (0.0.0.0/8), loopback (127.0.0.0/8), multicast
// (224.0.0.0/4), the reserved 240.0.0.0/4 and the limited broadcast, the network or broadcast
// address of the subnet it claims (a /31 and a /32 have neither), or an address of the PC itself
// (`pcAddresses`, host order). A device that answers from such an address would have the PC
// send its requests, the password among them, to its own services or its own router.
bool IsImpossibleCameraSource(std::uint32_t source, int prefixLength,
                              std::span<const std::uint32_t> pcAddresses);

// Enters a camera into the table from one captured frame that came in on interface ifIndex.
// Returns -1 when the frame is not IPv4/UDP, kReplyDropped when it is a new camera's reply and
// the table is full, kReplyImpossibleSource (nothing entered) when the reply comes from an
// address no camera can have (`pcAddresses`: the PC's own, host order), otherwise 0. Reads only
// within the frame's bytes. onEntered, when set, hears of a new row after it became valid.
// sourceOut, when set, gets the sender's address (host order) of a reply.
int ParseFrame(CameraTable& table, std::span<const std::uint8_t> frame, std::uint32_t ifIndex = 0,
               const RowEntered& onEntered = {}, std::span<const std::uint32_t> pcAddresses = {},
               std::uint32_t* sourceOut = nullptr);

// The raw capture of a search: one adapter per interface of the search, slot i for interface
// slot i, all read by one capture thread.
class FrameCapture {
  public:
    FrameCapture(CameraTable& table, CoreSink& sink, CaptureDriver& driver,
                 DebugLog& debug = SystemDebugLog());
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
    // Before a start: the PC's own addresses (host order), which no camera answers from. Each
    // start tells anew, once per address, of the replies dropped for their source.
    void SetPcAddresses(std::vector<std::uint32_t> addresses) {
        m_pcAddresses = std::move(addresses);
    }

    std::atomic<bool> m_bCapturing{false};
    int m_nAdapterCount = 0;
    // A camera answered since the last start that found no free row of the table.
    bool TableFull() const { return m_bTableFull.load(); }

  private:
    int CaptureThreadProc();
    void CloseAdapters(int adapters);
    void TellImpossibleSource(std::uint32_t source);

    CameraTable& m_table;
    CoreSink& m_sink;
    CaptureDriver& m_driver;
    DebugLog& m_debug;
    RowEntered m_onEntered;
    std::vector<std::uint32_t> m_pcAddresses;
    // The impossible sources told of since the start (capture thread only); a few at the most.
    std::vector<std::uint32_t> m_toldSources;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bTableFull{false};
    // The capture thread may still write the table. A flag under a mutex, not an atomic's
    // wait: the Windows toolchain's library (GCC 12 without a futex) checks an atomic's value
    // outside the lock its wait sleeps on, and a notify in between is lost for good.
    std::mutex m_readingMutex;
    std::condition_variable m_readingEnded;
    // The stop asked for, to a capture thread that has no adapter left to read.
    std::condition_variable m_stopAsked;
    bool m_bReading = false;
    std::uint32_t m_slotIfIndex[kCaptureSlots] = {};  // the interface each slot captures on
    std::thread m_hCaptureThread;
};
