#pragma once

// The main window's control ids and the message box styles and answers that the window's sink
// uses, with the values the window system gives them. Names of their own: the window system's
// header defines the usual names as macros, and each window's resource header names these again.
inline constexpr int kControlOk = 1;
inline constexpr int kControlSearch = 1000;
inline constexpr int kControlCancelSearch = 1001;
inline constexpr int kControlList = 1004;
inline constexpr int kControlPassword = 1015;
inline constexpr int kControlStatus = 1018;
inline constexpr int kControlPasswordLabel = 1025;
inline constexpr int kControlIpLabel = 1026;
inline constexpr int kControlMaskLabel = 1027;
inline constexpr int kControlGatewayLabel = 1028;
inline constexpr int kControlHint = 1029;
inline constexpr int kControlSetting = 1045;
inline constexpr int kControlIpAddress = 1047;
inline constexpr int kControlSubnetMask = 1048;
inline constexpr int kControlGateway = 1049;

// The list's popup: its page entry, and a sort entry per column (this plus the column, 1 to 7).
inline constexpr int kCommandOpenWebPage = 32772;
inline constexpr int kCommandSortFirst = 32800;

inline constexpr unsigned kBoxOk = 0x0;
inline constexpr unsigned kBoxOkCancel = 0x1;
inline constexpr unsigned kBoxExclamation = 0x30;
inline constexpr int kAnswerOk = 1;
