#pragma once

#include <string>

#include "model/CameraInfo.h"

// The result list: eight columns, list item k showing camera row k.

enum ListAlign { ListAlignCenter, ListAlignLeft };

struct ListColumn {
    int textId;  // TXT_ id of the header text
    int width;   // pixels
    ListAlign align;
};

inline constexpr int kListColumnCount = 8;

// The columns in the order they are inserted: No., Model, IP Address, Subnet Mask,
// MAC Address, Default Gateway, IP Setting, Version.
extern const ListColumn kListColumns[kListColumnCount];

// The header text of a column (0..7) in a language; "" for any other column.
std::string ListHeaderTextFor(int column, int lang);

// The subnet mask with the prefixLen most significant bits set, dotted decimal; a negative
// length gives 0.0.0.0, one above 32 gives "" (no mask).
std::string MaskText(int prefixLen);

// The position number shown in column 0 of item `item` (0-based): item + 1 as "%03d".
std::string NumberText(int item);

// The IP Setting cell: the DHCP state the camera told, in a language; the camera's own answer
// when it told neither; "-" when the search could not vouch for the answer.
std::string DhcpText(const CAMERA_INFO& row, int lang);

// The text of column 1..7 for a camera row in a language; "" for any other column. A detail the
// search could not vouch for shows as "-".
std::string CellText(const CAMERA_INFO& row, int column, int lang);
