#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <string>

#include "platform/CaptureDriver.h"
#include "platform/common/PcapCaptureDriver.h"
#include "platform/windows/CaptureDevices.h"
#include "platform/windows/Wpcap.h"

namespace {

// How often the adapters are looked at for frames.
constexpr DWORD kPollMs = 1;

// wpcap.dll, loaded at run time; every call goes through its entry points.
struct WpcapLibrary {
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
    static int FindAllDevs(Device** devices, char* errbuf) {
        const wpcap::Library& lib = wpcap::Load();
        return lib.Loaded() ? lib.findalldevs(devices, errbuf) : -1;
    }
    static void FreeAllDevs(Device* devices) { wpcap::Load().freealldevs(devices); }
    static void Close(Handle* handle) { wpcap::Load().close(handle); }
    static int NextEx(Handle* handle, Header** header, const unsigned char** data) {
        return wpcap::Load().next_ex(handle, header, data);
    }
    static int Compile(Handle* handle, Program* program, const char* text, int optimize,
                       std::uint32_t netmask) {
        return wpcap::Load().compile(handle, program, text, optimize, netmask);
    }
    static int SetFilter(Handle* handle, Program* program) {
        return wpcap::Load().setfilter(handle, program);
    }
    static void FreeCode(Program* program) { wpcap::Load().freecode(program); }

    static Handle* Open(const char* name, std::string& why) {
        const wpcap::Library& lib = wpcap::Load();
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
    static WpcapCaptureDriver driver;
    return driver;
}
