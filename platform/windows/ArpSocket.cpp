// ARP frames through the capture library: it sends whole frames (pcap_sendpacket) and hands
// over those the wire brings.
#include "platform/ArpSocket.h"

#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/windows/CaptureDevices.h"
#include "platform/windows/NetAdapters.h"
#include "platform/windows/Wpcap.h"

namespace {

constexpr int kSnapshotLength = 2048;
constexpr int kReadTimeoutMs = 10;
constexpr DWORD kPollMs = 1;

class PcapArpSocket final : public ArpSocket {
  public:
    PcapArpSocket(wpcap::pcap* handle, MacAddress mac) : m_handle(handle), m_mac(mac) {}
    ~PcapArpSocket() override { wpcap::Load().close(m_handle); }
    PcapArpSocket(const PcapArpSocket&) = delete;
    PcapArpSocket& operator=(const PcapArpSocket&) = delete;

    MacAddress InterfaceMac() const override { return m_mac; }

    bool Send(std::span<const std::uint8_t> frame) override {
        if (frame.size() < 14) return false;
        return wpcap::Load().sendpacket(m_handle, frame.data(), static_cast<int>(frame.size())) ==
               0;
    }

    int Receive(std::span<std::uint8_t> buffer, int timeoutMs) override {
        using Steady = std::chrono::steady_clock;
        const auto deadline = Steady::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        const wpcap::Library& lib = wpcap::Load();
        for (;;) {
            wpcap::pcap_pkthdr* header = nullptr;
            const unsigned char* data = nullptr;
            const int r = lib.next_ex(m_handle, &header, &data);
            if (r < 0) return -1;
            if (r > 0 && header != nullptr && data != nullptr) {
                const std::size_t n = std::min<std::size_t>(header->caplen, buffer.size());
                std::memcpy(buffer.data(), data, n);
                return static_cast<int>(n);
            }
            if (Steady::now() >= deadline) return 0;
            Sleep(kPollMs);
        }
    }

  private:
    wpcap::pcap* m_handle;
    MacAddress m_mac;
};

class PcapArpNetwork final : public ArpNetwork {
  public:
    std::unique_ptr<ArpSocket> Open(std::uint32_t ifIndex) override {
        if (ifIndex == 0) return nullptr;
        std::vector<NetAdapter> adapters;
        if (!ReadNetAdapters(adapters)) return nullptr;
        const auto adapter =
            std::find_if(adapters.begin(), adapters.end(),
                         [&](const NetAdapter& a) { return a.ifIndex == ifIndex; });
        if (adapter == adapters.end() || !adapter->ethernet) return nullptr;
        const std::string device = CaptureDeviceFor(adapter->guid);
        const wpcap::Library& lib = wpcap::Load();
        if (device.empty() || !lib.Loaded()) return nullptr;

        char errbuf[wpcap::kErrbufSize] = {};
        wpcap::pcap* handle =
            lib.open_live(device.c_str(), kSnapshotLength, 0, kReadTimeoutMs, errbuf);
        if (handle == nullptr) return nullptr;
        // ARP frames from the wire only: the driver also shows this machine's own frames, its
        // own probes among them.
        const MacAddress& mac = adapter->mac;
        char filter[96];
        std::snprintf(filter, sizeof filter, "arp and not ether src %02x:%02x:%02x:%02x:%02x:%02x",
                      mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
        wpcap::bpf_program program{};
        const bool filtered = lib.setnonblock(handle, 1, errbuf) == 0 &&
                              lib.compile(handle, &program, filter, 1, wpcap::kNetmaskUnknown) == 0;
        if (filtered) {
            const bool set = lib.setfilter(handle, &program) == 0;
            lib.freecode(&program);
            if (set) return std::make_unique<PcapArpSocket>(handle, mac);
        }
        lib.close(handle);
        return nullptr;
    }
};

}  // namespace

ArpNetwork& SystemArpNetwork() {
    static PcapArpNetwork network;
    return network;
}
