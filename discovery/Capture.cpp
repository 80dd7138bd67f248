#include "discovery/Capture.h"

#include <chrono>
#include <memory>

namespace {
constexpr int kMaxAdapters = 10;  // room in the adapter list
// Frames taken from one adapter before the other gets its turn, so neither waits long.
constexpr int kFramesPerSlotPass = 1000;
// The longest wait for a frame, so a stop request is seen within this time.
constexpr int kReadTimeoutMs = 20;
static_assert(kNicSlots <= kCaptureSlots, "every interface of a search needs a capture slot");
}  // namespace

FrameCapture::FrameCapture(CameraTable& table, CoreSink& sink, CaptureDriver& driver)
    : m_table(table), m_sink(sink), m_driver(driver) {}

FrameCapture::~FrameCapture() {
    StopCapture();
}

void FrameCapture::StartCapture(std::span<const NIC_INFO> nics) {
    // A capture thread that still runs keeps its adapters; a new one must not start beside it.
    if (m_bCapturing.load() || m_hCaptureThread.joinable()) return;

    // The adapter list is read for its diagnostics and to report a capture library that
    // cannot list adapters at all; the adapters opened are the search's own interfaces.
    std::uint32_t addresses[kMaxAdapters] = {};
    auto names = std::make_unique<char[][kAdapterNameSize]>(kMaxAdapters);
    int listed = 0;
    m_nAdapterCount = 0;
    if (!m_driver.EnumAdapter(addresses, names.get(), listed, kMaxAdapters)) {
        CoreFailure failure;
        failure.code = m_driver.LastError() == ERR_FINDALLDEVS ? FailureCode::CaptureListFailed
                                                               : FailureCode::CaptureFailed;
        m_sink.Failure(failure);
        return;
    }

    int count = 0;
    while (count < static_cast<int>(nics.size()) && count < kNicSlots &&
           nics[count].dwIfIndex != 0) {
        ++count;
    }
    for (int slot = 0; slot < count; ++slot) {
        // The capture library names an adapter as the kernel names the interface.
        if (m_driver.OpenAdapter(nics[slot].strName.c_str(), slot)) {
            m_slotIfIndex[slot] = nics[slot].dwIfIndex;
            continue;
        }
        const int error = m_driver.LastError();
        // Close what this search opened, so the next search does not find the slots in use.
        for (int opened = 0; opened < slot; ++opened) m_driver.CloseAdapter(opened);
        CoreFailure failure;
        failure.code = error == ERR_SLOT_IN_USE ? FailureCode::CaptureInUse
                       : error == ERR_OPEN_LIVE ? FailureCode::CaptureOpenFailed
                                                : FailureCode::CaptureFailed;
        m_sink.Failure(failure);
        return;
    }
    m_nAdapterCount = count;

    // The thread runs even without an adapter, as the search expects one to stop.
    m_bStop.store(false);
    m_bCapturing.store(true);
    m_hCaptureThread = std::thread([this] { CaptureThreadProc(); });
}

int FrameCapture::CaptureThreadProc() {
    auto frame = std::make_unique<std::uint8_t[]>(kFrameBufferSize);
    const int adapters = m_nAdapterCount;
    // The slots still read; one whose adapter fails (its interface went away) is dropped.
    int live[kCaptureSlots];
    int liveCount = 0;
    for (int slot = 0; slot < adapters; ++slot) live[liveCount++] = slot;

    while (!m_bStop.load()) {
        if (liveCount == 0) {
            // Nothing to read: wait for the stop without spinning a core.
            std::this_thread::sleep_for(std::chrono::milliseconds(kReadTimeoutMs));
            continue;
        }
        // One wait over every adapter, so eight interfaces cost no more than one.
        if (m_driver.WaitForFrames(live, liveCount, kReadTimeoutMs) == 0) continue;
        int kept = 0;
        for (int i = 0; i < liveCount; ++i) {
            const int slot = live[i];
            bool failed = false;
            // Take every frame the adapter holds before turning to the next one, so a busy
            // adapter is emptied in one go.
            for (int taken = 0; taken < kFramesPerSlotPass; ++taken) {
                int length = 0;
                if (!m_driver.ReadPacket(frame.get(), length, slot)) {
                    failed = true;
                    break;
                }
                if (length <= 0) break;
                ParseFrame(m_table, frame.get(), static_cast<std::uint32_t>(length),
                           m_slotIfIndex[slot]);
            }
            if (!failed) live[kept++] = slot;
        }
        liveCount = kept;
    }
    for (int slot = 0; slot < adapters; ++slot) m_driver.CloseAdapter(slot);
    return 1;
}

void FrameCapture::StopCapture() {
    m_bStop.store(true);
    // Each wait lasts at most kReadTimeoutMs, so the thread sees the request within one pass.
    if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
    m_bCapturing.store(false);
}
