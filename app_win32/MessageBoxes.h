#pragma once

#include <functional>
#include <string>

#include "app_win32/Win32.h"

// The program's message boxes: the window system's own box with the caption, the text, the
// warning icon for MB_ICONEXCLAMATION and OK or OK + Cancel, modal over its owner. Window thread
// only.
//
// While a box is open over a window, the window itself stays enabled, so that its close box,
// Alt+F4 and its Close button (IDOK) still close it; every other control of it that takes input
// is held disabled until the last box over it goes. The system's own modality would disable the
// whole window, and with it every way of closing it, until the box is answered.
class MessageBoxes {
  public:
    // Shows the box over owner (none for nullptr) and returns IDOK or IDCANCEL when it is
    // answered; a box that CloseAll ends answers IDCANCEL.
    static int Show(HWND owner, const std::string& text, const std::string& caption,
                    unsigned flags);
    // A modeless dialog of the program's own, shown as the boxes are: its owner's controls held,
    // the thread's messages run (its keys through the dialog's own navigation) until `finished`
    // says it was answered. IDCANCEL when CloseAll ended it (it was sent Cancel), else IDOK.
    static int RunDialog(HWND owner, HWND dialog, const std::function<bool()>& finished);
    // The window is closing: every box still open on this thread goes, as if answered Cancel.
    static void CloseAll();
    // True while a box is open over owner.
    static bool IsOpenOver(HWND owner);
    // Enables or disables a control of a window. A control held while a box is open keeps the
    // state asked for here and takes it when the last box over its window goes.
    static void EnableControl(HWND control, bool enabled);

    // A lone "\n" or "\r" becomes the "\r\n" the box breaks lines at.
    static std::wstring DisplayText(const std::string& text);
};
