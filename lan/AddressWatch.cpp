#include "lan/AddressWatch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lan/ArpFrame.h"

namespace {

// Frames longer than an ARP frame are only padding or trailers; their start is all we read.
constexpr std::size_t kReceiveBuffer = 128;

class Deadline {
  public:
    Deadline(Clock& clock, int ms) : m_clock(clock), m_end(clock.MonotonicMs() + ms) {}
    int LeftMs() const {
        return static_cast<int>(std::max<std::int64_t>(0, m_end - m_clock.MonotonicMs()));
    }

  private:
    Clock& m_clock;
    std::int64_t m_end;
};

// Calls onMessage for each ARP message that arrives within ms; stops early when onMessage
// returns true (true then) or when stop is set.
template <class OnMessage>
bool Listen(ArpSocket& socket, Clock& clock, int ms, const std::atomic<bool>& stop, int sliceMs,
            OnMessage onMessage) {
    const Deadline deadline(clock, ms);
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    for (int left = deadline.LeftMs(); left > 0 && !stop.load(); left = deadline.LeftMs()) {
        const int n = socket.Receive(buffer, std::min(left, sliceMs));
        if (n < 0) {
            // A broken socket hears nothing more; the time still passes as promised.
            clock.SleepMs(std::min(left, sliceMs));
            continue;
        }
        if (n == 0) continue;
        const auto message = ParseArpFrame(
            std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        if (message && onMessage(*message)) return true;
    }
    return false;
}

}  // namespace

std::optional<MacAddress> FindAddressHolder(ArpSocket& socket, Clock& clock, std::uint32_t address,
                                            const MacAddress& cameraMac,
                                            const std::atomic<bool>& stop,
                                            const AddressWatchTiming& timing) {
    const MacAddress ownMac = socket.InterfaceMac();
    const auto probe = BuildArpProbe(ownMac, address);
    std::optional<MacAddress> holder;
    const auto claims = [&](const ArpMessage& m) {
        if (m.senderMac == cameraMac || m.senderMac == ownMac) return false;
        // Speaking from the address, or probing for it at the same time (RFC 5227, 2.1.1).
        const bool fromAddress = m.senderIp == address;
        const bool probingForIt =
            m.operation == kArpRequest && m.senderIp == 0 && m.targetIp == address;
        if (!fromAddress && !probingForIt) return false;
        holder = m.senderMac;
        return true;
    };
    for (int i = 0; i < timing.probeCount && !stop.load(); ++i) {
        socket.Send(probe);
        const int listenMs =
            i + 1 < timing.probeCount ? timing.probeIntervalMs : timing.lastListenMs;
        if (Listen(socket, clock, listenMs, stop, timing.receiveSliceMs, claims)) return holder;
    }
    return std::nullopt;
}

CameraWatch WatchForCamera(ArpSocket& socket, Clock& clock, std::uint32_t address,
                           const MacAddress& cameraMac, int waitMs, const std::atomic<bool>& stop,
                           const AddressWatchTiming& timing) {
    const auto probe = BuildArpProbe(socket.InterfaceMac(), address);
    const auto isCamera = [&](const ArpMessage& m) {
        return m.senderIp == address && m.senderMac == cameraMac;
    };
    const Deadline deadline(clock, waitMs);
    for (int left = deadline.LeftMs(); left > 0; left = deadline.LeftMs()) {
        if (stop.load()) return CameraWatch::Stopped;
        socket.Send(probe);
        if (Listen(socket, clock, std::min(left, timing.watchIntervalMs), stop,
                   timing.receiveSliceMs, isCamera))
            return CameraWatch::Seen;
    }
    return stop.load() ? CameraWatch::Stopped : CameraWatch::TimedOut;
}

std::vector<std::vector<MacAddress>> FindAddressHolders(ArpSocket& socket, Clock& clock,
                                                        std::span<const std::uint32_t> addresses,
                                                        const std::atomic<bool>& stop,
                                                        const AddressWatchTiming& timing) {
    std::vector<std::vector<MacAddress>> heard(addresses.size());
    if (addresses.empty()) return heard;
    const MacAddress ownMac = socket.InterfaceMac();
    const auto note = [&](std::uint32_t address, const MacAddress& mac) {
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (addresses[i] != address) continue;
            if (std::find(heard[i].begin(), heard[i].end(), mac) == heard[i].end())
                heard[i].push_back(mac);
        }
    };
    const auto claims = [&](const ArpMessage& m) {
        if (m.senderMac == ownMac) return false;
        // Speaking from an address, or probing for it at the same time (RFC 5227, 2.1.1).
        if (m.senderIp != 0) note(m.senderIp, m.senderMac);
        if (m.operation == kArpRequest && m.senderIp == 0) note(m.targetIp, m.senderMac);
        // Every answer is heard out: which of them is a camera of the caller's is its own
        // business.
        return false;
    };
    for (int i = 0; i < timing.probeCount && !stop.load(); ++i) {
        for (const std::uint32_t address : addresses) socket.Send(BuildArpProbe(ownMac, address));
        const int listenMs =
            i + 1 < timing.probeCount ? timing.probeIntervalMs : timing.lastListenMs;
        Listen(socket, clock, listenMs, stop, timing.receiveSliceMs, claims);
    }
    return heard;
}
