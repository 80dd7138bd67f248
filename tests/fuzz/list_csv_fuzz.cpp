// libFuzzer target: any discovery replies, through the frame parser into the camera table, the
// list a front-end shows from the rows the core reports, and the CSV copy built from the table.
// No camera (IP address and MAC address) is listed twice, no cell holds a control character,
// and the CSV reads back (RFC 4180) into the list's cells, a cell that a spreadsheet would run
// as a formula with its leading apostrophe.
//
// Input: records of a selector byte and a length byte, then that many bytes. Selector bit 7
// set: the bytes are a whole frame; clear: they are the payload of a camera's UDP frame, with
// the MAC address chosen by bits 0-2 and the IP address by bits 3-5 (so that the same camera
// answers more than once).
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "discovery/Capture.h"
#include "res/Texts.h"
#include "result_list/Csv.h"
#include "result_list/ListText.h"
#include "support/Frames.h"
#include "support/ListHeaders.h"
#include "support/RecordingSink.h"
#include "support/Rfc4180.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool IsFormulaStart(const std::string& text) {
    return !text.empty() && text != "-" &&
           (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CameraTable table;
    table.ClearRows();
    std::size_t at = 0;
    for (int frames = 0; at + 2 <= size && frames < 300; ++frames) {
        const std::uint8_t selector = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* bytes = data + at + 2;
        at += 2 + length;
        std::vector<std::uint8_t> frame;
        if ((selector & 0x80) != 0) {
            frame.assign(bytes, bytes + length);
        } else {
            const std::array<std::uint8_t, 6> mac = {0x02, 0x00, 0x00,
                                                     0x00, 0x00, std::uint8_t(selector & 7)};
            const std::array<std::uint8_t, 4> ip = {10, 0, 0, std::uint8_t((selector >> 3) & 7)};
            frame = UdpFrame(mac, ip, std::string(bytes, bytes + length));
        }
        ParseFrame(table, frame);
    }

    // The list as the completion pass reports it: each row in use once, rows in use first.
    RecordingSink sink(LANG_ENGLISH);
    const std::vector<std::string>& headers = kEnglishHeaders;
    int count = 0;
    for (int d = 0; d < kCameraRows && table.m_cameraTable[d].IsValid(); ++d) {
        sink.RowChanged(d, table.m_cameraTable[d]);
        count = d + 1;
    }
    table.m_nCameraCount = count;

    const auto items = sink.Items();
    Check(static_cast<int>(items.size()) == count);
    std::set<std::pair<std::string, std::string>> cameras;
    for (const auto& item : items) {
        Check(cameras.insert({item[2], item[4]}).second);
        for (const std::string& cell : item) {
            for (const char c : cell)
                Check(static_cast<unsigned char>(c) >= 0x20 &&
                      static_cast<unsigned char>(c) != 0x7F);
        }
    }

    const auto records = ParseRfc4180(BuildCsv(table, LANG_ENGLISH));
    Check(records.has_value());
    Check(records->size() == items.size() + 1);
    for (std::size_t r = 0; r < records->size(); ++r) {
        const std::vector<std::string>& shown = r == 0 ? headers : items[r - 1];
        const std::vector<std::string>& read = (*records)[r];
        Check(read.size() == shown.size());
        for (std::size_t c = 0; c < read.size(); ++c) {
            if (IsFormulaStart(shown[c])) {
                Check(read[c] == "'" + shown[c]);
            } else {
                Check(read[c] == shown[c]);
            }
            Check(!IsFormulaStart(read[c]));
        }
    }
    return 0;
}
