// libFuzzer target: any frame read as ARP must be read within its length, and whatever the
// reader accepts must be what the bytes say: the fields at their offsets, a request or a reply.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lan/ArpFrame.h"

namespace {

std::uint32_t U32At(const std::vector<std::uint8_t>& f, std::size_t at) {
    return static_cast<std::uint32_t>(f[at]) << 24 | static_cast<std::uint32_t>(f[at + 1]) << 16 |
           static_cast<std::uint32_t>(f[at + 2]) << 8 | f[at + 3];
}

bool MacAt(const std::vector<std::uint8_t>& f, std::size_t at, const MacAddress& mac) {
    for (std::size_t i = 0; i < mac.size(); ++i)
        if (f[at + i] != mac[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so the sanitizer sees any read beyond the frame.
    const std::vector<std::uint8_t> frame(data, data + size);
    const auto message = ParseArpFrame(frame);
    if (!message) return 0;
    if (frame.size() < kArpFrameSize) __builtin_trap();
    if (frame[12] != 0x08 || frame[13] != 0x06) __builtin_trap();
    if (message->operation != kArpRequest && message->operation != kArpReply) __builtin_trap();
    if (!MacAt(frame, 22, message->senderMac) || !MacAt(frame, 32, message->targetMac))
        __builtin_trap();
    if (U32At(frame, 28) != message->senderIp || U32At(frame, 38) != message->targetIp)
        __builtin_trap();
    // A probe for the same address from the same sender reads back as that probe.
    const auto probe = BuildArpProbe(message->senderMac, message->targetIp);
    const auto again = ParseArpFrame(probe);
    if (!again || again->operation != kArpRequest || again->senderIp != 0 ||
        again->targetIp != message->targetIp || again->senderMac != message->senderMac)
        __builtin_trap();
    // The MAC text reads back as the same bytes.
    if (ParseMac(MacText(message->senderMac)) != message->senderMac) __builtin_trap();
    return 0;
}
