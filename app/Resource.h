#pragma once

// Control, command and resource ids of the main window, the About box and the popup menu.

#include "window/ControlIds.h"

inline constexpr int IDOK = kControlOk;
inline constexpr int IDCANCEL = 2;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN_DIALOG = 102;
inline constexpr int IDS_SOCKETS_INIT_FAILED = 103;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_POPUP_MENU = 129;

inline constexpr int IDC_SEARCH = kControlSearch;
inline constexpr int IDC_CANCEL_SEARCH = kControlCancelSearch;
inline constexpr int IDC_LIST = kControlList;
inline constexpr int IDC_PASSWORD = kControlPassword;
inline constexpr int IDC_STATUS = kControlStatus;
inline constexpr int IDC_PASSWORD_LABEL = kControlPasswordLabel;
inline constexpr int IDC_IP_LABEL = kControlIpLabel;
inline constexpr int IDC_MASK_LABEL = kControlMaskLabel;
inline constexpr int IDC_GATEWAY_LABEL = kControlGatewayLabel;
inline constexpr int IDC_HINT = kControlHint;
inline constexpr int IDC_SETTING = kControlSetting;
inline constexpr int IDC_IPADDRESS = kControlIpAddress;
inline constexpr int IDC_SUBNETMASK = kControlSubnetMask;
inline constexpr int IDC_GATEWAY = kControlGateway;
inline constexpr int IDC_ABOUT_NAME = 1051;

inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr int IDM_HELP = 0x0020;
inline constexpr int ID_OPEN_WEB_PAGE = kCommandOpenWebPage;
// The popup's sort entries: this plus the column (1 to 7).
inline constexpr int ID_SORT_COLUMN_FIRST = kCommandSortFirst;

// Message box styles and answers, with the values the window system gives them.
inline constexpr unsigned MB_OK = kBoxOk;
inline constexpr unsigned MB_OKCANCEL = kBoxOkCancel;
inline constexpr unsigned MB_ICONEXCLAMATION = kBoxExclamation;
