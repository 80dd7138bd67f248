#include <windows.h>

#include <cstring>

#include "platform/windows/WinText.h"
#include "platform/windows/WindowsClipboard.h"

bool WindowsClipboard::SetText(const std::string& utf8) {
    const std::wstring text = WideFromUtf8(utf8);
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return false;
    void* target = GlobalLock(memory);
    if (target == nullptr) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory);
    // Another program may hold the clipboard for a moment.
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool handedOver = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    // Once handed over the memory belongs to the clipboard.
    if (!handedOver) GlobalFree(memory);
    return handedOver;
}
