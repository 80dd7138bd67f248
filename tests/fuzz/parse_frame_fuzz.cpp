// libFuzzer target: any captured bytes must leave the camera table consistent and never be
// read past their length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "discovery/Capture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CameraTable table;
    // A copy of exactly `size` bytes, so the sanitizer sees any read beyond the frame.
    std::vector<std::uint8_t> frame(data, data + size);
    const int result = ParseFrame(table, frame);
    if (result != 0 && result != -1 && result != kReplyImpossibleSource) __builtin_trap();
    int used = 0;
    for (const auto& row : table.m_cameraTable) {
        if (!row.IsValid()) break;
        ++used;
        if (std::memchr(row.szModel, 0, sizeof row.szModel) == nullptr) __builtin_trap();
        if (std::strlen(row.szMac) != 17 || row.szModel[0] == '\0') __builtin_trap();
    }
    // Rows in use form a prefix of the table.
    for (int k = used; k < kCameraRows; ++k)
        if (table.m_cameraTable[k].IsValid()) __builtin_trap();
    if (used == kCameraRows) table.ClearRows();
    return 0;
}
