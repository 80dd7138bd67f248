#include "discovery/Capture.h"

#include <chrono>
#include <memory>

#include "res/Resource.h"
#include "res/Texts.h"

namespace {
constexpr int kMaxAdapters = 10;  // room in the adapter list
constexpr int kUsedAdapters = 2;  // only the first two carry the search
// Frames taken from one adapter before the other gets its turn, so neither waits long.
constexpr int kFramesPerSlotPass = 1000;
}  // namespace

FrameCapture::FrameCapture(CameraTable& table, UiPort& ui, CaptureDriver& driver, int lang)
    : m_table(table), m_ui(ui), m_driver(driver), m_nLang(lang) {}

FrameCapture::~FrameCapture() {
    StopCapture();
}

void FrameCapture::StartCapture() {
    // A capture thread that still runs keeps its adapters; a new one must not start beside it.
    if (m_bCapturing.load() || m_hCaptureThread.joinable()) return;

    std::uint32_t addresses[kMaxAdapters] = {};
    auto names = std::make_unique<char[][kAdapterNameSize]>(kMaxAdapters);
    m_nAdapterCount = 0;
    if (!m_driver.EnumAdapter(addresses, names.get(), m_nAdapterCount, kMaxAdapters)) {
        const int text = m_driver.LastError() == ERR_FINDALLDEVS ? TXT_PCAP_FINDALLDEVS_ERROR
                                                                 : TXT_WINPCAP_ERROR;
        m_ui.ShowMessageBox(Text(text, m_nLang), Text(TXT_APP_NAME, m_nLang),
                            MB_OK | MB_ICONEXCLAMATION);
        m_nAdapterCount = 0;
        return;
    }
    if (m_nAdapterCount > kUsedAdapters) m_nAdapterCount = kUsedAdapters;

    for (int slot = 0; slot < m_nAdapterCount; ++slot) {
        if (m_driver.OpenAdapter(names[slot], slot)) continue;
        const int error = m_driver.LastError();
        // Close what this search opened, so the next search does not find the slots in use.
        for (int opened = 0; opened < slot; ++opened) m_driver.CloseAdapter(opened);
        m_nAdapterCount = 0;
        const int text = error == ERR_SLOT_IN_USE ? TXT_WINPCAP_IN_USE
                         : error == ERR_OPEN_LIVE ? TXT_PCAP_OPEN_LIVE_ERROR
                                                  : TXT_WINPCAP_ERROR;
        m_ui.ShowMessageBox(Text(text, m_nLang), Text(TXT_APP_NAME, m_nLang),
                            MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    // The thread runs even without an adapter, as the search expects one to stop.
    m_bStop.store(false);
    m_bCapturing.store(true);
    m_hCaptureThread = std::thread([this] { CaptureThreadProc(); });
}

int FrameCapture::CaptureThreadProc() {
    auto frame = std::make_unique<std::uint8_t[]>(kFrameBufferSize);
    const int adapters = m_nAdapterCount;
    while (!m_bStop.load()) {
        if (adapters == 0) {
            // Nothing to read: wait for the stop without spinning a core.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::this_thread::yield();
        for (int slot = 0; slot < adapters; ++slot) {
            // Take every frame the adapter holds before turning to the next one: a read on a
            // quiet adapter waits out its time-out, and reading one frame per adapter and pass
            // would let a quiet second adapter starve the busy one (replies were lost).
            for (int taken = 0; taken < kFramesPerSlotPass; ++taken) {
                int length = 0;
                if (!m_driver.ReadPacket(frame.get(), length, slot)) break;
                if (length <= 0) {
                    std::this_thread::yield();
                    break;
                }
                ParseFrame(m_table, frame.get(), static_cast<std::uint32_t>(length));
            }
        }
    }
    for (int slot = 0; slot < adapters; ++slot) m_driver.CloseAdapter(slot);
    return 1;
}

void FrameCapture::StopCapture() {
    m_bStop.store(true);
    // Each read waits at most 20 ms, so the thread sees the request within one pass.
    if (m_hCaptureThread.joinable()) m_hCaptureThread.join();
    m_bCapturing.store(false);
}
