#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CaptureDriver.h"
#include "platform/DebugLog.h"
#include "platform/windows/CaptureDevices.h"
#include "platform/windows/NetAdapters.h"
#include "platform/windows/Wpcap.h"

namespace {

// Only IPv4/UDP frames can carry a camera's answer; the driver drops the rest before they are
// copied to us. The same test is made again on every frame read.
constexpr char kCaptureFilter[] = "ether proto 0x0800 and ether[23] = 17";

constexpr int kSnapshotLength = 65535;
constexpr int kPromiscuous = 1;
constexpr int kReadTimeoutMs = 20;
// How often the adapters are looked at for frames.
constexpr DWORD kPollMs = 1;

thread_local int t_lastError = 0;

class WpcapCaptureDriver final : public CaptureDriver {
  public:
    ~WpcapCaptureDriver() override {
        const wpcap::Library& lib = wpcap::Load();
        for (int slot = 0; slot < kCaptureSlots; ++slot) {
            std::lock_guard<std::mutex> lock(m_slotMutex[slot]);
            if (m_handles[slot] != nullptr) lib.close(m_handles[slot]);
            m_handles[slot] = nullptr;
        }
    }

    int EnumAdapter(std::uint32_t* addresses, char (*names)[kAdapterNameSize], int& count,
                    int capacity) override {
        const wpcap::Library& lib = wpcap::Load();
        char errbuf[wpcap::kErrbufSize] = {};
        wpcap::pcap_if* devices = nullptr;
        if (!lib.Loaded() || lib.findalldevs(&devices, errbuf) == -1) {
            DebugOutput("EnumAdapter: pcap_findalldevs Error\n");
            return Fail(ERR_FINDALLDEVS);
        }
        for (wpcap::pcap_if* dev = devices; dev != nullptr; dev = dev->next) {
            const char* name = dev->name != nullptr ? dev->name : "";
            DebugOutput("nic(%d): %s, %s\n", count, name,
                        dev->description != nullptr ? dev->description : "");
            const unsigned char* candidate = nullptr;
            for (wpcap::pcap_addr* a = dev->addresses; a != nullptr; a = a->next) {
                const int family = a->addr != nullptr ? a->addr->sa_family : AF_UNSPEC;
                DebugOutput("nic(%d): sa_family = %d\n", count, family);
                if (family != AF_INET) continue;
                candidate = reinterpret_cast<const unsigned char*>(
                    &reinterpret_cast<const sockaddr_in*>(a->addr)->sin_addr.s_addr);
                if (!IsZero(candidate)) {
                    DebugOutput("nic(%d): %d:%d:%d:%d\n", count, candidate[0], candidate[1],
                                candidate[2], candidate[3]);
                    break;
                }
            }
            if (candidate == nullptr || IsZero(candidate)) continue;
            if (count < 0 || count >= capacity) continue;
            std::memcpy(&addresses[count], candidate, sizeof(std::uint32_t));
            const std::size_t n = std::min(std::strlen(name), std::size_t{kAdapterNameSize - 1});
            std::memcpy(names[count], name, n);
            names[count][n] = '\0';
            ++count;
        }
        lib.freealldevs(devices);
        return 1;
    }

    int OpenAdapter(const char* name, int slot) override {
        if (!IsSlot(slot)) return Fail(ERR_OPEN_LIVE);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        if (m_handles[slot] != nullptr) return Fail(ERR_SLOT_IN_USE);
        if (name == nullptr) return Fail(ERR_OPEN_LIVE);
        const wpcap::Library& lib = wpcap::Load();
        if (!lib.Loaded()) return Fail(ERR_OPEN_LIVE);

        // The search names the interface as the user knows it; the driver knows its device by
        // the adapter's GUID.
        const std::string device = CaptureDeviceFor(name);
        if (device.empty()) return Fail(ERR_OPEN_LIVE);
        char errbuf[wpcap::kErrbufSize] = {};
        wpcap::pcap* handle =
            lib.open_live(device.c_str(), kSnapshotLength, kPromiscuous, kReadTimeoutMs, errbuf);
        if (handle == nullptr) return Fail(ERR_OPEN_LIVE);
        // Reads never block: the capture waits on all its adapters at once (WaitForFrames) and
        // then takes what each holds.
        if (lib.setnonblock(handle, 1, errbuf) != 0) {
            lib.close(handle);
            return Fail(ERR_OPEN_LIVE);
        }
        {
            std::lock_guard<std::mutex> lock(m_compileMutex);
            InstallFilter(lib, handle);
        }
        m_handles[slot] = handle;
        return 1;
    }

    int CloseAdapter(int slot) override {
        if (!IsSlot(slot)) return Fail(ERR_SLOT_CLOSED);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        if (m_handles[slot] == nullptr) return Fail(ERR_SLOT_CLOSED);
        wpcap::Load().close(m_handles[slot]);
        m_handles[slot] = nullptr;
        return 1;
    }

    int ReadPacket(std::uint8_t* buffer, int& length, int slot) override {
        length = 0;
        if (!IsSlot(slot)) return Fail(ERR_SLOT_CLOSED);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        wpcap::pcap* handle = m_handles[slot];
        if (handle == nullptr) return Fail(ERR_SLOT_CLOSED);

        wpcap::pcap_pkthdr* header = nullptr;
        const unsigned char* data = nullptr;
        const int r = wpcap::Load().next_ex(handle, &header, &data);
        if (r < 0) return Fail(ERR_RECEIVE);
        if (r == 0 || header == nullptr || data == nullptr) return 1;
        const std::uint32_t n = std::min<std::uint32_t>(header->caplen, kSnapshotLength);
        std::memcpy(buffer, data, n);
        length = static_cast<int>(n);
        return 1;
    }

    int WaitForFrames(const int* slotList, int count, int timeoutMs) override {
        int open = 0;
        for (int i = 0; i < count; ++i) {
            if (!IsSlot(slotList[i])) continue;
            std::lock_guard<std::mutex> slotLock(m_slotMutex[slotList[i]]);
            if (m_handles[slotList[i]] != nullptr) ++open;
        }
        const DWORD wait = static_cast<DWORD>(std::max(timeoutMs, 0));
        if (open == 0) {
            Sleep(wait);
            return 0;
        }
        // A non-blocking read hands over what the driver holds at once, whatever it holds;
        // the adapters are looked at every millisecond or so, and reading one that holds
        // nothing costs nothing.
        Sleep(std::min(wait, kPollMs));
        return open;
    }

    int LastError() const override { return t_lastError; }

  private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kCaptureSlots; }
    static bool IsZero(const unsigned char* a) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

    static int Fail(int code) {
        t_lastError = code;
        return 0;
    }

    // Caller holds m_compileMutex. A link type the filter does not fit is captured unfiltered;
    // every frame is still checked when it is read.
    static void InstallFilter(const wpcap::Library& lib, wpcap::pcap* handle) {
        wpcap::bpf_program program{};
        if (lib.compile(handle, &program, kCaptureFilter, 1, wpcap::kNetmaskUnknown) != 0) return;
        lib.setfilter(handle, &program);
        lib.freecode(&program);
    }

    // Lock order: a slot's mutex before m_compileMutex.
    std::mutex m_slotMutex[kCaptureSlots];
    wpcap::pcap* m_handles[kCaptureSlots] = {};
    std::mutex m_compileMutex;
};

}  // namespace

CaptureDriver& SystemCaptureDriver() {
    static WpcapCaptureDriver driver;
    return driver;
}
