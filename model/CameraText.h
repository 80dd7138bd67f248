#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// One character at the start of a camera's text: its code point and how many bytes its UTF-8
// form takes (1 to 4); a length of 0 when the bytes there are no well-formed UTF-8.
struct CameraTextChar {
    std::size_t length = 0;
    char32_t codePoint = 0;
};

inline CameraTextChar DecodeCameraTextChar(std::string_view text) {
    CameraTextChar c;
    if (text.empty()) return c;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        c.length = 1;
        c.codePoint = lead;
        return c;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c.codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c.codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c.codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) return {};
        c.codePoint = (c.codePoint << 6) | (next & 0x3Fu);
    }
    if (c.codePoint < smallest || c.codePoint > 0x10FFFF ||
        (c.codePoint >= 0xD800 && c.codePoint <= 0xDFFF))
        return {};
    c.length = length;
    return c;
}

// The characters that turn the direction of the text around them: the marks (U+200E LRM,
// U+200F RLM, U+061C ALM), embeddings, overrides and isolates. A model name holding any of them
// would show in another order than its bytes.
inline bool IsBidiControl(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// A camera's own text as it may enter the camera table: every control character (below 0x20,
// 0x7F, and the direction controls) becomes a blank, so nothing a camera sends can break a line
// of the list or of the CSV copy or show its characters in another order; each byte that is no
// well-formed UTF-8 becomes "?", so every front-end and the CSV copy show the same text. Cut
// to at most capacity - 1 bytes, never inside a character, and NUL-terminated; nothing is
// written when capacity is 0.
inline void CopyCameraText(char* destination, std::size_t capacity, std::string_view text) {
    if (destination == nullptr || capacity == 0) return;
    const std::size_t room = capacity - 1;
    std::size_t out = 0;
    std::size_t in = 0;
    while (in < text.size() && out < room) {
        const CameraTextChar c = DecodeCameraTextChar(text.substr(in));
        if (c.length == 0) {
            destination[out++] = '?';
            ++in;
        } else if (c.codePoint < 0x20 || c.codePoint == 0x7F || IsBidiControl(c.codePoint)) {
            destination[out++] = ' ';
            in += c.length;
        } else {
            if (out + c.length > room) break;
            std::memcpy(destination + out, text.data() + in, c.length);
            out += c.length;
            in += c.length;
        }
    }
    destination[out] = '\0';
}

// The same into a fixed field of a camera row, whose bytes behind the text are cleared.
template <std::size_t N>
void CopyCameraText(char (&field)[N], std::string_view text) {
    std::memset(field, 0, N);
    CopyCameraText(field, N, text);
}
