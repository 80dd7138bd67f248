/*
 * Prints the camera table as an aligned text table, JSON, CSV or a plan, with FormatCameras
 * choosing between them; CSV and plan are handed on to BuildCsv and FormatPlan. DisplayWidth,
 * TerminalText and JsonString all walk their text through DecodeUtf8, one sequence at a time, so
 * they agree on where a character starts and which bytes are invalid. The table cleans its cells
 * with TerminalText before it measures them, so the widths belong to the text really printed.
 * Nothing here keeps state between calls.
 */
#include "cli/OutputFormats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "catalogue/ModelRules.h"
#include "cli/PlanFile.h"
#include "platform/Sockets.h"
#include "result_list/Csv.h"
#include "result_list/ListText.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A genuine U+FFFD in the text has the same codePoint as an invalid byte, so callers must look at
// `valid` to tell them apart. The length of at least 1 is what makes the callers' loops end.
struct Decoded {
    char32_t codePoint;  // kReplacement for an invalid byte
    std::size_t length;  // bytes taken, at least 1
    bool valid;
};

// One UTF-8 sequence at the start of `text` (not empty), strictly: no overlong forms, no
// surrogates, nothing above U+10FFFF. An invalid sequence takes one byte.
Decoded DecodeUtf8(std::string_view text) {
    // Plain char may be signed; the cast keeps bytes from 0x80 up at 128 to 255.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    // The top bits of the lead byte give the length, its low bits the start of the code point.
    // `minimum` is the smallest code point that needs this length, kept for the overlong test
    // below.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte without a lead, or a lead of 0xF8 and above.
        return {kReplacement, 1, false};
    }
    // A sequence cut off by the end of the text; this has to be tested before the loop reads the
    // bytes after the lead.
    if (text.size() < length) return {kReplacement, 1, false};
    // Each continuation byte adds six bits. For E2 82 AC the code point grows from 0x2 to 0x82 to
    // 0x20AC, the euro sign.
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {kReplacement, 1, false};
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // C0 AF, for example, decodes to 0x2F, which is below the minimum 0x80 and so is an overlong
    // form.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {kReplacement, 1, false};
    return {codePoint, length, true};
}

// Does not check `c` itself. It is called here only with kReplacement, which takes the three-byte
// branch and gives EF BF BD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Both ends belong to the range.
struct Range {
    char32_t first;
    char32_t last;
};

// East Asian Wide and Fullwidth blocks as terminals draw them.
constexpr std::array<Range, 14> kWide = {{{0x1100, 0x115F},
                                          {0x2E80, 0x303E},
                                          {0x3041, 0x33FF},
                                          {0x3400, 0x4DBF},
                                          {0x4E00, 0x9FFF},
                                          {0xA000, 0xA4CF},
                                          {0xAC00, 0xD7A3},
                                          {0xF900, 0xFAFF},
                                          {0xFE30, 0xFE4F},
                                          {0xFF00, 0xFF60},
                                          {0xFFE0, 0xFFE6},
                                          {0x1F300, 0x1F64F},
                                          {0x20000, 0x2FFFD},
                                          {0x30000, 0x3FFFD}}};

// Combining marks, drawn on the character before them.
constexpr std::array<Range, 5> kZeroWidth = {
    {{0x0300, 0x036F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}}};

// A linear scan, so the tables need not be sorted.
template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// The header without the list's own padding ("    Version").
std::string HeaderText(int column, int lang) {
    // FormatTable does its own padding, and leading spaces left in the header would widen the
    // column.
    std::string text = ListHeaderTextFor(column, lang);
    const std::size_t first = text.find_first_not_of(' ');
    // A header of spaces alone becomes empty; passing npos to substr would throw.
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Returns the bare word null, without quotes, also for a field that holds just a dash.
std::string JsonTextOrNull(std::string_view text, bool unknown) {
    if (unknown || text.empty() || text == "-") return "null";
    return JsonString(text);
}

}  // namespace

// A control character counts as 1, so text should go through TerminalText before it is measured.
// An "e" followed by U+0301 is 1 wide, two Chinese characters are 4.
std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const Decoded d = DecodeUtf8(text);
        text.remove_prefix(d.length);
        if (InRanges(kZeroWidth, d.codePoint))
            continue;
        else if (InRanges(kWide, d.codePoint))
            width += 2;
        else
            width += 1;
    }
    return width;
}

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Decoded d = DecodeUtf8(text);
        // The second range is the C1 controls, which some terminals obey like escape sequences. An
        // invalid byte arrives here as U+FFFD, so it misses this test and falls to the next
        // branch.
        if (d.codePoint < 0x20 || d.codePoint == 0x7F ||
            (d.codePoint >= 0x80 && d.codePoint < 0xA0))
            out.push_back('?');
        else if (!d.valid)
            AppendUtf8(out, kReplacement);
        else
            out.append(text.substr(0, d.length));
        // Only now, since the append above still needs these bytes.
        text.remove_prefix(d.length);
    }
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out;
    // Room for the text and its quotes; escapes can make the string grow past it.
    out.reserve(text.size() + 2);
    out.push_back('"');
    while (!text.empty()) {
        const Decoded d = DecodeUtf8(text);
        const char32_t c = d.codePoint;
        if (c == '"') {
            out.append("\\\"");
        } else if (c == '\\') {
            out.append("\\\\");
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out.append(escaped);
        } else if (!d.valid) {
            AppendUtf8(out, kReplacement);
        } else {
            out.append(text.substr(0, d.length));
        }
        text.remove_prefix(d.length);
    }
    out.push_back('"');
    return out;
}

// Works in four steps: collect all cells as text, measure the columns, choose which of them stay
// on the camera's line, then print. The rows must all be collected first, since one late wide cell
// moves every line.
std::string FormatTable(const CameraTable& table, int lang, std::size_t maxWidth) {
    using Cells = std::array<std::string, kListColumnCount>;
    std::vector<Cells> lines;
    Cells header;
    for (int column = 0; column < kListColumnCount; ++column)
        header[column] = TerminalText(HeaderText(column, lang));
    // Copied, not moved: the header texts serve again below as labels for the columns left out.
    lines.push_back(header);
    ForEachShownRow(table, [&](int k, const CAMERA_INFO& row) {
        Cells cells;
        cells[0] = NumberText(k);
        for (int column = 1; column < kListColumnCount; ++column)
            cells[column] = TerminalText(CellText(row, column, lang));
        lines.push_back(std::move(cells));
    });

    std::array<std::size_t, kListColumnCount> widths{};
    for (const auto& cells : lines)
        for (int column = 0; column < kListColumnCount; ++column)
            widths[column] = std::max(widths[column], DisplayWidth(cells[column]));

    // The columns on each camera's line: all of them, or within the terminal's width the four
    // that tell the camera and as many of the others as fit, in their order.
    std::array<bool, kListColumnCount> inLine{};
    inLine.fill(true);
    constexpr std::size_t kGaps = kListColumnCount - 1;
    // Starts with the two-space gaps, 14 for eight columns. A table exactly as wide as the
    // terminal is not limited.
    std::size_t natural = 2 * kGaps;
    for (const std::size_t width : widths) natural += width;
    const bool limited = maxWidth > 0 && natural > maxWidth;
    if (limited) {
        inLine.fill(false);
        std::size_t used = 0;
        // These four stay even when they alone are wider than the terminal.
        for (const int column : {0, 1, 2, 4}) {
            inLine[column] = true;
            used += (used > 0 ? 2 : 0) + widths[column];
        }
        // A column that does not fit is passed over and the next is still tried. With 47 used of
        // 80, a width of 20 fits (69), then 10 does not (81), then 5 does (76).
        for (const int column : {3, 5, 6, 7}) {
            if (used + 2 + widths[column] > maxWidth) continue;
            inLine[column] = true;
            used += 2 + widths[column];
        }
    }
    // The rightmost column shown, after which no padding is added.
    int last = kListColumnCount - 1;
    while (last > 0 && !inLine[last]) --last;

    std::string out;
    bool headerLine = true;
    for (const auto& cells : lines) {
        std::string line;
        for (int column = 0; column <= last; ++column) {
            if (!inLine[column]) continue;
            // Column 0 is on the line in both layouts, so any later column has one before it to be
            // parted from.
            if (column > 0) line.append("  ");
            line.append(cells[column]);
            if (column < last) line.append(widths[column] - DisplayWidth(cells[column]), ' ');
        }
        // An empty last cell leaves the padding of the ones before it.
        line.erase(line.find_last_not_of(' ') + 1);
        out.append(line).push_back('\n');
        // The header line has no values of its own to continue below it.
        if (headerLine) {
            headerLine = false;
            continue;
        }
        // The columns left out of the line, below it under the model, as many to a line as fit.
        const std::string indent(widths[0] + 2, ' ');
        std::string more;
        for (int column = 1; column < kListColumnCount; ++column) {
            // In the unlimited layout every column is in the line, so `more` stays empty and
            // nothing follows.
            if (inLine[column] || cells[column].empty()) continue;
            const std::string item = header[column] + ": " + cells[column];
            // `more` already holds the indent, so the indent counts towards the width. An item too
            // wide by itself is still printed whole on its own line.
            if (!more.empty() && DisplayWidth(more) + 2 + DisplayWidth(item) > maxWidth) {
                out.append(more).push_back('\n');
                more.clear();
            }
            more += more.empty() ? indent + item : "  " + item;
        }
        // The last line being gathered has not been written by the loop.
        if (!more.empty()) out.append(more).push_back('\n');
    }
    return out;
}

std::string FormatCsv(const CameraTable& table, int lang) {
    return BuildCsv(table, lang);
}

std::string FormatJson(const CameraTable& table, const InterfaceNamer& interfaceName) {
    std::string out = "[";
    bool first = true;
    ForEachShownRow(table, [&](int, const CAMERA_INFO& row) {
        // Details another device may have answered are no details of this camera.
        const bool mismatch = row.bNeighbourMismatch != 0;
        std::string object = "{\"model\":" + JsonTextOrNull(FieldText(row.szModel), false);
        object += ",\"ip\":" + JsonTextOrNull(FieldText(row.szIp), false);
        // A prefix no mask can have is unknown, as is its mask.
        const bool noMask = row.nPrefixLen > 32;
        // Prefix 0 is a valid value and is printed as 0; null is for values above 32.
        object += ",\"prefix\":" + (noMask ? std::string("null") : std::to_string(row.nPrefixLen));
        object +=
            ",\"mask\":" + (noMask ? std::string("null") : JsonString(MaskText(row.nPrefixLen)));
        object += ",\"mac\":" + JsonTextOrNull(FieldText(row.szMac), false);
        // A detail the search could not vouch for is never printed as the camera's.
        const auto unvouched = [&](std::int32_t detail) {
            // A mismatch voids the gateway, DHCP state and version together, whatever their own
            // flags say. Model, address, prefix and MAC do not pass through here and are printed
            // even then.
            return mismatch || row.IsUnvouched(detail);
        };
        object += ",\"gateway\":" + JsonTextOrNull(FieldText(row.szGateway),
                                                   unvouched(CAMERA_INFO::kUnvouchedGateway));
        object += ",\"dhcp\":";
        // Past this test, any state other than kDhcpOn prints as false.
        if (unvouched(CAMERA_INFO::kUnvouchedDhcp) || row.nDhcpState == CAMERA_INFO::kDhcpUnknown)
            object += "null";
        else
            object += row.nDhcpState == CAMERA_INFO::kDhcpOn ? "true" : "false";
        // Kept because szVersion is printed twice, as "version" and as the network revision, and
        // both must be null together.
        const bool version = unvouched(CAMERA_INFO::kUnvouchedVersion);
        object += ",\"version\":" + JsonTextOrNull(FieldText(row.szVersion), version);
        object += ",\"revisions\":";
        if (GetVersionKeys(row.szModel).count == 4) {
            // The four revisions in the order the camera is asked them.
            object += "{\"network\":" + JsonTextOrNull(FieldText(row.szVersion), version);
            // These three depend on the mismatch alone, not on the version's flag, so they can be
            // known while the network revision is null.
            object += ",\"system\":" + JsonTextOrNull(FieldText(row.szRevSys), mismatch);
            object += ",\"camera\":" + JsonTextOrNull(FieldText(row.szRevCam), mismatch);
            object += ",\"lens\":" + JsonTextOrNull(FieldText(row.szRevLens), mismatch) + "}";
        } else {
            object += "null";
        }
        object += ",\"neighbour_mismatch\":";
        object += mismatch ? "true" : "false";
        const std::string name =
            row.dwIfIndex != 0 && interfaceName ? interfaceName(row.dwIfIndex) : std::string();
        // The namer is asked only for a nonzero index and only when one was given, as calling an
        // empty std::function throws. No name then becomes null.
        object += ",\"interface\":" + JsonTextOrNull(name, false);
        // The PC's address the camera's questions left from: its interface's, or a temporary one.
        object += ",\"reached_from\":" +
                  JsonTextOrNull(row.dwReachedFrom != 0 ? Ipv4Text(row.dwReachedFrom) : "", false) +
                  "}";
        out += first ? "\n" : ",\n";
        out += object;
        first = false;
    });
    // `first` is still true when no row was shown, which gives "[]" and a newline.
    out += first ? "]\n" : "\n]\n";
    return out;
}

// The language matters only to the table and CSV, the interface names only to JSON, the terminal
// width only to the table.
std::string FormatCameras(OutputFormat format, const CameraTable& table, int lang,
                          const InterfaceNamer& interfaceName, std::size_t terminalColumns) {
    switch (format) {
        case OutputFormat::Csv:
            return FormatCsv(table, lang);
        case OutputFormat::Json:
            return FormatJson(table, interfaceName);
        case OutputFormat::Plan:
            return FormatPlan(table);
        // Leaves the switch instead of returning, so the table is also what a value outside the
        // named formats gets.
        case OutputFormat::Table:
            break;
    }
    return FormatTable(table, lang, terminalColumns);
}
