#include <windows.h>
// The shell's header needs the system's declared first.
#include <shellapi.h>

#include "platform/windows/WinText.h"
#include "platform/windows/WindowsShell.h"

std::string WindowsShellLauncher::WebPageAddress(const std::string& target) {
    for (const char c : target) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::string();
    }
    const std::size_t scheme = target.find("://");
    if (scheme == std::string::npos) return target.empty() ? std::string() : "http://" + target;
    std::string name = target.substr(0, scheme);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name != "http" && name != "https") return std::string();
    return target;
}

void WindowsShellLauncher::OpenWebPage(const std::string& target) {
    const std::string address = WebPageAddress(target);
    if (address.empty()) return;
    ShellExecuteW(nullptr, L"open", WideFromUtf8(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void WindowsShellLauncher::OpenTextFile(const std::string& path) {
    ShellExecuteW(nullptr, L"open", WideFromUtf8(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
