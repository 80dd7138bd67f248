#include "lan/TemporaryAddressChoice.h"

#include <algorithm>
#include <random>

#include "model/AddressText.h"

namespace {

constexpr std::uint32_t kLinkLocalNet = 0xA9FE0000u;    // 169.254.0.0
constexpr std::uint32_t kLinkLocalFirst = 0xA9FE0100u;  // 169.254.1.0
constexpr std::uint32_t kLinkLocalLast = 0xA9FEFEFFu;   // 169.254.254.255
constexpr int kLinkLocalPrefix = 16;
// Subnets of fewer usable addresses than this are shuffled whole rather than drawn from.
constexpr std::uint32_t kEnumeratedRange = 4096;

bool Avoided(const TemporaryAddressQuestion& question, std::uint32_t address) {
    if (address == question.camera || (question.gateway != 0 && address == question.gateway))
        return true;
    return std::find(question.avoid.begin(), question.avoid.end(), address) != question.avoid.end();
}

}  // namespace

bool IsLinkLocal(std::uint32_t address) {
    return (address & PrefixMask(kLinkLocalPrefix)) == kLinkLocalNet;
}

int TemporaryPrefixLength(const TemporaryAddressQuestion& question) {
    if (!IsLinkLocal(question.camera)) return question.prefixLength;
    // A camera that tells a subnet within the link-local one (169.254.10.0/24) reaches only
    // that subnet; a shorter prefix, or none, means the link-local subnet itself.
    return question.prefixLength > kLinkLocalPrefix && question.prefixLength <= 32
               ? question.prefixLength
               : kLinkLocalPrefix;
}

namespace {

// Distinct random addresses of the link-local usable range within the camera's own subnet,
// the same for the same seed.
std::vector<std::uint32_t> LinkLocalCandidates(const TemporaryAddressQuestion& question,
                                               int limit) {
    std::vector<std::uint32_t> candidates;
    const int prefix = TemporaryPrefixLength(question);
    if (prefix >= 32) return candidates;
    const std::uint32_t mask = PrefixMask(prefix);
    const std::uint32_t network = question.camera & mask;
    const std::uint32_t broadcast = network | ~mask;
    const std::uint32_t first = std::max(kLinkLocalFirst, prefix == 31 ? network : network + 1);
    const std::uint32_t last = std::min(kLinkLocalLast, prefix == 31 ? broadcast : broadcast - 1);
    if (first > last) return candidates;  // 169.254.0.0/24 and 169.254.255.0/24 are reserved
    std::mt19937 random(question.seed);
    if (last - first < kEnumeratedRange) {
        // A small subnet: every usable address in a random order, none missed by chance.
        std::vector<std::uint32_t> all;
        for (std::uint32_t address = first; address <= last; ++address)
            if (!Avoided(question, address)) all.push_back(address);
        std::shuffle(all.begin(), all.end(), random);
        if (static_cast<int>(all.size()) > limit) all.resize(static_cast<std::size_t>(limit));
        return all;
    }
    std::uniform_int_distribution<std::uint32_t> pick(first, last);
    // Far more draws than candidates: a repeat or an avoided address is only skipped.
    for (int draw = 0; draw < limit * 16 && static_cast<int>(candidates.size()) < limit; ++draw) {
        const std::uint32_t address = pick(random);
        if (Avoided(question, address) ||
            std::find(candidates.begin(), candidates.end(), address) != candidates.end())
            continue;
        candidates.push_back(address);
    }
    return candidates;
}

}  // namespace

std::vector<std::uint32_t> TemporaryAddressCandidates(const TemporaryAddressQuestion& question,
                                                      int limit) {
    std::vector<std::uint32_t> candidates;
    if (limit <= 0) return candidates;

    if (IsLinkLocal(question.camera)) return LinkLocalCandidates(question, limit);

    const int prefix = question.prefixLength;
    if (prefix < 1 || prefix >= 32) return candidates;
    const std::uint32_t mask = PrefixMask(prefix);
    const std::uint32_t network = question.camera & mask;
    const std::uint32_t broadcast = network | ~mask;
    // A /31 is a point-to-point subnet: both of its addresses are hosts.
    const std::uint32_t top = prefix == 31 ? broadcast : broadcast - 1;
    const std::uint32_t bottom = prefix == 31 ? network : network + 1;
    for (std::uint32_t address = top;; --address) {
        if (!Avoided(question, address)) candidates.push_back(address);
        if (address == bottom || static_cast<int>(candidates.size()) == limit) break;
    }
    return candidates;
}

std::optional<std::uint32_t> ChooseTemporaryAddress(
    const TemporaryAddressQuestion& question, int limit,
    const std::function<bool(std::uint32_t)>& isFree) {
    for (const std::uint32_t candidate : TemporaryAddressCandidates(question, limit)) {
        if (isFree(candidate)) return candidate;
    }
    return std::nullopt;
}
