#pragma once

// Control, command and resource ids of the main window, the About box and the popup menu. Read
// by the resource compiler as well as by the code, so plain macros. IDOK (1) and IDCANCEL (2)
// are the window system's own.

#define IDD_ABOUTBOX 100
#define IDD_MAIN_DIALOG 102
#define IDS_SOCKETS_INIT_FAILED 103
#define IDR_MAINFRAME 128
#define IDR_POPUP_MENU 129

#define IDC_SEARCH 1000
#define IDC_CANCEL_SEARCH 1001
#define IDC_LIST 1004
#define IDC_PASSWORD 1015
#define IDC_STATUS 1018
#define IDC_PASSWORD_LABEL 1025
#define IDC_IP_LABEL 1026
#define IDC_MASK_LABEL 1027
#define IDC_GATEWAY_LABEL 1028
#define IDC_HINT 1029
#define IDC_SETTING 1045
#define IDC_IPADDRESS 1047
#define IDC_SUBNETMASK 1048
#define IDC_GATEWAY 1049
#define IDC_ABOUT_NAME 1051
#define IDC_ABOUT_VERSION 1052

#define IDM_ABOUTBOX 0x0010
#define IDM_HELP 0x0020
#define ID_OPEN_WEB_PAGE 32772
