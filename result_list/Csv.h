#pragma once

#include <string>

#include "model/CameraInfo.h"
#include "platform/Clipboard.h"
#include "platform/UiPort.h"

// The whole result list as CSV, from the list's own header and cell texts: one line of the
// eight headers, then one line per item, every field between double quotes (a double quote
// inside a text doubled), fields separated by commas, each line ended by CR LF. A text that
// begins with "=", "+", "-" or "@" (but not the "-" alone) gets a leading apostrophe, so a
// spreadsheet shows it instead of running it.
std::string BuildListCsv(UiPort& ui);

// The same text made from the camera table instead of a list: the eight headers in language
// `lang`, then rows 0..m_nCameraCount-1 that are in use, with the numbers and cell texts the
// list shows for them.
std::string BuildCsv(const CameraTable& table, int lang);

// Puts BuildListCsv on the clipboard; a clipboard held by another program skips the copy
// silently.
void CopyListAsCsv(UiPort& ui, Clipboard& clipboard);

// The copy key of the list: C (virtual-key 0x43) with Control down, whatever Shift and Alt do.
bool IsCopyShortcut(bool controlDown, int key);

// The list's key-down: copies on the copy key. True when it copied.
bool OnListKeyDown(UiPort& ui, Clipboard& clipboard, bool controlDown, int key);
