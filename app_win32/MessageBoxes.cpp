#include "app_win32/MessageBoxes.h"

#include <utility>
#include <vector>

#include "platform/windows/WinText.h"

namespace {

// The boxes open on the window thread, innermost last, and whether each was ended by CloseAll.
struct OpenBox {
    HWND owner = nullptr;
    HWND box = nullptr;
    bool closedByWindow = false;
};
std::vector<OpenBox> g_open;
HHOOK g_hook = nullptr;

// The controls of a window held disabled while boxes are open over it, each with the state the
// window wants it in when they have gone, and the control that had the focus before.
struct HeldControl {
    HWND control;
    bool wanted;
};
struct Hold {
    HWND owner = nullptr;
    int boxes = 0;
    HWND focus = nullptr;
    std::vector<HeldControl> controls;
};
std::vector<Hold> g_holds;

Hold* FindHold(HWND owner) {
    for (Hold& hold : g_holds)
        if (hold.owner == owner) return &hold;
    return nullptr;
}

bool IsClass(HWND window, const wchar_t* name) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    return lstrcmpiW(className, name) == 0;
}

// Every child of owner that takes input, but its Close button, is held disabled; labels stay as
// they are, readable.
void HoldControls(HWND owner) {
    if (Hold* hold = FindHold(owner)) {
        ++hold->boxes;
        return;
    }
    Hold hold;
    hold.owner = owner;
    hold.boxes = 1;
    const HWND focus = GetFocus();
    if (focus != nullptr && IsChild(owner, focus)) hold.focus = focus;
    for (HWND child = GetWindow(owner, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) == IDOK || IsClass(child, L"Static")) continue;
        hold.controls.push_back({child, IsWindowEnabled(child) != FALSE});
        EnableWindow(child, FALSE);
    }
    g_holds.push_back(std::move(hold));
}

void ReleaseControls(HWND owner) {
    Hold* hold = FindHold(owner);
    if (hold == nullptr || --hold->boxes > 0) return;
    const Hold released = std::move(*hold);
    g_holds.erase(g_holds.begin() + (hold - g_holds.data()));
    for (const HeldControl& held : released.controls)
        if (IsWindow(held.control)) EnableWindow(held.control, held.wanted);
    // The window is active again: its focus goes back where it was, if that may have it.
    if (released.focus != nullptr && IsWindow(released.focus) && IsWindowEnabled(released.focus) &&
        GetActiveWindow() == owner)
        SetFocus(released.focus);
}

// The box's window is only known once it is created: a hook of the thread's window activation
// catches it while MessageBoxW sets it up. By then the box has disabled its owner: the owner is
// enabled again, its controls that must not be used being held already.
LRESULT CALLBACK CatchBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && !g_open.empty() && g_open.back().box == nullptr) {
        const auto window = reinterpret_cast<HWND>(wParam);
        OpenBox& open = g_open.back();
        if (window != open.owner && IsClass(window, L"#32770")) {
            open.box = window;
            if (open.owner != nullptr) EnableWindow(open.owner, TRUE);
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

std::wstring MessageBoxes::DisplayText(const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            lines += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    return WideFromUtf8(lines);
}

int MessageBoxes::Show(HWND owner, const std::string& text, const std::string& caption,
                       unsigned flags) {
    const bool withCancel = (flags & 0xFu) == MB_OKCANCEL;
    const UINT style = (withCancel ? MB_OKCANCEL : MB_OK) |
                       ((flags & 0xF0u) == MB_ICONEXCLAMATION ? MB_ICONEXCLAMATION : 0u) |
                       (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL);
    g_open.push_back({owner});
    const std::size_t slot = g_open.size() - 1;
    const bool hooked = g_hook == nullptr;
    if (hooked) g_hook = SetWindowsHookExW(WH_CBT, CatchBox, nullptr, GetCurrentThreadId());
    if (owner != nullptr) HoldControls(owner);
    const int answer =
        MessageBoxW(owner, DisplayText(text).c_str(), WideFromUtf8(caption).c_str(), style);
    if (owner != nullptr) ReleaseControls(owner);
    if (hooked && g_hook != nullptr) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    const bool closedByWindow = g_open[slot].closedByWindow;
    g_open.erase(g_open.begin() + static_cast<std::ptrdiff_t>(slot));
    if (closedByWindow) return IDCANCEL;
    return answer == IDOK ? IDOK : IDCANCEL;
}

int MessageBoxes::RunDialog(HWND owner, HWND dialog, const std::function<bool()>& finished) {
    g_open.push_back({owner, dialog});
    if (owner != nullptr) HoldControls(owner);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    MSG message;
    while (!finished() && IsWindow(dialog)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The session ends: the main loop hears it too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0) break;
        if (IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (owner != nullptr) ReleaseControls(owner);
    bool closedByWindow = true;
    for (std::size_t k = g_open.size(); k-- > 0;) {
        if (g_open[k].box != dialog) continue;
        closedByWindow = g_open[k].closedByWindow;
        g_open.erase(g_open.begin() + static_cast<std::ptrdiff_t>(k));
        break;
    }
    if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
    if (owner != nullptr && IsWindow(owner)) SetActiveWindow(owner);
    return closedByWindow ? IDCANCEL : IDOK;
}

void MessageBoxes::CloseAll() {
    for (OpenBox& open : g_open) {
        open.closedByWindow = true;
        // Escape's command: a box with Cancel answers it, one with OK alone ends as well.
        if (open.box != nullptr) PostMessageW(open.box, WM_COMMAND, IDCANCEL, 0);
    }
}

bool MessageBoxes::IsOpenOver(HWND owner) {
    return FindHold(owner) != nullptr;
}

void MessageBoxes::EnableControl(HWND control, bool enabled) {
    for (Hold& hold : g_holds) {
        for (HeldControl& held : hold.controls) {
            if (held.control == control) {
                held.wanted = enabled;
                return;
            }
        }
    }
    EnableWindow(control, enabled);
}
