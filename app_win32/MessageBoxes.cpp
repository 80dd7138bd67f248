#include "app_win32/MessageBoxes.h"

#include <algorithm>
#include <deque>

#include "platform/windows/WinText.h"

namespace {

std::deque<int> g_nextAnswers;
int g_autoAnswer = 0;
std::vector<MessageBoxes::Shown> g_shown;
// The boxes open on the window thread, innermost last, and whether each was ended by CloseAll.
struct OpenBox {
    HWND box = nullptr;
    bool closedByWindow = false;
};
std::vector<OpenBox> g_open;
HHOOK g_hook = nullptr;

// The box's window is only known once it is created: a hook of the thread's window creation
// catches it while MessageBoxW sets it up.
LRESULT CALLBACK CatchBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && !g_open.empty() && g_open.back().box == nullptr) {
        wchar_t className[16] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), className, 16);
        if (std::wstring(className) == L"#32770")
            g_open.back().box = reinterpret_cast<HWND>(wParam);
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
    g_shown.push_back({text, caption, flags});
    if (!g_nextAnswers.empty()) {
        const int answer = g_nextAnswers.front();
        g_nextAnswers.pop_front();
        return answer;
    }
    if (g_autoAnswer != 0) return g_autoAnswer;

    const bool withCancel = (flags & 0xFu) == MB_OKCANCEL;
    const UINT style = (withCancel ? MB_OKCANCEL : MB_OK) |
                       ((flags & 0xF0u) == MB_ICONEXCLAMATION ? MB_ICONEXCLAMATION : 0u) |
                       (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL);
    g_open.push_back({});
    const std::size_t slot = g_open.size() - 1;
    const bool hooked = g_hook == nullptr;
    if (hooked) g_hook = SetWindowsHookExW(WH_CBT, CatchBox, nullptr, GetCurrentThreadId());
    const int answer =
        MessageBoxW(owner, DisplayText(text).c_str(), WideFromUtf8(caption).c_str(), style);
    if (hooked && g_hook != nullptr) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    const bool closedByWindow = g_open[slot].closedByWindow;
    g_open.erase(g_open.begin() + static_cast<std::ptrdiff_t>(slot));
    if (closedByWindow) return IDCANCEL;
    return answer == IDOK ? IDOK : IDCANCEL;
}

void MessageBoxes::CloseAll() {
    for (OpenBox& open : g_open) {
        open.closedByWindow = true;
        // Escape's command: a box with Cancel answers it, one with OK alone ends as well.
        if (open.box != nullptr) PostMessageW(open.box, WM_COMMAND, IDCANCEL, 0);
    }
}

int MessageBoxes::OpenCount() {
    return static_cast<int>(std::count_if(g_open.begin(), g_open.end(), [](const OpenBox& open) {
        return open.box != nullptr && IsWindowVisible(open.box);
    }));
}

void MessageBoxes::SetNextAnswer(int answer) {
    g_nextAnswers.push_back(answer);
}

void MessageBoxes::SetAutoAnswer(int answer) {
    g_autoAnswer = answer;
}

std::vector<MessageBoxes::Shown> MessageBoxes::TakeShown() {
    std::vector<MessageBoxes::Shown> shown;
    shown.swap(g_shown);
    return shown;
}
