#pragma once

#include <cstddef>

// Base64 with the standard alphabet and "=" fill, no line breaks: the source bytes up to their
// NUL. The output is NUL-terminated and never longer than capacity - 1 characters; when it would
// not fit it is cut at a whole group of four. Returns destination (nullptr when capacity is 0).
char* EncodeBase64(const char* source, char* destination, std::size_t capacity);

// Characters the encoding of length source bytes takes, without the NUL.
constexpr std::size_t Base64Length(std::size_t length) {
    return (length + 2) / 3 * 4;
}
