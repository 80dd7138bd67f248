#pragma once

#include <winsock2.h>

#include <cstdint>
#include <memory>

#include "platform/CaptureDriver.h"

// The few parts of the capture library's interface the program uses, declared here because the
// library (Npcap's wpcap.dll) is loaded at run time: the program starts, and says what is
// missing, on a PC without it.
namespace wpcap {

struct pcap;  // opaque
struct bpf_insn;
struct bpf_program {
    unsigned bf_len;
    bpf_insn* bf_insns;
};
struct pcap_addr {
    pcap_addr* next;
    sockaddr* addr;
    sockaddr* netmask;
    sockaddr* broadaddr;
    sockaddr* dstaddr;
};
struct pcap_if {
    pcap_if* next;
    char* name;
    char* description;
    pcap_addr* addresses;
    std::uint32_t flags;
};
struct pcap_pkthdr {
    timeval ts;  // two 32-bit fields on Windows
    std::uint32_t caplen;
    std::uint32_t len;
};

inline constexpr int kErrbufSize = 256;
inline constexpr std::uint32_t kNetmaskUnknown = 0xFFFFFFFFu;

// The library's entry points; all null when it could not be loaded. Only calls every capture
// library has are used: some export the Windows-only ones (pcap_getevent, pcap_setmintocopy)
// as stubs that end the program.
struct Library {
    int (*findalldevs)(pcap_if** devices, char* errbuf) = nullptr;
    void (*freealldevs)(pcap_if* devices) = nullptr;
    pcap* (*open_live)(const char* device, int snaplen, int promisc, int timeoutMs,
                       char* errbuf) = nullptr;
    void (*close)(pcap* handle) = nullptr;
    int (*next_ex)(pcap* handle, pcap_pkthdr** header, const unsigned char** data) = nullptr;
    int (*setnonblock)(pcap* handle, int nonblock, char* errbuf) = nullptr;
    int (*compile)(pcap* handle, bpf_program* program, const char* text, int optimize,
                   std::uint32_t netmask) = nullptr;
    int (*setfilter)(pcap* handle, bpf_program* program) = nullptr;
    void (*freecode)(bpf_program* program) = nullptr;
    int (*sendpacket)(pcap* handle, const unsigned char* data, int size) = nullptr;

    bool Loaded() const { return findalldevs != nullptr; }
};

// wpcap.dll, loaded once from the system folder (where Npcap installs it, or its own folder
// beside it); every entry point the program needs must be there, or none is used.
const Library& Load();

// The library of that file name, from the system folder, on the same terms; one that is not
// there (or lacks an entry point) gives a library with no entry points. The library stays
// loaded for the life of the process.
Library LoadFrom(const wchar_t* name);

}  // namespace wpcap

// The capture driver over `library`; SystemCaptureDriver() is the one over wpcap::Load().
std::unique_ptr<CaptureDriver> MakeWpcapCaptureDriver(const wpcap::Library& library);
