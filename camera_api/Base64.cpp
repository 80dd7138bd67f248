#include "camera_api/Base64.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

char* EncodeBase64(const char* source, char* destination, std::size_t capacity) {
    if (destination == nullptr || capacity == 0) return nullptr;
    const auto* in = reinterpret_cast<const unsigned char*>(source != nullptr ? source : "");
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(in));
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; i += 3) {
        // Only whole groups of four are written, so a cut output is still valid Base64.
        if (out + 4 > capacity - 1) break;
        const std::size_t left = length - i;
        const unsigned b0 = in[i];
        const unsigned b1 = left > 1 ? in[i + 1] : 0;
        const unsigned b2 = left > 2 ? in[i + 2] : 0;
        destination[out++] = kAlphabet[b0 >> 2];
        destination[out++] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        destination[out++] = left > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        destination[out++] = left > 2 ? kAlphabet[b2 & 0x3F] : '=';
    }
    destination[out] = '\0';
    return destination;
}
