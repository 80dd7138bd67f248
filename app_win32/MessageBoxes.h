#pragma once

#include <string>
#include <vector>

#include "app_win32/Win32.h"

// The program's message boxes: the window system's own box with the caption, the text, the
// warning icon for MB_ICONEXCLAMATION and OK or OK + Cancel, modal over its owner. Every box is
// recorded; tests answer boxes in advance so that none waits for a user. Window thread only.
class MessageBoxes {
  public:
    struct Shown {
        std::string text;
        std::string caption;
        unsigned flags;
    };

    // Shows the box over owner (none for nullptr) and returns IDOK or IDCANCEL when it is
    // answered; a box that CloseAll ends answers IDCANCEL.
    static int Show(HWND owner, const std::string& text, const std::string& caption,
                    unsigned flags);
    // The window is closing: every box still open on this thread goes, as if answered Cancel.
    static void CloseAll();
    static int OpenCount();

    // The next box is not shown: it is recorded and answered with `answer` (IDOK, IDCANCEL).
    static void SetNextAnswer(int answer);
    // Every box from now on is answered at once with `answer` (0 switches that off).
    static void SetAutoAnswer(int answer);
    static std::vector<Shown> TakeShown();

    // A lone "\n" or "\r" becomes the "\r\n" the box breaks lines at.
    static std::wstring DisplayText(const std::string& text);
};
