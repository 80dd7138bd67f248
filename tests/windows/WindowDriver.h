#pragma once

// Drives the Windows window in the test's own process, as a user's clicks and keys reach it:
// messages to the real controls, the window's own message loop between them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app_win32/MainDialog.h"
#include "app_win32/Resource.h"
#include "app_win32/Win32.h"
#include "platform/windows/WinText.h"

inline void InitWindowClasses() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_INTERNET_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
}

// Runs the window's messages through its own loop step until `done` or `timeoutMs`; true when
// done came.
inline bool PumpUntil(CTr_g2_ip_searchDlg& dialog, const std::function<bool()>& done,
                      int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (dialog.PreTranslateMessage(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline void Pump(CTr_g2_ip_searchDlg& dialog, int ms) {
    PumpUntil(
        dialog, [] { return false; }, ms);
}

inline std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    return Utf8FromWide(text.data());
}

inline std::string CellText(HWND list, int item, int column) {
    std::vector<wchar_t> text(1024, L'\0');
    LVITEMW lvi{};
    lvi.iSubItem = column;
    lvi.pszText = text.data();
    lvi.cchTextMax = static_cast<int>(text.size());
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lvi));
    return Utf8FromWide(text.data());
}

inline int ItemCount(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

// A control's rectangle in the window's client coordinates.
inline RECT ClientRect(HWND window, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A click on the header of list column `column`, as the mouse gives it.
inline void ClickColumnHeader(HWND list, int column) {
    const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RECT item{};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

// Ctrl+C on the list, as the keyboard gives it.
inline void PressControlC(HWND list) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(list, WM_KEYDOWN, 'C', 1);
    SendMessageW(list, WM_KEYUP, 'C', 0xC0000001);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// The clipboard's Unicode text as UTF-8.
inline std::string ClipboardText() {
    std::string text;
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(20);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = Utf8FromWide(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

inline void SelectItem(HWND list, int item) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&state));
}

// A point inside the item's row, near its left end, as a mouse message carries it.
inline LPARAM ItemPoint(HWND list, int item) {
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&bounds));
    return MAKELPARAM(bounds.left + 10, (bounds.top + bounds.bottom) / 2);
}

inline void Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
}
