/*
 * Runs the program in one call: socket library first, then the main window until it closes.
 */
#include "app/App.h"

#include "app/MainDialog.h"
#include "app/MessageBoxes.h"
#include "app/Resource.h"
#include "platform/System.h"
#include "res/Texts.h"

bool CTr_g2_ip_searchApp::InitInstance() {
    // Version 1.1 or nothing: without it the window never opens.
    std::uint16_t granted = 0;
    // A successful start may still grant another version, so both are compared.
    if (m_sockets.Startup(0x0101, &granted) != 0 || granted != 0x0101) {
        MessageBoxes::Show(nullptr, kSocketsInitFailed, Text(TXT_APP_NAME, LANG_ENGLISH),
                           MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CTr_g2_ip_searchDlg dialog;
    dialog.DoModal();
    return false;
}
