#pragma once

#include <QRect>

// The window's layout as drawn in dialog units, and its conversion to pixels at the dialog
// font's base units of 6 x 13 pixels per 4 x 8 units (rounded to nearest, as the window
// system maps dialog rectangles).

inline int DluToPixelsX(int x) {
    return (x * 6 + 2) / 4;
}
inline int DluToPixelsY(int y) {
    return (y * 13 + 4) / 8;
}
inline QRect DluRect(int x, int y, int width, int height) {
    return QRect(DluToPixelsX(x), DluToPixelsY(y), DluToPixelsX(width), DluToPixelsY(height));
}

enum class ControlKind { List, Button, Label, WrappedLabel, PasswordEdit, IpAddress };

struct TemplateControl {
    int id;
    const char* name;  // objectName of the widget
    ControlKind kind;
    const char* text;  // the English text of the layout, shown until the window sets its own
    int x, y, width, height;
    bool enabled;
};

// The main window, 635 x 271 units, in tab order.
inline constexpr int kMainTemplateWidth = 635;
inline constexpr int kMainTemplateHeight = 271;
inline constexpr const char* kMainTemplateCaption = "Nalder IP Camera Utility";

inline constexpr TemplateControl kMainTemplate[] = {
    {1004, "IDC_LIST", ControlKind::List, "List2", 13, 18, 490, 241, true},
    {1000, "IDC_SEARCH", ControlKind::Button, "Search", 512, 17, 42, 14, true},
    {1001, "IDC_CANCEL_SEARCH", ControlKind::Button, "Cancel", 567, 17, 40, 14, false},
    {1025, "IDC_PASSWORD_LABEL", ControlKind::Label, "admin password", 528, 35, 51, 8, true},
    {1015, "IDC_PASSWORD", ControlKind::PasswordEdit, "", 527, 47, 62, 14, true},
    {1026, "IDC_IP_LABEL", ControlKind::Label, "IP address", 513, 68, 112, 8, true},
    {1047, "IDC_IPADDRESS", ControlKind::IpAddress, "", 512, 79, 113, 15, true},
    {1027, "IDC_MASK_LABEL", ControlKind::Label, "Subnet mask", 513, 100, 112, 8, true},
    {1048, "IDC_SUBNETMASK", ControlKind::IpAddress, "", 512, 112, 113, 15, true},
    {1028, "IDC_GATEWAY_LABEL", ControlKind::Label, "Default gateway", 513, 134, 112, 8, true},
    {1049, "IDC_GATEWAY", ControlKind::IpAddress, "", 512, 145, 113, 15, true},
    {1045, "IDC_SETTING", ControlKind::Button, "Setting", 512, 170, 50, 14, true},
    {1018, "IDC_STATUS", ControlKind::WrappedLabel, "", 513, 190, 112, 36, true},
    {1, "IDOK", ControlKind::Button, "Close", 543, 232, 50, 14, true},
    {1029, "IDC_HINT", ControlKind::Label,
     "*[CTRL+C]: Copy the contents of a list to a clipboard by CSV format.", 13, 259, 490, 8, true},
};

// The About box, 277 x 56 units.
inline constexpr int kAboutTemplateWidth = 277;
inline constexpr int kAboutTemplateHeight = 56;
