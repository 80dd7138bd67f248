#pragma once

#include <array>
#include <cstdint>

#include "model/CameraInfo.h"

// Sorting the camera table by a list column. The table itself is reordered, so list item k
// keeps showing camera row k and every later command sees the sorted order.

// The four numbers of a dotted-decimal address; a text holding no address reads as 0.0.0.0.
// Blanks before each number are skipped; at most `size` bytes are read.
std::array<std::uint32_t, 4> ReadIpv4Key(const char* text, std::size_t size);

// The six bytes of a MAC text "02-11-22-aa-bb-cc"; a malformed text reads as all zero.
std::array<std::uint8_t, 6> ReadMacKey(const char* text, std::size_t size);

// Positive when row a comes after row b in ascending order of the column, negative when
// before, zero when equal (columns 1..7; 0 for any other column). The IP Setting column sorts
// by its text in language `lang`.
int CompareRows(const CAMERA_INFO& a, const CAMERA_INFO& b, int column, int lang);

// The column's sort state steps (0 or 2 -> 1 ascending, 1 -> 2 descending; -1 stays and
// nothing is sorted), then rows 0..m_nCameraCount-1 are bubble sorted, equal keys kept in
// their order. Columns outside 1..7 do nothing.
void SortCameraTable(CameraTable& table, int column, int lang);
