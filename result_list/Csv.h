#pragma once

#include <string>

#include "model/CameraInfo.h"
#include "platform/Clipboard.h"

// The whole result list as CSV, from the camera rows and the headers in a language: one line
// of the eight headers, then one line per listed camera (rows 0 to m_nCameraCount - 1 that
// hold one) with the texts the list shows, every field between double quotes (a double quote
// inside a text doubled), fields separated by commas, each line ended by CR LF. A text that
// begins with "=", "+", "-" or "@" (but not the "-" alone) gets a leading apostrophe, so a
// spreadsheet shows it instead of running it.
std::string BuildCsv(const CameraTable& table, int lang);

// Puts BuildCsv on the clipboard; a clipboard held by another program skips the copy (false).
bool CopyListAsCsv(const CameraTable& table, int lang, Clipboard& clipboard);

// The copy key of the list: C (virtual-key 0x43) with Control down, whatever Shift and Alt do.
bool IsCopyShortcut(bool controlDown, int key);

// The list's key-down: copies on the copy key. True when it copied.
bool OnListKeyDown(const CameraTable& table, int lang, Clipboard& clipboard, bool controlDown,
                   int key);
