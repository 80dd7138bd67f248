// Starts the real nalder-tarvex.exe, waits for its window, checks that every control of the
// template is there (id, class, visible), photographs the window with its frame into a BMP
// file, and closes it with its Close button; the program must then end, with exit code 0.
//   windows_window_shot.exe PROGRAM OUTPUT.bmp
// Exit 0 when all held; the reasons on stderr otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "windows/WindowPicture.h"

namespace {

struct Expected {
    int id;
    const wchar_t* className;
};
constexpr Expected kControls[] = {
    {1004, L"SysListView32"},  {1000, L"Button"}, {1001, L"Button"},         {1025, L"Static"},
    {1015, L"Edit"},           {1026, L"Static"}, {1047, L"SysIPAddress32"}, {1027, L"Static"},
    {1048, L"SysIPAddress32"}, {1028, L"Static"}, {1049, L"SysIPAddress32"}, {1045, L"Button"},
    {1018, L"Static"},         {1, L"Button"},    {1029, L"Static"},
};

struct Search {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (process == search->process && IsWindowVisible(window) &&
        std::wstring(className) == L"#32770" && GetDlgItem(window, 1004) != nullptr) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: windows_window_shot PROGRAM OUTPUT.bmp\n");
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "FAIL: the program did not start (%lu)\n", GetLastError());
        return 1;
    }
    Search search{process.dwProcessId, nullptr};
    for (int tries = 0; tries < 600 && search.found == nullptr; ++tries) {
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) Sleep(100);
    }
    int failures = 0;
    if (search.found == nullptr) {
        std::fprintf(stderr, "FAIL: the window did not come up\n");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    const HWND window = search.found;
    HWND previous = nullptr;
    for (const Expected& control : kControls) {
        const HWND child = GetDlgItem(window, control.id);
        wchar_t className[64] = {};
        if (child != nullptr) GetClassNameW(child, className, 64);
        if (child == nullptr || std::wstring(className) != control.className ||
            !IsWindowVisible(child)) {
            std::fprintf(stderr, "FAIL: control %d is not a visible %ls\n", control.id,
                         control.className);
            ++failures;
        } else if (previous != nullptr && GetWindow(previous, GW_HWNDNEXT) != child) {
            std::fprintf(stderr, "FAIL: control %d is not next in the tab order\n", control.id);
            ++failures;
        }
        previous = child;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    std::printf("window %ld x %ld at %ld,%ld\n", frame.right - frame.left, frame.bottom - frame.top,
                frame.left, frame.top);
    // Active and painted in full before the picture.
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(1500);
    if (!WriteWindowPicture(window, argv[2])) {
        std::fprintf(stderr, "FAIL: no picture written\n");
        ++failures;
    }
    // The Close button ends the program.
    PostMessageW(GetDlgItem(window, 1), BM_CLICK, 0, 0);
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "FAIL: the Close button did not end the program\n");
        TerminateProcess(process.hProcess, 1);
        ++failures;
    } else {
        // Ended, and ended well: a crash on the way out ends it with its exception code.
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        if (code != 0) {
            std::fprintf(stderr, "FAIL: the program ended with exit code 0x%08lx\n", code);
            ++failures;
        }
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return failures == 0 ? 0 : 1;
}
