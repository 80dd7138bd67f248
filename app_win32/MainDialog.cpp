#include "app_win32/MainDialog.h"

#include <algorithm>
#include <vector>

#include "app_win32/MessageBoxes.h"
#include "app_win32/Resource.h"
#include "platform/System.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WindowsClipboard.h"
#include "platform/windows/WindowsShell.h"
#include "res/Texts.h"
#include "res/Version.h"
#include "result_list/ListText.h"
#include "window/ControlIds.h"
#include "window/Layout.h"
#include "window/Reading.h"

// The resource script's ids are the ones the shared sink knows.
static_assert(IDOK == kControlOk && IDC_SEARCH == kControlSearch &&
              IDC_CANCEL_SEARCH == kControlCancelSearch && IDC_LIST == kControlList &&
              IDC_STATUS == kControlStatus && IDC_SETTING == kControlSetting);
static_assert(IDC_PASSWORD == kControlPassword && IDC_PASSWORD_LABEL == kControlPasswordLabel &&
              IDC_IP_LABEL == kControlIpLabel && IDC_MASK_LABEL == kControlMaskLabel &&
              IDC_GATEWAY_LABEL == kControlGatewayLabel && IDC_HINT == kControlHint &&
              IDC_IPADDRESS == kControlIpAddress && IDC_SUBNETMASK == kControlSubnetMask &&
              IDC_GATEWAY == kControlGateway);
static_assert(MB_OK == kBoxOk && MB_OKCANCEL == kBoxOkCancel &&
              MB_ICONEXCLAMATION == kBoxExclamation);
static_assert(ID_OPEN_WEB_PAGE == kCommandOpenWebPage);

namespace {

// The smallest frame the user may drag the window to, at the layout's base units.
constexpr int kMinFrameWidth = 969;
constexpr int kMinFrameHeight = 478;
// The layout's pixels are drawn at dialog base units of 6 x 13 (per 4 x 8 dialog units).
constexpr int kLayoutBaseX = 6;
constexpr int kLayoutBaseY = 13;

HINSTANCE ProgramInstance() {
    return GetModuleHandleW(nullptr);
}

std::wstring W(int textId, int lang) {
    return WideFromUtf8(Text(textId, lang));
}

// The About box: its name line and caption in the user's language, the version of this build.
INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_INITDIALOG: {
            const int lang = LocaleTest(UserLanguageEnglishName());
            const std::wstring name = W(TXT_APP_NAME, lang);
            SetWindowTextW(box, name.c_str());
            SetDlgItemTextW(box, IDC_ABOUT_NAME, name.c_str());
            const std::string version = std::string("Version ") + kProgramVersion;
            const std::wstring versionText = WideFromUtf8(version);
            SetDlgItemTextW(box, IDC_ABOUT_VERSION, versionText.c_str());
            // The line was drawn for "Version 1.0": a longer number widens it instead of
            // wrapping its number out of sight.
            if (const HWND line = GetDlgItem(box, IDC_ABOUT_VERSION)) {
                const HDC context = GetDC(line);
                const HGDIOBJ before = SelectObject(
                    context, reinterpret_cast<HGDIOBJ>(SendMessageW(line, WM_GETFONT, 0, 0)));
                SIZE needed{};
                RECT rect{};
                GetWindowRect(line, &rect);
                MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
                RECT client{};
                GetClientRect(box, &client);
                if (GetTextExtentPoint32W(context, versionText.c_str(),
                                          static_cast<int>(versionText.size()), &needed) &&
                    needed.cx > rect.right - rect.left) {
                    const LONG width = std::min<LONG>(needed.cx + 2, client.right - rect.left);
                    SetWindowPos(line, nullptr, 0, 0, width, rect.bottom - rect.top,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                SelectObject(context, before);
                ReleaseDC(line, context);
            }
            // Centred over the main window, as a box without a position is.
            RECT owner{};
            RECT own{};
            GetWindowRect(GetParent(box), &owner);
            GetWindowRect(box, &own);
            const int width = own.right - own.left;
            const int height = own.bottom - own.top;
            SetWindowPos(box, nullptr, owner.left + (owner.right - owner.left - width) / 2,
                         owner.top + (owner.bottom - owner.top - height) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(box, LOWORD(wParam));
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

std::uint32_t IpFieldValue(HWND field) {
    DWORD value = 0;
    SendMessageW(field, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
    return value;
}

void SetIpFieldValue(HWND field, std::uint32_t value) {
    SendMessageW(field, IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
}

CTr_g2_ip_searchDlg::CTr_g2_ip_searchDlg(DialogServices services)
    : DialogPresenter(services,
                      ToolkitServices{[] { return std::make_unique<WindowsShellLauncher>(); },
                                      [] { return std::make_unique<WindowsClipboard>(); }}) {
    m_hIcon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                            IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
}

CTr_g2_ip_searchDlg::~CTr_g2_ip_searchDlg() {
    ReleaseCore();
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_ui.reset();
    if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
    if (m_hSmallIcon != nullptr) DestroyIcon(m_hSmallIcon);
}

void CTr_g2_ip_searchDlg::CloseMessageBoxes() {
    MessageBoxes::CloseAll();
}

void CTr_g2_ip_searchDlg::BeginClosingPort() {
    if (m_ui) m_ui->BeginClosing();
}

void CTr_g2_ip_searchDlg::StartCopyNoticeTimer() {
    SetTimer(m_hWnd, kCopyNoticeTimer, kCopyNoticeMs, nullptr);
}

void CTr_g2_ip_searchDlg::EndDialog() {
    m_bEnded = true;
}

HWND CTr_g2_ip_searchDlg::Create() {
    if (m_hWnd == nullptr) {
        CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_MAIN_DIALOG), nullptr,
                           DialogProc, reinterpret_cast<LPARAM>(this));
    }
    return m_hWnd;
}

int CTr_g2_ip_searchDlg::DoModal() {
    if (Create() == nullptr) return -1;
    MSG message;
    while (!m_bEnded) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT: the session ends; the closing path still runs.
            OnOK();
            break;
        }
        if (got < 0) break;
        if (PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    return IDOK;
}

bool CTr_g2_ip_searchDlg::PreTranslateMessage(MSG& message) {
    const bool ours =
        message.hwnd != nullptr && (message.hwnd == m_hWnd || IsChild(m_hWnd, message.hwnd));
    if (!ours) return false;
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        const bool onList = message.hwnd == Control(IDC_LIST);
        // Enter and Escape never reach a control or the dialog, whatever has the focus; Enter
        // on the list opens the selected camera's page, as a double click does.
        if (message.wParam == VK_RETURN && onList && message.message == WM_KEYDOWN)
            OnListDoubleClick();
        if (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE) return true;
        // The menu key and Shift+F10 open the list's popup at the selected camera.
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        if (onList && (message.wParam == VK_APPS || (message.wParam == VK_F10 && shift))) {
            OnListMenuKey();
            return true;
        }
        if (message.wParam == VK_F1 && message.message == WM_KEYDOWN) {
            OnSysCommand(IDM_HELP);
            return true;
        }
    }
    if (message.message == WM_CHAR && (message.wParam == L'\r' || message.wParam == 0x1B))
        return true;
    return IsDialogMessageW(m_hWnd, &message) != FALSE;
}

INT_PTR CALLBACK CTr_g2_ip_searchDlg::DialogProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CTr_g2_ip_searchDlg*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
        dialog->OnInitDialog();
        // The focus is set by the initialisation.
        return FALSE;
    }
    auto* dialog = reinterpret_cast<CTr_g2_ip_searchDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr) return FALSE;
    return dialog->OnMessage(message, wParam, lParam);
}

// The message map: every message of the window reaches its handler here.
INT_PTR CTr_g2_ip_searchDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            return OnSysCommand(static_cast<unsigned>(wParam)) ? TRUE : FALSE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_hIcon);
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == IDC_PASSWORD) {
                if (code == EN_CHANGE) OnPasswordChange();
                return TRUE;
            }
            if (code != BN_CLICKED) return FALSE;
            switch (id) {
                case IDC_SEARCH:
                    OnSearch();
                    return TRUE;
                case IDC_CANCEL_SEARCH:
                    OnCancelSearch();
                    return TRUE;
                case IDC_SETTING:
                    OnSetting();
                    return TRUE;
                case IDOK:
                    OnOK();
                    return TRUE;
                case IDCANCEL:
                    OnCancel();
                    return TRUE;
                default:
                    OnCommand(id);
                    return TRUE;
            }
        }
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<const NMHDR*>(lParam)) ? TRUE : FALSE;
        case WM_SIZE:
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_GETMINMAXINFO: {
            // The frame may not be dragged smaller; the rest stays as the system set it.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            const SIZE minimum = MinimumFrameSize();
            info->ptMinTrackSize.x = minimum.cx;
            info->ptMinTrackSize.y = minimum.cy;
            return TRUE;
        }
        case WM_DPICHANGED: {
            // Another monitor's density: the frame takes the size the system suggests, and the
            // layout follows through WM_SIZE at the dialog font's new base units. The dialog
            // manager's own handling still runs (it scales the font and the controls).
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(m_hWnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return FALSE;
        }
        case WM_NT_RUN_CALL:
            Win32UiPort::RunPosted(lParam);
            return TRUE;
        case WM_CONTEXTMENU:
            // The keyboard's own popup request (the list opens it at the key press); the mouse's
            // comes as the list's right click.
            return reinterpret_cast<HWND>(wParam) == Control(IDC_LIST) ? TRUE : FALSE;
        case WM_TIMER:
            if (wParam != kCopyNoticeTimer) return FALSE;
            KillTimer(m_hWnd, kCopyNoticeTimer);
            OnCopyNoticeEnd();
            return TRUE;
        default:
            return FALSE;
    }
}

bool CTr_g2_ip_searchDlg::OnNotify(const NMHDR& header) {
    if (header.idFrom != IDC_LIST) return false;
    switch (header.code) {
        case NM_DBLCLK:
            OnListDoubleClick();
            return true;
        case LVN_COLUMNCLICK:
            OnColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
            return true;
        case NM_RCLICK:
            OnListRightClick();
            return true;
        case LVN_KEYDOWN: {
            const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
            OnListKeyDown(key.wVKey, GetKeyState(VK_CONTROL) < 0);
            return true;
        }
        default:
            return false;
    }
}

void CTr_g2_ip_searchDlg::ReadBaseUnits() {
    RECT base{0, 0, 4, 8};
    if (m_hWnd == nullptr || !MapDialogRect(m_hWnd, &base)) return;
    m_baseUnits = {std::max<LONG>(1, base.right), std::max<LONG>(1, base.bottom)};
}

int CTr_g2_ip_searchDlg::ScaleX(int pixels) const {
    return MulDiv(pixels, m_baseUnits.x, kLayoutBaseX);
}

int CTr_g2_ip_searchDlg::ScaleY(int pixels) const {
    return MulDiv(pixels, m_baseUnits.y, kLayoutBaseY);
}

SIZE CTr_g2_ip_searchDlg::MinimumFrameSize() const {
    SIZE minimum{ScaleX(kMinFrameWidth), ScaleY(kMinFrameHeight)};
    // A screen smaller than that: the window's smallest size is the screen's work area.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (m_hWnd != nullptr &&
        GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        minimum.cx = std::min<LONG>(minimum.cx, monitor.rcWork.right - monitor.rcWork.left);
        minimum.cy = std::min<LONG>(minimum.cy, monitor.rcWork.bottom - monitor.rcWork.top);
    }
    return minimum;
}

bool CTr_g2_ip_searchDlg::OnInitDialog() {
    // The layout's pixel lengths follow the dialog font's base units (and so the density).
    ReadBaseUnits();

    // 1. The fields show the members.
    DoDataExchangeToWindow();

    // 2. The user's language.
    m_ui = std::make_unique<Win32UiPort>(m_hWnd);
    CreateCore(*m_ui);

    // 3. Help and About in the system menu.
    AppendSystemMenuEntries();

    // 4. The icons.
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    Centre();

    // 5, 6. The socket library, version 1.1.
    if (!StartSocketLibrary()) return false;

    // 7. The list: full-row, several rows selectable, eight columns.
    SetUpList();

    // 8. Nothing sorted yet.
    ResetSort();

    // 9.
    DoDataExchangeToWindow();

    // 10. Systems before NT 6.0 mask with "*" for English users.
    const OsVersion os = GetOsVersion();
    const bool modernNt = os.platformId == 2 && os.major >= 6;
    if (!modernNt && m_nLang == LANG_ENGLISH)
        SendMessageW(Control(IDC_PASSWORD), EM_SETPASSWORDCHAR, L'*', 0);

    // 11. Status and hint lines.
    SetDlgItemTextW(m_hWnd, IDC_STATUS, W(TXT_HINT_PASSWORD, m_nLang).c_str());
    SetDlgItemTextW(m_hWnd, IDC_HINT, W(TXT_HINT_CSV, m_nLang).c_str());

    // 12. Captions, the window's last.
    SetDlgItemTextW(m_hWnd, IDOK, W(TXT_CLOSE, m_nLang).c_str());
    SetDlgItemTextW(m_hWnd, IDC_SEARCH, W(TXT_SEARCH, m_nLang).c_str());
    SetDlgItemTextW(m_hWnd, IDC_CANCEL_SEARCH, W(TXT_CANCEL, m_nLang).c_str());
    SetDlgItemTextW(m_hWnd, IDC_IP_LABEL, W(TXT_IP_ADDRESS, m_nLang).c_str());
    SetDlgItemTextW(m_hWnd, IDC_MASK_LABEL, W(TXT_SUBNET_MASK, m_nLang).c_str());
    SetDlgItemTextW(m_hWnd, IDC_GATEWAY_LABEL, W(TXT_DEFAULT_GATEWAY, m_nLang).c_str());
    SetDlgItemTextW(m_hWnd, IDC_SETTING, W(TXT_SETTING, m_nLang).c_str());
    SetWindowTextW(m_hWnd, W(TXT_APP_NAME, m_nLang).c_str());
    // A reader names the list by its window text.
    SetDlgItemTextW(m_hWnd, IDC_LIST, W(TXT_LIST_NAME, m_nLang).c_str());
    FitLabels();
    // The size notice of the window's creation came before its controls: the layout's
    // formulas place them once now, so that every later size lays them out the same way.
    RECT client{};
    GetClientRect(m_hWnd, &client);
    OnSize(client.right, client.bottom);

    // 13. The first tab stop has the focus.
    SetFocus(Control(IDC_LIST));
    return true;
}

void CTr_g2_ip_searchDlg::FitLabels() {
    // The layout was drawn for a narrow 8-point font; a one-line label whose text needs more
    // room in the desktop's font grows to the right instead of cutting the text.
    static constexpr int kOneLineLabels[] = {IDC_PASSWORD_LABEL, IDC_IP_LABEL, IDC_MASK_LABEL,
                                             IDC_GATEWAY_LABEL};
    const HDC context = GetDC(m_hWnd);
    const HGDIOBJ before =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
    for (const int id : kOneLineLabels) {
        const HWND label = Control(id);
        const int length = GetWindowTextLengthW(label);
        std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(label, text.data(), length + 1);
        SIZE needed{};
        if (!GetTextExtentPoint32W(context, text.data(), length, &needed)) continue;
        RECT rect{};
        GetWindowRect(label, &rect);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        if (needed.cx > rect.right - rect.left) {
            SetWindowPos(label, nullptr, 0, 0, needed.cx, rect.bottom - rect.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    SelectObject(context, before);
    ReleaseDC(m_hWnd, context);
}

void CTr_g2_ip_searchDlg::AppendSystemMenuEntries() {
    const HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (menu == nullptr) return;
    const std::wstring help = W(TXT_MENU_HELP, m_nLang);
    if (!help.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_HELP, help.c_str());
    }
    const std::wstring about = W(TXT_MENU_ABOUT, m_nLang);
    if (!about.empty()) AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
}

void CTr_g2_ip_searchDlg::Centre() {
    RECT frame{};
    GetWindowRect(m_hWnd, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    const RECT& area = monitor.rcWork;
    // A screen smaller than the window: the window opens within it.
    const int width = std::min<LONG>(frame.right - frame.left, area.right - area.left);
    const int height = std::min<LONG>(frame.bottom - frame.top, area.bottom - area.top);
    const bool fits = width == frame.right - frame.left && height == frame.bottom - frame.top;
    SetWindowPos(m_hWnd, nullptr,
                 area.left + std::max<LONG>(0, (area.right - area.left - width) / 2),
                 area.top + std::max<LONG>(0, (area.bottom - area.top - height) / 2), width, height,
                 (fits ? SWP_NOSIZE : 0) | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTr_g2_ip_searchDlg::SetUpList() {
    const HWND list = Control(IDC_LIST);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // Several cameras may be selected (Ctrl+click, Shift+click, Shift with the arrows, Home and
    // End; Ctrl+A through the list's keys), for a batch.
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_SINGLESEL);
    // The widths are drawn for the classic dialog font. An address or MAC cell is never cut:
    // where the font here is wider, its column grows to hold the longest such text.
    const auto textWidth = [list](const wchar_t* text) {
        return static_cast<int>(
                   SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text))) +
               16;
    };
    const int addressWidth = textWidth(L"255.255.255.255");
    const int macWidth = textWidth(L"88-88-88-88-88-88");
    for (int column = 0; column < kListColumnCount; ++column) {
        const ListColumn& layout = kListColumns[column];
        int width = ScaleX(layout.width);
        if (column == 2 || column == 3 || column == 5) width = std::max(width, addressWidth);
        if (column == 4) width = std::max(width, macWidth);
        m_ui->InsertColumn(column, ListHeaderTextFor(column, m_nLang), width,
                           layout.align == ListAlignCenter ? LVCFMT_CENTER : LVCFMT_LEFT);
    }
    SendMessageW(list, LVM_UPDATE, 0, 0);
}

void CTr_g2_ip_searchDlg::DoDataExchangeToWindow() {
    SetIpFieldValue(Control(IDC_IPADDRESS), m_dwIpAddress);
    SetIpFieldValue(Control(IDC_SUBNETMASK), m_dwSubnetMask);
    SetIpFieldValue(Control(IDC_GATEWAY), m_dwGateway);
}

void CTr_g2_ip_searchDlg::DoDataExchangeFromWindow() {
    m_dwIpAddress = IpFieldValue(Control(IDC_IPADDRESS));
    m_dwSubnetMask = IpFieldValue(Control(IDC_SUBNETMASK));
    m_dwGateway = IpFieldValue(Control(IDC_GATEWAY));
}

bool CTr_g2_ip_searchDlg::OnSysCommand(unsigned id) {
    // While a box is open the window takes nothing but closing: its system menu opens no help
    // and no About box behind the box.
    switch (id & 0xFFF0u) {
        case IDM_ABOUTBOX:
            if (!MessageBoxes::IsOpenOver(m_hWnd)) ShowAbout();
            return true;
        case IDM_HELP:
            if (!MessageBoxes::IsOpenOver(m_hWnd)) ShowHelp();
            return true;
        default:
            // Move, size, minimise, maximise, restore and close: the system's own.
            return false;
    }
}

void CTr_g2_ip_searchDlg::ShowAbout() {
    DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_ABOUTBOX), m_hWnd, AboutProc, 0);
}

void CTr_g2_ip_searchDlg::OnPasswordChange() {
    const HWND edit = Control(IDC_PASSWORD);
    const int length = GetWindowTextLengthW(edit);
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    PasswordChanged(Utf8FromWide(text.data()));
}

void CTr_g2_ip_searchDlg::OnSize(int cx, int cy) {
    // The font may have changed with the monitor's density.
    ReadBaseUnits();
    const auto move = [this](int id, int x, int y, int w, int h) {
        if (const HWND control = Control(id)) MoveWindow(control, x, y, w, h, TRUE);
    };
    move(IDC_LIST, ScaleX(20), ScaleY(29), cx - ScaleX(218), cy - ScaleY(48));
    move(IDC_HINT, ScaleX(20), cy - ScaleY(19), cx - ScaleX(217), ScaleY(19));

    // The right-hand column keeps its heights and follows the right edge.
    for (const auto& entry : kRightColumn) {
        const HWND control = Control(entry.id);
        if (control == nullptr) continue;
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        MoveWindow(control, cx - ScaleX(entry.offset), rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, TRUE);
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTr_g2_ip_searchDlg::OnListRightClick() {
    POINT at{};
    GetCursorPos(&at);
    ShowListPopup(at);
}

void CTr_g2_ip_searchDlg::OnListMenuKey() {
    // Below the selected camera's first cells, or at the list's top when none is selected.
    const HWND list = Control(IDC_LIST);
    POINT at{ScaleX(8), ScaleY(8)};
    const int selected = m_ui->ListFirstSelected();
    if (selected >= 0) {
        RECT row{};
        row.left = LVIR_BOUNDS;
        if (SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(selected),
                         reinterpret_cast<LPARAM>(&row)) != 0) {
            RECT client{};
            GetClientRect(list, &client);
            if (row.bottom > client.top && row.top < client.bottom)
                at = POINT{row.left + ScaleX(8), row.bottom};
        }
    }
    ClientToScreen(list, &at);
    ShowListPopup(at);
}

void CTr_g2_ip_searchDlg::ShowListPopup(POINT at) {
    const HMENU resource = LoadMenuW(ProgramInstance(), MAKEINTRESOURCEW(IDR_POPUP_MENU));
    if (resource == nullptr) return;
    const HMENU popup = GetSubMenu(resource, 0);
    ModifyMenuW(popup, ID_OPEN_WEB_PAGE, MF_BYCOMMAND | MF_STRING, ID_OPEN_WEB_PAGE,
                W(TXT_OPEN_IE, m_nLang).c_str());
    // A sort for each column, as its header click does, for a user without a mouse.
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    for (int column = 1; column < kListColumnCount; ++column)
        AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(kCommandSortFirst + column),
                    WideFromUtf8(SortEntryText(column, m_nLang)).c_str());
    const int chosen = static_cast<int>(TrackPopupMenu(
        popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(resource);
    if (chosen != 0) OnCommand(chosen);
}

void CTr_g2_ip_searchDlg::OnCommand(int id) {
    OnListPopupCommand(id);
}
