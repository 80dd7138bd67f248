#include "app_win32/MainDialog.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app_win32/MessageBoxes.h"
#include "app_win32/Resource.h"
#include "camera_api/NetworkSetting.h"
#include "catalogue/WebPage.h"
#include "platform/System.h"
#include "platform/windows/WinText.h"
#include "platform/windows/WindowsClipboard.h"
#include "platform/windows/WindowsShell.h"
#include "res/HelpFile.h"
#include "res/Texts.h"
#include "res/Version.h"
#include "result_list/Csv.h"
#include "result_list/ListText.h"
#include "window/ControlIds.h"
#include "window/Reading.h"

// The resource script's ids are the ones the shared sink knows.
static_assert(IDOK == kControlOk && IDC_SEARCH == kControlSearch &&
              IDC_CANCEL_SEARCH == kControlCancelSearch && IDC_LIST == kControlList &&
              IDC_STATUS == kControlStatus && IDC_SETTING == kControlSetting);
static_assert(MB_OK == kBoxOk && MB_OKCANCEL == kBoxOkCancel &&
              MB_ICONEXCLAMATION == kBoxExclamation);

namespace {

constexpr std::uint16_t kSocketVersion = 0x0101;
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

CTr_g2_ip_searchDlg::CTr_g2_ip_searchDlg(DialogServices services) : m_services(services) {
    if (m_services.netTables == nullptr) m_services.netTables = &SystemNetTables();
    if (m_services.captureDriver == nullptr) m_services.captureDriver = &SystemCaptureDriver();
    if (m_services.clock == nullptr) m_services.clock = &SystemClock();
    if (m_services.socketLibrary == nullptr) m_services.socketLibrary = &SystemSocketLibrary();
    if (m_services.arpNetwork == nullptr) m_services.arpNetwork = &SystemArpNetwork();
    if (m_services.sockets == nullptr) m_services.sockets = &SystemDatagramSockets();
    if (m_services.temporaryAddresses == nullptr)
        m_services.temporaryAddresses = &SystemTemporaryAddresses();
    if (m_services.shell == nullptr) {
        m_ownShell = std::make_unique<WindowsShellLauncher>();
        m_services.shell = m_ownShell.get();
    }
    if (m_services.clipboard == nullptr) {
        m_ownClipboard = std::make_unique<WindowsClipboard>();
        m_services.clipboard = m_ownClipboard.get();
    }
    m_hIcon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                            IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
}

CTr_g2_ip_searchDlg::~CTr_g2_ip_searchDlg() {
    // A window that never closed still lets the core's threads go before the state they use;
    // their pending window calls return at once.
    if (m_core) m_core->BeginClose();
    if (m_ui) m_ui->BeginClosing();
    m_core.reset();
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_sink.reset();
    m_ui.reset();
    if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
    if (m_hSmallIcon != nullptr) DestroyIcon(m_hSmallIcon);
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
        case WM_NT_SETTING_END:
            OnSettingEnd();
            return TRUE;
        case WM_CONTEXTMENU:
            // The keyboard's own popup request (the list opens it at the key press); the mouse's
            // comes as the list's right click.
            return reinterpret_cast<HWND>(wParam) == Control(IDC_LIST) ? TRUE : FALSE;
        case WM_TIMER:
            if (wParam != kCopyNoticeTimer) return FALSE;
            KillTimer(m_hWnd, kCopyNoticeTimer);
            if (m_sink) m_sink->CopyNoticeEnded();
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
    m_nLang = LocaleTest(UserLanguageEnglishName());
    m_ui = std::make_unique<Win32UiPort>(m_hWnd);
    m_sink = std::make_unique<WindowSink>(*m_ui, m_nLang);
    CoreTiming timing;
    timing.cameraReturnWaitMs = m_services.cameraReturnWaitMs;
    m_core = std::make_unique<CoreSession>(
        m_cameraTable, *m_sink,
        CoreServices{*m_services.netTables, *m_services.captureDriver, *m_services.clock,
                     *m_services.arpNetwork, *m_services.sockets, *m_services.temporaryAddresses},
        timing);
    m_core->SetPassword(m_strPassword);

    // 3. Help and About in the system menu.
    AppendSystemMenuEntries();

    // 4. The icons.
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    Centre();

    // 5, 6. The socket library, version 1.1.
    std::uint16_t granted = 0;
    if (m_services.socketLibrary->Startup(kSocketVersion, &granted) != 0) {
        m_ui->ShowMessageBox(Text(TXT_WINSOCK_INIT_ERROR, m_nLang), Text(TXT_APP_NAME, m_nLang),
                             MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (granted != kSocketVersion) {
        m_ui->ShowMessageBox(Text(TXT_WINSOCK_VERSION_ERROR, m_nLang), Text(TXT_APP_NAME, m_nLang),
                             MB_OK | MB_ICONEXCLAMATION);
        m_services.socketLibrary->Cleanup();
        return false;
    }

    // 7. The list: full-row, single selection, eight columns.
    SetUpList();

    // 8. Nothing sorted yet.
    m_cameraTable.m_nSortModel = -1;
    m_cameraTable.m_nSortIp = -1;
    m_cameraTable.m_nSortMask = -1;
    m_cameraTable.m_nSortVersion = -1;
    m_cameraTable.m_nSortMac = -1;
    m_cameraTable.m_nSortGateway = -1;
    m_cameraTable.m_nSortDhcp = -1;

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
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_SINGLESEL);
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

void CTr_g2_ip_searchDlg::OnSearch() {
    DoDataExchangeFromWindow();
    SearchRequest request;
    request.password = m_strPassword;
    // A box shown while the search is set up may be closed with the window: the core then ends
    // the search at once instead of running it on behind a closed window.
    m_core->StartSearch(request);
}

void CTr_g2_ip_searchDlg::OnCancelSearch() {
    m_core->CancelSearch();
}

void CTr_g2_ip_searchDlg::OnListDoubleClick() {
    OnOpenWebPage();
}

void CTr_g2_ip_searchDlg::OnPasswordChange() {
    const HWND edit = Control(IDC_PASSWORD);
    const int length = GetWindowTextLengthW(edit);
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, text.data(), length + 1);
    m_strPassword = Utf8FromWide(text.data());
    // A password typed while a search runs counts for its detail queries.
    if (m_core) m_core->SetPassword(m_strPassword);
}

void CTr_g2_ip_searchDlg::OnColumnClick(int column) {
    ::OnColumnClick(m_cameraTable, *m_sink, column);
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
    static constexpr struct {
        int id;
        int offset;
    } kRightColumn[] = {
        {IDC_SEARCH, 185},     {IDC_CANCEL_SEARCH, 102}, {IDC_PASSWORD_LABEL, 161},
        {IDC_PASSWORD, 162},   {IDC_IP_LABEL, 183},      {IDC_IPADDRESS, 185},
        {IDC_MASK_LABEL, 183}, {IDC_SUBNETMASK, 185},    {IDC_GATEWAY_LABEL, 183},
        {IDC_GATEWAY, 185},    {IDC_SETTING, 185},       {IDC_STATUS, 183},
        {IDOK, 138},
    };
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
    const int chosen = static_cast<int>(TrackPopupMenu(
        popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(resource);
    if (chosen != 0) OnCommand(chosen);
}

void CTr_g2_ip_searchDlg::OnCommand(int id) {
    if (id == ID_OPEN_WEB_PAGE) OnOpenWebPage();
}

void CTr_g2_ip_searchDlg::OnOpenWebPage() {
    DoDataExchangeFromWindow();
    // The list allows one selection only, so the first selected item is the whole selection.
    OpenWebPage(
        m_cameraTable, m_ui->ListFirstSelected(),
        [this](const char* ip, const char* mac, std::uint32_t ifIndex) {
            m_core->Interfaces().AddStaticArpEntryInTurn(ip, mac, ifIndex);
        },
        *m_services.shell);
}

void CTr_g2_ip_searchDlg::OnSetting() {
    DoDataExchangeFromWindow();
    if (m_core->IsSettingRunning()) return;
    SettingRequest request;
    request.row = m_ui->ListFirstSelected();
    request.address = m_dwIpAddress;
    request.mask = m_dwSubnetMask;
    request.gateway = m_dwGateway;
    request.password = m_strPassword;
    // The checks and the question run here; the writes and the wait on the setting's worker.
    // The window may close while its question is open: nothing is written then. The window
    // hears of the end by a posted message (which goes nowhere if the window is gone by then).
    const HWND window = m_hWnd;
    m_core->StartSetting(request, [window] { PostMessageW(window, WM_NT_SETTING_END, 0, 0); });
}

void CTr_g2_ip_searchDlg::OnSettingEnd() {
    if (!m_core) return;
    m_core->WaitForSettingEnd();
    if (m_bCloseAfterSetting) OnOK();
}

bool CTr_g2_ip_searchDlg::OnListKeyDown(int key, bool controlDown) {
    if (!IsCopyShortcut(controlDown, key)) return false;
    // The status line says so for a few seconds.
    if (CopyListAsCsv(m_cameraTable, m_nLang, *m_services.clipboard)) {
        m_sink->ListCopied(m_cameraTable.m_nCameraCount);
        SetTimer(m_hWnd, kCopyNoticeTimer, kCopyNoticeMs, nullptr);
    }
    return true;
}

void CTr_g2_ip_searchDlg::OnCancel() {
    OnOK();
}

void CTr_g2_ip_searchDlg::OnOK() {
    // Every way of closing comes here; the closing path runs once.
    if (m_bClosed) return;
    // A camera is never left half set: a running setting ends first (its writes are bounded;
    // a wait for the camera ends at once), and the window closes when it has.
    if (m_core && m_core->IsSettingRunning()) {
        m_bCloseAfterSetting = true;
        m_core->Stop();
        // A box the setting shows would hold it, and the closing with it.
        MessageBoxes::CloseAll();
        return;
    }
    m_bClosed = true;
    // Open boxes go first: each returns (as Cancel) once this handler has returned.
    MessageBoxes::CloseAll();
    // The core's threads are let go before anything they use: no request goes to a camera
    // any more and the one in flight ends, their pending window calls return at once, then
    // they are stopped and joined, and the PC's addresses, routes and neighbour entries are as
    // they were before the program came.
    if (m_core) m_core->BeginClose();
    if (m_ui) m_ui->BeginClosing();
    if (m_core) m_core->Close();
    DoDataExchangeFromWindow();
    m_bEnded = true;
}

void CTr_g2_ip_searchDlg::ShowHelp() {
    const std::string program = ProgramFilePath();
    const std::optional<std::string> found = FindHelpFile(program, [](const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    });
    if (found) {
        m_services.shell->OpenTextFile(*found);
        return;
    }
    const std::string path = HelpFileCandidates(program).front();
    const std::string text = std::string(Text(TXT_FILE_NOT_FOUND, m_nLang)) + "\n(" + path + ")";
    m_ui->ShowMessageBox(text, Text(TXT_APP_NAME, m_nLang), MB_OK | MB_ICONEXCLAMATION);
}
