#pragma once

#include "app_win32/Win32.h"
#include "window/BatchText.h"

// The one confirmation of a batch, as a dialog of the window system: its sentence, the whole
// plan in a report list that scrolls when it is long (per camera its model, MAC, present address
// and new address), the mask and the gateway once, and OK and Cancel. Keyboard alone: the list
// has the focus first, Tab reaches the buttons, Enter is OK and Escape Cancel. A screen reader
// names the list by the label before it. Shown as the message boxes are (the main window can
// still close, which ends it as Cancel); IDOK or IDCANCEL. Window thread only.
int ShowBatchConfirmDialog(HWND owner, const BatchConfirmation& confirmation);

// The ids of its controls, for the tests that drive it.
inline constexpr int kBatchHeadingId = 2001;
inline constexpr int kBatchListLabelId = 2002;
inline constexpr int kBatchListId = 2003;
inline constexpr int kBatchMaskId = 2004;
inline constexpr int kBatchGatewayId = 2005;
