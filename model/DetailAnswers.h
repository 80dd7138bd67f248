#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "model/AddressText.h"
#include "model/CameraInfo.h"

// What a camera's answers to the detail questions may put into its row. The answer is hostile
// like everything from the wire: a gateway is kept only as a dotted quad, a DHCP state only as
// "on" or "off" (with a line end after it at most, which the row holds as blanks); anything
// else is not read, and the row shows it so.

namespace detail_answers {

inline std::string_view WithoutTrailingBlanks(const char* field, std::size_t capacity) {
    std::size_t length = strnlen(field, capacity);
    while (length > 0 && field[length - 1] == ' ') --length;
    return {field, length};
}

}  // namespace detail_answers

// The row's gateway answer: a dotted quad stays (its trailing blanks cut) and gives the row its
// gateway number; anything else is cleared, and the row has no gateway.
inline void CheckGatewayAnswer(CAMERA_INFO& row) {
    const std::string_view answer =
        detail_answers::WithoutTrailingBlanks(row.szGateway, sizeof row.szGateway);
    const std::optional<std::uint32_t> gateway = ParseIpv4(answer);
    if (!gateway) {
        std::memset(row.szGateway, 0, sizeof row.szGateway);
        row.dwGateway = 0;
        return;
    }
    // The address's own text is the answer's, the dotted quad being written one way alone.
    SetCameraGateway(row, *gateway);
}

// The row's DHCP answer: "on" or "off" sets the state and stays (its trailing blanks cut);
// anything else is cleared and leaves the state unknown.
inline void CheckDhcpAnswer(CAMERA_INFO& row) {
    const std::string_view answer =
        detail_answers::WithoutTrailingBlanks(row.szDhcp, sizeof row.szDhcp);
    row.nDhcpState = answer == "on"    ? CAMERA_INFO::kDhcpOn
                     : answer == "off" ? CAMERA_INFO::kDhcpOff
                                       : CAMERA_INFO::kDhcpUnknown;
    const std::size_t kept = row.nDhcpState == CAMERA_INFO::kDhcpUnknown ? 0 : answer.size();
    std::memset(row.szDhcp + kept, 0, sizeof row.szDhcp - kept);
}
