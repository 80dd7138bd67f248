#include <netinet/in.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/CaptureDriver.h"
#include "platform/DebugLog.h"

namespace {

// Only IPv4/UDP frames can carry a camera's answer; the kernel drops the rest before they are
// copied to us. The same test is made again on every frame read.
constexpr char kCaptureFilter[] = "ether proto 0x0800 and ether[23] = 17";

constexpr int kSnapshotLength = 65535;
constexpr int kPromiscuous = 1;
constexpr int kReadTimeoutMs = 20;

thread_local int t_lastError = 0;

class PcapCaptureDriver final : public CaptureDriver {
  public:
    ~PcapCaptureDriver() override {
        for (int slot = 0; slot < kCaptureSlots; ++slot) {
            std::lock_guard<std::mutex> lock(m_slotMutex[slot]);
            if (m_handles[slot] != nullptr) pcap_close(m_handles[slot]);
            m_handles[slot] = nullptr;
        }
    }

    int EnumAdapter(std::uint32_t* addresses, char (*names)[kAdapterNameSize], int& count,
                    int capacity) override {
        char errbuf[PCAP_ERRBUF_SIZE] = {};
        pcap_if_t* devices = nullptr;
        if (pcap_findalldevs(&devices, errbuf) == -1) {
            DebugOutput("EnumAdapter: pcap_findalldevs Error\n");
            return Fail(ERR_FINDALLDEVS);
        }
        for (pcap_if_t* dev = devices; dev != nullptr; dev = dev->next) {
            const char* name = dev->name != nullptr ? dev->name : "";
            DebugOutput("nic(%d): %s, %s\n", count, name,
                        dev->description != nullptr ? dev->description : "");
            const unsigned char* candidate = nullptr;
            for (pcap_addr_t* a = dev->addresses; a != nullptr; a = a->next) {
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
            // The table has `capacity` entries; adapters beyond it are listed but not stored.
            if (count < 0 || count >= capacity) continue;
            std::memcpy(&addresses[count], candidate, sizeof(std::uint32_t));
            const std::size_t n = std::min(std::strlen(name), std::size_t{kAdapterNameSize - 1});
            std::memcpy(names[count], name, n);
            names[count][n] = '\0';
            ++count;
        }
        pcap_freealldevs(devices);
        return 1;
    }

    int OpenAdapter(const char* name, int slot) override {
        if (!IsSlot(slot)) return Fail(ERR_OPEN_LIVE);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        if (m_handles[slot] != nullptr) return Fail(ERR_SLOT_IN_USE);
        if (name == nullptr) return Fail(ERR_OPEN_LIVE);

        // Adapters are opened side by side (the kernel takes some 20 ms to set up each one's
        // ring), so each open has its own error buffer.
        char errbuf[PCAP_ERRBUF_SIZE] = {};
        pcap_t* handle =
            pcap_open_live(name, kSnapshotLength, kPromiscuous, kReadTimeoutMs, errbuf);
        if (handle == nullptr) return Fail(ERR_OPEN_LIVE);
        // With the kernel's block ring a blocking read on a quiet link never returns, whatever
        // the read time-out; the capture waits on the descriptors of all its adapters at once
        // (WaitForFrames) and then reads each without blocking.
        if (pcap_setnonblock(handle, 1, errbuf) != 0 || pcap_get_selectable_fd(handle) < 0) {
            pcap_close(handle);
            return Fail(ERR_OPEN_LIVE);
        }
        {
            std::lock_guard<std::mutex> lock(m_compileMutex);
            InstallFilter(handle);
        }
        m_handles[slot] = handle;
        return 1;
    }

    int CloseAdapter(int slot) override {
        if (!IsSlot(slot)) return Fail(ERR_SLOT_CLOSED);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        if (m_handles[slot] == nullptr) return Fail(ERR_SLOT_CLOSED);
        pcap_close(m_handles[slot]);
        m_handles[slot] = nullptr;
        return 1;
    }

    int ReadPacket(std::uint8_t* buffer, int& length, int slot) override {
        length = 0;
        if (!IsSlot(slot)) return Fail(ERR_SLOT_CLOSED);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        pcap_t* handle = m_handles[slot];
        if (handle == nullptr) return Fail(ERR_SLOT_CLOSED);

        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int r = pcap_next_ex(handle, &header, &data);
        if (r < 0) return Fail(ERR_RECEIVE);
        if (r == 0 || header == nullptr || data == nullptr) return 1;
        const std::uint32_t n = std::min<std::uint32_t>(header->caplen, kSnapshotLength);
        std::memcpy(buffer, data, n);
        length = static_cast<int>(n);
        return 1;
    }

    int WaitForFrames(const int* slotList, int count, int timeoutMs) override {
        pollfd fds[kCaptureSlots];
        nfds_t n = 0;
        for (int i = 0; i < count && n < kCaptureSlots; ++i) {
            if (!IsSlot(slotList[i])) continue;
            std::lock_guard<std::mutex> slotLock(m_slotMutex[slotList[i]]);
            if (m_handles[slotList[i]] == nullptr) continue;
            fds[n++] = pollfd{pcap_get_selectable_fd(m_handles[slotList[i]]), POLLIN, 0};
        }
        if (n == 0) {
            ::poll(nullptr, 0, timeoutMs);
            return 0;
        }
        const int ready = ::poll(fds, n, timeoutMs);
        return ready > 0 ? ready : 0;
    }

    int LastError() const override { return t_lastError; }

  private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kCaptureSlots; }
    static bool IsZero(const unsigned char* a) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

    static int Fail(int code) {
        t_lastError = code;
        return 0;
    }

    // Caller holds m_compileMutex. A link type the filter does not fit (no Ethernet header) is
    // captured unfiltered; every frame is still checked when it is read.
    static void InstallFilter(pcap_t* handle) {
        bpf_program program{};
        if (pcap_compile(handle, &program, kCaptureFilter, 1, PCAP_NETMASK_UNKNOWN) != 0) return;
        pcap_setfilter(handle, &program);
        pcap_freecode(&program);
    }

    // Lock order: a slot's mutex before m_compileMutex.
    std::mutex m_slotMutex[kCaptureSlots];
    pcap_t* m_handles[kCaptureSlots] = {};
    // The filter compiler is not known to be safe on two threads at once.
    std::mutex m_compileMutex;
};

}  // namespace

CaptureDriver& SystemCaptureDriver() {
    static PcapCaptureDriver driver;
    return driver;
}
