#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/CaptureDriver.h"
#include "platform/DebugLog.h"

// The capture driver over a pcap-shaped library, the same on every system: the slot table, the
// adapter list, opening, reading and closing. Each system gives the library through `Api`:
//   Handle, Device, Header, Program           the library's own types
//   SockaddrIn, kFamilyInet, kFamilyUnspec     the system's IPv4 address and family numbers
//   kErrbufSize, kNetmaskUnknown               the library's constants
//   FindAllDevs, FreeAllDevs, Close, NextEx,   its calls (FindAllDevs fails, -1, also when the
//   Compile, SetFilter, FreeCode               library is not there)
//   Open(name, why)                            an adapter opened for non-blocking reads, or null
//                                              with what the library said of it in `why`
// and waits for frames its own way (WaitForFrames, over ForEachOpen). The driver holds its own
// `Api`, so that a library loaded at run time is the one it was made with.
namespace pcap_capture {

// Only IPv4/UDP frames can carry a camera's answer; the driver drops the rest before they are
// copied to us. The same test is made again on every frame read.
inline constexpr char kCaptureFilter[] = "ether proto 0x0800 and ether[23] = 17";

// The library's message in an error buffer of `size` bytes, which it may have left without its
// end; one line, cut at the first line end.
inline std::string ErrorText(const char* errbuf, std::size_t size) {
    std::string text(errbuf, std::find(errbuf, errbuf + size, '\0'));
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

inline constexpr int kSnapshotLength = 65535;
inline constexpr int kPromiscuous = 1;
inline constexpr int kReadTimeoutMs = 20;

template <typename Api>
class Driver : public CaptureDriver {
  public:
    // `api` is the library the driver calls: a system whose library is found at run time
    // hands in the one it loaded. The debug lines go to `debug`.
    explicit Driver(Api api = Api{}, DebugLog& debug = SystemDebugLog())
        : m_api(std::move(api)), m_debug(debug) {}
    ~Driver() override {
        for (int slot = 0; slot < kCaptureSlots; ++slot) {
            std::lock_guard<std::mutex> lock(m_slotMutex[slot]);
            if (m_handles[slot] != nullptr) m_api.Close(m_handles[slot]);
            m_handles[slot] = nullptr;
        }
    }

    int EnumAdapter(std::uint32_t* addresses, char (*names)[kAdapterNameSize], int& count,
                    int capacity) override {
        char errbuf[Api::kErrbufSize] = {};
        typename Api::Device* devices = nullptr;
        if (m_api.FindAllDevs(&devices, errbuf) == -1) {
            DebugOutput(m_debug, "EnumAdapter: pcap_findalldevs Error\n");
            return Fail(ERR_FINDALLDEVS);
        }
        for (typename Api::Device* dev = devices; dev != nullptr; dev = dev->next) {
            const char* name = dev->name != nullptr ? dev->name : "";
            DebugOutput(m_debug, "nic(%d): %s, %s\n", count, name,
                        dev->description != nullptr ? dev->description : "");
            const unsigned char* candidate = nullptr;
            for (auto* a = dev->addresses; a != nullptr; a = a->next) {
                const int family = a->addr != nullptr ? a->addr->sa_family : Api::kFamilyUnspec;
                DebugOutput(m_debug, "nic(%d): sa_family = %d\n", count, family);
                if (family != Api::kFamilyInet) continue;
                candidate = reinterpret_cast<const unsigned char*>(
                    &reinterpret_cast<const typename Api::SockaddrIn*>(a->addr)->sin_addr.s_addr);
                if (!IsZero(candidate)) {
                    DebugOutput(m_debug, "nic(%d): %d:%d:%d:%d\n", count, candidate[0],
                                candidate[1], candidate[2], candidate[3]);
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
        m_api.FreeAllDevs(devices);
        return 1;
    }

    int OpenAdapter(const char* name, int slot) override {
        t_openErrorText.clear();
        if (!IsSlot(slot)) return Fail(ERR_OPEN_LIVE);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        if (m_handles[slot] != nullptr) return Fail(ERR_SLOT_IN_USE);
        if (name == nullptr) return Fail(ERR_OPEN_LIVE);

        typename Api::Handle* handle = m_api.Open(name, t_openErrorText);
        if (handle == nullptr) return Fail(ERR_OPEN_LIVE);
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
        m_api.Close(m_handles[slot]);
        m_handles[slot] = nullptr;
        return 1;
    }

    int ReadPacket(std::uint8_t* buffer, int& length, int slot) override {
        length = 0;
        if (!IsSlot(slot)) return Fail(ERR_SLOT_CLOSED);
        std::lock_guard<std::mutex> slotLock(m_slotMutex[slot]);
        typename Api::Handle* handle = m_handles[slot];
        if (handle == nullptr) return Fail(ERR_SLOT_CLOSED);

        typename Api::Header* header = nullptr;
        const unsigned char* data = nullptr;
        const int r = m_api.NextEx(handle, &header, &data);
        if (r < 0) return Fail(ERR_RECEIVE);
        if (r == 0 || header == nullptr || data == nullptr) return 1;
        const std::uint32_t n = std::min<std::uint32_t>(header->caplen, kSnapshotLength);
        std::memcpy(buffer, data, n);
        length = static_cast<int>(n);
        return 1;
    }

    int LastError() const override { return t_lastError; }
    std::string LastOpenErrorText() const override { return t_openErrorText; }

  protected:
    // Calls visit(handle) for each open slot of `slotList`, under that slot's lock, while visit
    // returns true.
    template <typename Visit>
    void ForEachOpen(const int* slotList, int count, Visit visit) {
        for (int i = 0; i < count; ++i) {
            if (!IsSlot(slotList[i])) continue;
            std::lock_guard<std::mutex> slotLock(m_slotMutex[slotList[i]]);
            if (m_handles[slotList[i]] == nullptr) continue;
            if (!visit(m_handles[slotList[i]])) return;
        }
    }

  private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kCaptureSlots; }
    static bool IsZero(const unsigned char* a) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

    static int Fail(int code) {
        t_lastError = code;
        return 0;
    }

    // Caller holds m_compileMutex. A link type the filter does not fit (no Ethernet header) is
    // captured unfiltered; every frame is still checked when it is read.
    void InstallFilter(typename Api::Handle* handle) {
        typename Api::Program program{};
        if (m_api.Compile(handle, &program, kCaptureFilter, 1, Api::kNetmaskUnknown) != 0) return;
        m_api.SetFilter(handle, &program);
        m_api.FreeCode(&program);
    }

    Api m_api;
    DebugLog& m_debug;
    static inline thread_local int t_lastError = 0;
    static inline thread_local std::string t_openErrorText;

    // Lock order: a slot's mutex before m_compileMutex.
    std::mutex m_slotMutex[kCaptureSlots];
    typename Api::Handle* m_handles[kCaptureSlots] = {};
    // The filter compiler is not known to be safe on two threads at once.
    std::mutex m_compileMutex;
};

}  // namespace pcap_capture
