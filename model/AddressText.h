#pragma once

// IPv4 and MAC addresses as text, read and written here alone. An IPv4 address is a number in
// host order (192.168.0.20 is 0xC0A80014); a MAC address is its six bytes as sent.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using MacAddress = std::array<std::uint8_t, 6>;

namespace address_text {

inline int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace address_text

// "192.168.0.20" as a user types it and the system writes it: four decimal fields of 0 to 255
// without leading zeros, nothing before or after; nothing for any other text.
inline std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
    std::uint32_t address = 0;
    std::size_t at = 0;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        unsigned value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[at] - '0');
            ++at;
        }
        const std::size_t digits = at - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
        address = (address << 8) | value;
    }
    if (at != text.size()) return std::nullopt;
    return address;
}

// "192.168.0.20".
inline std::string Ipv4Text(std::uint32_t address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift < 24) text += '.';
        text += std::to_string((address >> shift) & 0xFFu);
    }
    return text;
}

// The mask of a prefix length (host order). The length may come from a camera's own answer and
// be anything: 0 or less is no mask, 32 or more the whole word, never a shift past it.
inline std::uint32_t PrefixMask(int prefixLength) {
    if (prefixLength <= 0) return 0u;
    if (prefixLength >= 32) return 0xFFFFFFFFu;
    return 0xFFFFFFFFu << (32 - prefixLength);
}

// The four numbers of an address as a camera may write it, to order such texts: blanks before
// a number, any number of digits (a value beyond 32 bits counts as the largest), anything after
// the fourth; all four 0 when the text has not four numbers joined by dots.
inline std::array<std::uint32_t, 4> ReadIpv4Fields(std::string_view text) {
    std::array<std::uint32_t, 4> fields{};
    std::size_t at = 0;
    for (auto& field : fields) {
        if (&field != fields.data()) {
            if (at >= text.size() || text[at] != '.') return {};
            ++at;
        }
        while (at < text.size() && address_text::IsBlank(text[at])) ++at;
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return {};
        std::uint64_t value = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
            if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
        }
        field = static_cast<std::uint32_t>(value);
    }
    return fields;
}

// Six pairs of hex digits of either case joined by one of `separators`, the same one
// throughout ("02-00-5e-10-00-01", "02:00:5E:10:00:01"); nothing for any other text.
inline std::optional<MacAddress> ParseMac(std::string_view text,
                                          std::string_view separators = "-:") {
    MacAddress mac{};
    if (text.size() != mac.size() * 3 - 1) return std::nullopt;
    if (separators.find(text[2]) == std::string_view::npos) return std::nullopt;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const int high = address_text::HexValue(text[i * 3]);
        const int low = address_text::HexValue(text[i * 3 + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        if (i + 1 < mac.size() && text[i * 3 + 2] != text[2]) return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

// "02-00-5e-10-00-01", as the list shows MAC addresses.
inline std::string MacText(const MacAddress& mac) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0) text += '-';
        text += kDigits[mac[i] >> 4];
        text += kDigits[mac[i] & 0x0F];
    }
    return text;
}
