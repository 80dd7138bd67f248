#pragma once

// The person in front of the Windows window's message boxes. Every box that comes up on the
// thread that made the answerer (the window's thread) is read as it appears on the screen: its
// caption, its text, its icon and its buttons. A box is then answered by a click on the button
// given beforehand, one answer a box in the order they were given, or on the button every box
// is to be answered with; a box without an answer stays open, as one the person has not got to
// yet. The system's message box is a dialog of class #32770 of the system's own, not one of the
// program's dialogs; its text is the static control with id 0xFFFF.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app_win32/Win32.h"
#include "windows/WindowDriver.h"

class BoxAnswerer {
  public:
    enum class Icon { None, Exclamation, Other };
    struct Box {
        std::string text;  // lines end with "\n"
        std::string caption;
        Icon icon = Icon::None;
        bool ok = false;
        bool cancel = false;
        HWND owner = nullptr;
    };

    BoxAnswerer() {
        s_current = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, Watch, nullptr, GetCurrentThreadId());
    }
    ~BoxAnswerer() {
        if (m_hook != nullptr) UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    bool Watching() const { return m_hook != nullptr; }

    // The answer (IDOK, IDCANCEL) to the next box that has none yet.
    void Answer(int button) { m_answers.push_back(button); }
    // Every box without an answer given is answered with `button` (0: left open).
    void AnswerEveryBoxWith(int button) { m_every = button; }

    // The boxes that came up since the last call, in the order they came.
    std::vector<Box> Take() {
        std::vector<Box> seen;
        seen.swap(m_seen);
        return seen;
    }

    // Message boxes open on this thread now.
    static std::vector<HWND> OpenBoxes() {
        std::vector<HWND> open;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM into) {
                if (IsMessageBox(window) && IsWindowVisible(window))
                    reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&open));
        return open;
    }

    static bool IsMessageBox(HWND window) {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (lstrcmpW(className, L"#32770") != 0) return false;
        // The program's own dialogs are made from its resources.
        if (reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) ==
            GetModuleHandleW(nullptr))
            return false;
        return GetDlgItem(window, 0xFFFF) != nullptr;
    }

  private:
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && s_current != nullptr) {
            const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            if (message->message == WM_WINDOWPOSCHANGED || message->message == WM_SHOWWINDOW)
                s_current->Look(message->hwnd);
            else if (message->message == WM_NCDESTROY)
                std::erase(s_current->m_known, message->hwnd);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // A box is read once, when it is first on the screen, and answered then.
    void Look(HWND window) {
        if (!IsWindowVisible(window) || !IsMessageBox(window)) return;
        if (std::find(m_known.begin(), m_known.end(), window) != m_known.end()) return;
        m_known.push_back(window);
        const Box box = Read(window);
        m_seen.push_back(box);
        int answer = m_every;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            if ((answer == IDOK && !box.ok) || (answer == IDCANCEL && !box.cancel))
                return;  // no such button: the box stays open, the answer waits
            m_answers.pop_front();
        }
        // The click reaches the button through the box's own message loop.
        if (answer != 0)
            if (const HWND button = GetDlgItem(window, answer))
                PostMessageW(button, BM_CLICK, 0, 0);
    }

    static Box Read(HWND window) {
        Box box;
        box.caption = WindowText(window);
        const std::string text = WindowText(GetDlgItem(window, 0xFFFF));
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                box.text += text[i];
        box.owner = GetWindow(window, GW_OWNER);
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            wchar_t className[16] = {};
            GetClassNameW(child, className, 16);
            const int id = GetDlgCtrlID(child);
            if (lstrcmpiW(className, L"Button") == 0) {
                if (id == IDOK) box.ok = true;
                if (id == IDCANCEL) box.cancel = true;
            } else if (lstrcmpiW(className, L"Static") == 0 &&
                       (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                if (icon == nullptr) continue;
                box.icon =
                    icon == LoadIconW(nullptr, IDI_EXCLAMATION) ? Icon::Exclamation : Icon::Other;
            }
        }
        return box;
    }

    static inline BoxAnswerer* s_current = nullptr;
    HHOOK m_hook = nullptr;
    std::deque<int> m_answers;
    int m_every = 0;
    std::vector<Box> m_seen;
    std::vector<HWND> m_known;
};
