#include <netinet/in.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>

#include <memory>

#include "platform/CaptureDriver.h"
#include "platform/common/PcapCaptureDriver.h"

namespace {

// libpcap, linked.
struct Libpcap {
    using Handle = pcap_t;
    using Device = pcap_if_t;
    using Header = pcap_pkthdr;
    using SockaddrIn = sockaddr_in;
    static constexpr int kFamilyInet = AF_INET;
    static constexpr int kFamilyUnspec = AF_UNSPEC;
    using Program = bpf_program;
    static constexpr int kErrbufSize = PCAP_ERRBUF_SIZE;
    static constexpr std::uint32_t kNetmaskUnknown = PCAP_NETMASK_UNKNOWN;

    static int FindAllDevs(Device** devices, char* errbuf) {
        return pcap_findalldevs(devices, errbuf);
    }
    static void FreeAllDevs(Device* devices) { pcap_freealldevs(devices); }
    static void Close(Handle* handle) { pcap_close(handle); }
    static int NextEx(Handle* handle, Header** header, const unsigned char** data) {
        return pcap_next_ex(handle, header, data);
    }
    static int Compile(Handle* handle, Program* program, const char* text, int optimize,
                       std::uint32_t netmask) {
        return pcap_compile(handle, program, text, optimize, netmask);
    }
    static int SetFilter(Handle* handle, Program* program) {
        return pcap_setfilter(handle, program);
    }
    static void FreeCode(Program* program) { pcap_freecode(program); }

    static Handle* Open(const char* name, std::string& why) {
        // Adapters are opened side by side (the kernel takes some 20 ms to set up each one's
        // ring), so each open has its own error buffer.
        char errbuf[PCAP_ERRBUF_SIZE] = {};
        pcap_t* handle =
            pcap_open_live(name, pcap_capture::kSnapshotLength, pcap_capture::kPromiscuous,
                           pcap_capture::kReadTimeoutMs, errbuf);
        if (handle == nullptr) {
            why = pcap_capture::ErrorText(errbuf, sizeof errbuf);
            return nullptr;
        }
        // With the kernel's block ring a blocking read on a quiet link never returns, whatever
        // the read time-out; the capture waits on the descriptors of all its adapters at once
        // (WaitForFrames) and then reads each without blocking.
        if (pcap_setnonblock(handle, 1, errbuf) != 0) {
            why = pcap_capture::ErrorText(errbuf, sizeof errbuf);
            pcap_close(handle);
            return nullptr;
        }
        if (pcap_get_selectable_fd(handle) < 0) {
            why = "the adapter gives no descriptor to wait on";
            pcap_close(handle);
            return nullptr;
        }
        return handle;
    }
};

class PcapCaptureDriver final : public pcap_capture::Driver<Libpcap> {
  public:
    explicit PcapCaptureDriver(DebugLog& debug = SystemDebugLog()) : Driver(Libpcap{}, debug) {}

    int WaitForFrames(const int* slotList, int count, int timeoutMs) override {
        pollfd fds[kCaptureSlots];
        nfds_t n = 0;
        ForEachOpen(slotList, count, [&](pcap_t* handle) {
            fds[n++] = pollfd{pcap_get_selectable_fd(handle), POLLIN, 0};
            return n < kCaptureSlots;
        });
        if (n == 0) {
            ::poll(nullptr, 0, timeoutMs);
            return 0;
        }
        const int ready = ::poll(fds, n, timeoutMs);
        return ready > 0 ? ready : 0;
    }
};

}  // namespace

CaptureDriver& SystemCaptureDriver() {
    static PcapCaptureDriver driver;
    return driver;
}

std::unique_ptr<CaptureDriver> MakeSystemCaptureDriver(DebugLog& debug) {
    return std::make_unique<PcapCaptureDriver>(debug);
}
