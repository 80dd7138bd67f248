#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// A camera's own text as it may enter the camera table: every control character (below 0x20,
// and 0x7F) becomes a blank, so nothing a camera sends can break a line of the list or of the
// CSV copy. Cut to capacity - 1 bytes and NUL-terminated; nothing is written when capacity is 0.
inline void CopyCameraText(char* destination, std::size_t capacity, std::string_view text) {
    if (destination == nullptr || capacity == 0) return;
    const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        destination[i] = c < 0x20 || c == 0x7F ? ' ' : text[i];
    }
    destination[n] = '\0';
}

// The same into a fixed field of a camera row, whose bytes behind the text are cleared.
template <std::size_t N>
void CopyCameraText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    CopyCameraText(field, N, text);
}
