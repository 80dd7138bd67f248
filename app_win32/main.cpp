#include <cstdint>

#include "app_win32/MainDialog.h"
#include "app_win32/MessageBoxes.h"
#include "app_win32/Win32.h"
#include "platform/System.h"
#include "res/Texts.h"

// The window's program: the socket library, then the main window until it closes.
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    // The list, the address fields and the rest of the common controls (version 6, by the
    // manifest).
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // Version 1.1 or nothing: without it the window never opens.
    std::uint16_t granted = 0;
    if (SocketLibraryStartup(0x0101, &granted) != 0 || granted != 0x0101) {
        MessageBoxes::Show(nullptr, kSocketsInitFailed, Text(TXT_APP_NAME, LANG_ENGLISH),
                           MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    CTr_g2_ip_searchDlg dialog;
    dialog.DoModal();
    return 0;
}
