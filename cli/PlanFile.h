#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/AddressText.h"
#include "model/CameraInfo.h"

// A site's plan as a spreadsheet saves it: one camera a line, `mac,ip,mask,gateway`.
//
// - Comma or semicolon separates the fields; blanks around a field and double quotes around it
//   are dropped, and so are empty fields after the fourth (a spreadsheet's unused columns).
// - The MAC is aa:bb:cc:dd:ee:ff or aa-bb-cc-dd-ee-ff; the mask a dotted quad or /24.
// - The first line that holds anything may be a header: it is one when none of its fields is a
//   MAC or an IPv4 address.
// - Blank lines, lines of empty fields and lines that begin with '#' are ignored; a UTF-8 byte
//   order mark before the first line is dropped; a line ends at LF, CR LF or CR.
// - Each camera's new values pass the one-camera address rules; no MAC and no new address
//   appears on two lines.

// One camera of the plan.
struct PlanEntry {
    int line = 0;     // the file's line, 1 for its first
    std::string mac;  // in the list's form, "02-00-00-aa-bb-cc"
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
};

// Why a line cannot go; line 0 for the file as a whole.
struct PlanRefusal {
    int line = 0;
    std::string reason;
};

struct PlanParse {
    std::vector<PlanEntry> entries;
    // Every line refused, in the file's order; a plan with any refusal writes nothing.
    std::vector<PlanRefusal> refusals;
    bool Accepted() const { return refusals.empty() && !entries.empty(); }
};

// The most bytes a plan file may hold: a full list of cameras is a few kilobytes.
inline constexpr std::size_t kMaxPlanFileBytes = std::size_t{256} * 1024;

// The plan in `text`.
PlanParse ParsePlan(std::string_view text);

// The plan in the file named `path`, opened as named (a regular file, at most
// kMaxPlanFileBytes); a file that cannot be read is one refusal of line 0 naming why.
PlanParse ReadPlanFile(const std::string& path);

// "line 4: ..." or the reason alone for line 0.
std::string PlanRefusalText(const PlanRefusal& refusal);

// The cameras of `table` as a plan with their present values: the header, then one line per
// listed camera; a value the list does not know (the gateway without the details) is empty.
std::string FormatPlan(const CameraTable& table);
