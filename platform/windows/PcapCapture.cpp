#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/CaptureDriver.h"
#include "platform/common/PcapCaptureDriver.h"
#include "platform/windows/CaptureDevices.h"
#include "platform/windows/Wpcap.h"

namespace {

// How often the adapters are looked at for frames.
constexpr DWORD kPollMs = 1;

// wpcap.dll, loaded at run time; every call goes through the entry points of the library the
// driver was made with.
struct WpcapLibrary {
    const wpcap::Library* library = nullptr;

    using Handle = wpcap::pcap;
    using Device = wpcap::pcap_if;
    using Header = wpcap::pcap_pkthdr;
    using SockaddrIn = sockaddr_in;
    static constexpr int kFamilyInet = AF_INET;
    static constexpr int kFamilyUnspec = AF_UNSPEC;
    using Program = wpcap::bpf_program;
    static constexpr int kErrbufSize = wpcap::kErrbufSize;
    static constexpr std::uint32_t kNetmaskUnknown = wpcap::kNetmaskUnknown;

    // A PC without the library lists no adapter, as one whose library fails to list them.
    int FindAllDevs(Device** devices, char* errbuf) const {
        return library->Loaded() ? library->findalldevs(devices, errbuf) : -1;
    }
    void FreeAllDevs(Device* devices) const { library->freealldevs(devices); }
    void Close(Handle* handle) const { library->close(handle); }
    int NextEx(Handle* handle, Header** header, const unsigned char** data) const {
        return library->next_ex(handle, header, data);
    }
    int Compile(Handle* handle, Program* program, const char* text, int optimize,
                std::uint32_t netmask) const {
        return library->compile(handle, program, text, optimize, netmask);
    }
    int SetFilter(Handle* handle, Program* program) const {
        return library->setfilter(handle, program);
    }
    void FreeCode(Program* program) const { library->freecode(program); }

    Handle* Open(const char* name, std::string& why) const {
        const wpcap::Library& lib = *library;
        if (!lib.Loaded()) {
            why = "wpcap.dll could not be loaded (is Npcap installed?)";
            return nullptr;
        }
        // The search names the interface as the user knows it; the driver knows its device by
        // the adapter's GUID.
        const std::string device = CaptureDeviceFor(name);
        if (device.empty()) {
            why = "the capture library lists no device for this adapter";
            return nullptr;
        }
        char errbuf[wpcap::kErrbufSize] = {};
        wpcap::pcap* handle =
            lib.open_live(device.c_str(), pcap_capture::kSnapshotLength, pcap_capture::kPromiscuous,
                          pcap_capture::kReadTimeoutMs, errbuf);
        if (handle == nullptr) {
            why = pcap_capture::ErrorText(errbuf, sizeof errbuf);
            return nullptr;
        }
        // Reads never block: the capture waits on all its adapters at once (WaitForFrames) and
        // then takes what each holds.
        if (lib.setnonblock(handle, 1, errbuf) != 0) {
            why = pcap_capture::ErrorText(errbuf, sizeof errbuf);
            lib.close(handle);
            return nullptr;
        }
        return handle;
    }
};

class WpcapCaptureDriver final : public pcap_capture::Driver<WpcapLibrary> {
  public:
    explicit WpcapCaptureDriver(const wpcap::Library& library, DebugLog& debug = SystemDebugLog())
        : Driver(WpcapLibrary{&library}, debug) {}

    int WaitForFrames(const int* slotList, int count, int timeoutMs) override {
        int open = 0;
        ForEachOpen(slotList, count, [&](wpcap::pcap*) {
            ++open;
            return true;
        });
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
};

}  // namespace

CaptureDriver& SystemCaptureDriver() {
    static WpcapCaptureDriver driver(wpcap::Load());
    return driver;
}

std::unique_ptr<CaptureDriver> MakeSystemCaptureDriver(DebugLog& debug) {
    return std::make_unique<WpcapCaptureDriver>(wpcap::Load(), debug);
}

std::unique_ptr<CaptureDriver> MakeWpcapCaptureDriver(const wpcap::Library& library) {
    return std::make_unique<WpcapCaptureDriver>(library);
}
