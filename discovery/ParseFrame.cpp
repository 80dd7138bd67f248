#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "discovery/CameraText.h"
#include "discovery/Capture.h"

namespace {

constexpr std::string_view kReplyKey = "system.id=";
constexpr std::string_view kReplyEnd = "&200 OK\r\n";

// Decimal conversion as the camera writes the prefix: leading blanks, an optional sign,
// digits; 0 when there are none. Saturates instead of overflowing.
int ParsePrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFF) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return static_cast<int>(value);
}

}  // namespace

int ParseFrame(CameraTable& table, const std::uint8_t* frame, std::uint32_t length,
               std::uint32_t ifIndex, const RowEntered& onEntered) {
    // The two tests need bytes 12, 13 and 23; a shorter frame cannot be IPv4/UDP.
    if (frame == nullptr || length < 24) return -1;
    if (((frame[12] << 8) | frame[13]) != 0x0800) return -1;
    if (frame[23] != 17) return -1;
    // The addresses need bytes up to 29; a frame cut before them carries no reply.
    if (length < 30) return 0;

    char mac[18];
    std::snprintf(mac, sizeof mac, "%2.2x-%2.2x-%2.2x-%2.2x-%2.2x-%2.2x", frame[6], frame[7],
                  frame[8], frame[9], frame[10], frame[11]);
    char ip[16];
    std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", frame[26], frame[27], frame[28], frame[29]);

    const std::string_view bytes(reinterpret_cast<const char*>(frame), length);
    const std::size_t key = bytes.find(kReplyKey);
    if (key == std::string_view::npos) return 0;

    std::string_view value = bytes.substr(key + kReplyKey.size());
    value = value.substr(0, value.find('\0'));
    const std::size_t end = value.find(kReplyEnd);
    if (end == std::string_view::npos) return 0;
    value = value.substr(0, end);

    const std::size_t open = value.rfind('(');
    const std::string_view model =
        open == std::string_view::npos ? std::string_view() : value.substr(0, open);
    const std::size_t slash = value.rfind('/');
    std::string_view tail = slash == std::string_view::npos ? value : value.substr(slash + 1);
    const std::size_t close = tail.find(')');
    tail = close == std::string_view::npos ? std::string_view() : tail.substr(0, close);
    const int prefix = ParsePrefix(tail);

    if (model.empty()) return 0;

    for (auto& row : table.m_cameraTable) {
        if (std::string_view(row.szIp) == ip && std::string_view(row.szMac) == mac) return 0;
        if (row.IsValid()) continue;
        CopyText(row.szIp, ip);
        CopyText(row.szMac, mac);
        // A name of 32 characters or more is cut to the field's 31.
        CopyCameraText(row.szModel, model);
        row.nPrefixLen = prefix;
        row.dwIfIndex = ifIndex;
        // Once valid, the row's other fields may be written by the detail questions: what is
        // told is the row as entered here.
        const CAMERA_INFO entered = row;
        row.nValid.store(1, std::memory_order_release);
        if (onEntered) onEntered(static_cast<int>(&row - table.m_cameraTable), entered);
        return 0;
    }
    return kReplyDropped;  // all rows in use
}
