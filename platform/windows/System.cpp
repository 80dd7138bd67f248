#include "platform/System.h"

#include <windows.h>
#include <winsock2.h>

#include <atomic>

#include "platform/windows/WinText.h"

namespace {

// RtlGetVersion tells the version the system has, whatever the program's manifest says.
using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

std::string LocaleCharacterSet() {
    // The console is written in UTF-16 and every other output in UTF-8, whatever the code page.
    return "UTF-8";
}

std::string UserLanguageEnglishName() {
    // The language of the user interface, as the user chose it, named in English.
    const LANGID language = GetUserDefaultUILanguage();
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), locale, LOCALE_NAME_MAX_LENGTH, 0) == 0)
        return std::string();
    wchar_t name[128] = {};
    if (GetLocaleInfoEx(locale, LOCALE_SENGLISHLANGUAGENAME, name, 128) == 0) return std::string();
    return Utf8FromWide(name);
}

OsVersion GetOsVersion() {
    OsVersion version{0, 0};
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto rtlGetVersion =
        ntdll != nullptr ? reinterpret_cast<RtlGetVersionProc>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                         : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (rtlGetVersion != nullptr && rtlGetVersion(&info) == 0) {
        version.platformId = info.dwPlatformId;
        version.major = info.dwMajorVersion;
    }
    return version;
}

std::string ProgramFilePath() {
    // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::string();
        if (n < path.size()) return Utf8FromWide(path.data(), static_cast<int>(n));
        if (path.size() >= 32768) return std::string();
        path.resize(path.size() * 2);
    }
}

int SocketLibraryStartup(std::uint16_t requested, std::uint16_t* granted) {
    WSADATA data{};
    const int result = WSAStartup(requested, &data);
    if (result == 0 && granted != nullptr) *granted = data.wVersion;
    return result;
}

void SocketLibraryCleanup() {
    WSACleanup();
}
