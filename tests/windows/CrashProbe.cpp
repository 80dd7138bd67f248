// A program that ends as the harness of the window tests must notice: it dies of an access
// violation, dies on its way out after main returned 0 (as a static destructor racing a thread
// would), ends with the exit code it is given, has a child of its own die and ends well itself,
// or waits to be killed. Built for the tests only (with_display_test.sh).
//   windows_crash_probe.exe crash | crash-on-exit | exit CODE | child-crash | wait TOKEN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Writes through a null pointer, as a program's fault would: the system's access violation.
[[noreturn]] void Crash() {
    std::fputs("the probe writes through a null pointer\n", stdout);
    std::fflush(stdout);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}

// Starts this program again with `crash` and waits for it: the child dies, the parent ends well.
int ChildCrash() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" crash";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::fprintf(stderr, "the probe could not start its child (%lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    std::printf("the probe's child ended with 0x%08lx; the probe ends with 0\n", code);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"crash") Crash();
    if (mode == L"crash-on-exit") {
        std::atexit([] { Crash(); });
        std::fputs("the probe returns 0 from main\n", stdout);
        return 0;
    }
    if (mode == L"exit" && argc > 2) return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    if (mode == L"child-crash") return ChildCrash();
    if (mode == L"wait") {
        std::fputs("the probe waits to be killed\n", stdout);
        std::fflush(stdout);
        Sleep(INFINITE);
    }
    std::fputs(
        "usage: windows_crash_probe.exe crash | crash-on-exit | exit CODE | child-crash | wait "
        "TOKEN\n",
        stderr);
    return 2;
}
