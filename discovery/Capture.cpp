#include "discovery/Capture.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "model/AddressText.h"
#include "platform/DebugLog.h"

namespace {
constexpr int kMaxAdapters = 10;  // room in the adapter list
// Frames taken from one adapter before the other gets its turn, so neither waits long.
constexpr int kFramesPerSlotPass = 1000;
// The longest wait for a frame, so a stop request is seen within this time.
constexpr int kReadTimeoutMs = 5;
// Different impossible sources told of per search at the most.
constexpr std::size_t kToldSourcesLimit = 16;
static_assert(kNicSlots <= kCaptureSlots, "every interface of a search needs a capture slot");
}  // namespace

FrameCapture::FrameCapture(CameraTable& table, CoreSink& sink, CaptureDriver& driver,
                           DebugLog& debug)
    : m_table(table), m_sink(sink), m_driver(driver), m_debug(debug) {}

FrameCapture::~FrameCapture() {
    StopCapture();
    JoinCaptureThread();
}

bool FrameCapture::StartCapture(std::span<const NIC_INFO> nics) {
    // A capture thread that still runs keeps its adapters (and goes on capturing); a new one
    // must not start beside it.
    if (m_bCapturing.load()) return true;
    m_bTableFull.store(false);
    // The last search's thread may still be closing its adapters; their slots are needed.
    JoinCaptureThread();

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
        return false;
    }

    int count = 0;
    while (count < static_cast<int>(nics.size()) && count < kNicSlots &&
           nics[count].dwIfIndex != 0) {
        ++count;
    }
    // The kernel takes some 20 ms to set up each adapter's ring; opened side by side, a
    // laptop's four take about as long as one. The capture library names an adapter as the
    // kernel names the interface.
    int openError[kNicSlots] = {};  // 0: opened
    {
        auto open = [&](int slot) {
            if (!m_driver.OpenAdapter(nics[slot].strName.c_str(), slot))
                openError[slot] = m_driver.LastError();  // the opening thread's code
        };
        std::vector<std::thread> openers;
        openers.reserve(count > 1 ? static_cast<std::size_t>(count - 1) : 0);
        for (int slot = 1; slot < count; ++slot) openers.emplace_back(open, slot);
        if (count > 0) open(0);
        for (std::thread& opener : openers) opener.join();
    }
    const int* failed = std::find_if(openError, openError + count, [](int e) { return e != 0; });
    if (failed != openError + count) {
        // Close what this search opened, so the next search does not find the slots in use.
        for (int slot = 0; slot < count; ++slot)
            if (openError[slot] == 0) m_driver.CloseAdapter(slot);
        CoreFailure failure;
        failure.code = *failed == ERR_SLOT_IN_USE ? FailureCode::CaptureInUse
                       : *failed == ERR_OPEN_LIVE ? FailureCode::CaptureOpenFailed
                                                  : FailureCode::CaptureFailed;
        m_sink.Failure(failure);
        return false;
    }
    for (int slot = 0; slot < count; ++slot) m_slotIfIndex[slot] = nics[slot].dwIfIndex;
    m_nAdapterCount = count;

    // The thread runs even without an adapter, as the search expects one to stop.
    m_toldSources.clear();
    m_bStop.store(false);
    m_bCapturing.store(true);
    {
        std::lock_guard<std::mutex> lock(m_readingMutex);
        m_bReading = true;
    }
    m_hCaptureThread = std::thread([this] { CaptureThreadProc(); });
    return true;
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
            std::unique_lock<std::mutex> lock(m_readingMutex);
            m_stopAsked.wait(lock, [this] { return m_bStop.load(); });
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
                std::uint32_t source = 0;
                const int parsed =
                    ParseFrame(m_table, std::span(frame.get(), static_cast<std::size_t>(length)),
                               m_slotIfIndex[slot], m_onEntered, m_pcAddresses, &source);
                if (parsed == kReplyDropped) m_bTableFull.store(true);
                if (parsed == kReplyImpossibleSource) TellImpossibleSource(source);
            }
            if (!failed) live[kept++] = slot;
        }
        liveCount = kept;
    }
    // Nothing is written to the table from here on; whoever waits for the stop may go on.
    {
        std::lock_guard<std::mutex> lock(m_readingMutex);
        m_bReading = false;
        m_readingEnded.notify_all();
    }
    CloseAdapters(adapters);
    return 1;
}

void FrameCapture::TellImpossibleSource(std::uint32_t source) {
    // A device that sends a flood of them from ever other addresses fills no log.
    if (m_toldSources.size() >= kToldSourcesLimit) return;
    if (std::find(m_toldSources.begin(), m_toldSources.end(), source) != m_toldSources.end())
        return;
    m_toldSources.push_back(source);
    DebugOutput(m_debug, "capture: answer from %s dropped: no camera has that address\n",
                Ipv4Text(source).c_str());
}

void FrameCapture::CloseAdapters(int adapters) {
    // The kernel lets every packet socket's readers drain before it is gone, some 20 ms or
    // more per socket; closed one after the other, a laptop's four would take a tenth of a
    // second. Closed side by side, they take about as long as one.
    std::vector<std::thread> closers;
    closers.reserve(adapters > 1 ? static_cast<std::size_t>(adapters - 1) : 0);
    for (int slot = 1; slot < adapters; ++slot)
        closers.emplace_back([this, slot] { m_driver.CloseAdapter(slot); });
    if (adapters > 0) m_driver.CloseAdapter(0);
    for (std::thread& closer : closers) closer.join();
}

void FrameCapture::StopCapture() {
    {
        // Under the lock, so that a thread about to wait for the stop cannot miss it.
        std::lock_guard<std::mutex> lock(m_readingMutex);
        m_bStop.store(true);
    }
    m_stopAsked.notify_all();
    // Each wait lasts at most kReadTimeoutMs, so the thread sees the request within one pass.
    // Its adapters are still being closed when this returns; the next start and the
    // destructor wait for that.
    if (m_hCaptureThread.joinable()) {
        std::unique_lock<std::mutex> lock(m_readingMutex);
        m_readingEnded.wait(lock, [this] { return !m_bReading; });
    }
    m_bCapturing.store(false);
}

void FrameCapture::JoinCaptureThread() {
    if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
}
