#pragma once

#include <string>

// What both windows give a screen reader and the keyboard user beyond the visible texts.

// A list row as a reader says it: its number, then the camera (model, address, MAC), e.g.
// "002: TR-S388, 192.168.0.20, 00-00-5E-00-53-02". Empty parts are left out.
std::string RowReading(const std::string& number, const std::string& model,
                       const std::string& address, const std::string& mac);

// The name of one of an address field's four parts (1 to 4): "IP Address, part 1 of 4".
std::string AddressPartName(const std::string& fieldName, int part, int lang);

// The popup's sort entry of a column (1 to 7): "Sort by Model".
std::string SortEntryText(int column, int lang);

// The status line after Ctrl+C copied the list.
std::string CopiedText(int cameraCount, int lang);

// How long the copy's status line stays before the one it replaced comes back.
inline constexpr int kCopyNoticeMs = 4000;
