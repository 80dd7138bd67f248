#include "platform/Console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/windows/WinText.h"

namespace {

// The console's input mode while a prompt has echo off, for the Ctrl+C handler to give back:
// the mode belongs to the console, which outlives the program.
std::atomic<HANDLE> g_echoOffInput{nullptr};
std::atomic<DWORD> g_savedMode{0};

BOOL WINAPI RestoreConsoleMode(DWORD /*event*/) {
    const HANDLE input = g_echoOffInput.load();
    if (input != nullptr) SetConsoleMode(input, g_savedMode.load());
    return FALSE;  // the program ends as it would have
}

// The tool writes bytes: in the C library's text mode every "\n" would become "\r\n", and the
// "\r\n" the CSV ends its lines with "\r\r\n". Set once, before main runs.
[[maybe_unused]] const bool g_standardStreamsBinary = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    return true;
}();

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A console handle opened for the prompt and closed with it.
class ConsoleHandle {
  public:
    explicit ConsoleHandle(const wchar_t* name)
        : m_handle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr)) {}
    ~ConsoleHandle() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    ConsoleHandle(const ConsoleHandle&) = delete;
    ConsoleHandle& operator=(const ConsoleHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool Ok() const { return m_handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE m_handle;
};

bool Write(HANDLE output, const std::wstring& text) {
    DWORD written = 0;
    return text.empty() ||
           WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

bool StdinIsConsole() {
    return IsConsole(STD_INPUT_HANDLE);
}

bool StderrIsConsole() {
    return IsConsole(STD_ERROR_HANDLE);
}

int StdoutConsoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

ConsoleLine ReadConsoleLine(const std::string& prompt, bool echo, std::size_t maxBytes) {
    // The console itself, so that the prompt reaches the user also when the standard streams
    // are redirected.
    const ConsoleHandle input(L"CONIN$");
    const ConsoleHandle output(L"CONOUT$");
    DWORD saved = 0;
    if (!input.Ok() || !output.Ok() || !GetConsoleMode(input.Get(), &saved)) return {};

    DWORD mode = saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
    if (echo) {
        mode |= ENABLE_ECHO_INPUT;
    } else {
        mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
        g_savedMode.store(saved);
        g_echoOffInput.store(input.Get());
        SetConsoleCtrlHandler(RestoreConsoleMode, TRUE);
    }
    ConsoleLine line;
    if (SetConsoleMode(input.Get(), mode) && Write(output.Get(), WideFromUtf8(prompt))) {
        std::wstring typed;
        bool ended = false;
        bool failed = false;
        // Each UTF-16 unit is at most three UTF-8 bytes: a line of more units than that many
        // times the bound is too long, whatever it holds.
        while (!ended && !failed && typed.size() <= maxBytes) {
            wchar_t chunk[256];
            DWORD read = 0;
            if (!ReadConsoleW(input.Get(), chunk, 256, &read, nullptr) || read == 0) {
                failed = true;
                break;
            }
            for (DWORD i = 0; i < read && !ended; ++i) {
                if (chunk[i] == L'\n')
                    ended = true;
                else if (chunk[i] != L'\r')
                    typed.push_back(chunk[i]);
            }
        }
        if (ended && !failed) {
            std::string utf8 = Utf8FromWide(typed.data(), static_cast<int>(typed.size()));
            if (utf8.size() <= maxBytes) {
                line.status = ConsoleLineStatus::Ok;
                line.text = std::move(utf8);
            } else {
                line.status = ConsoleLineStatus::TooLong;
            }
        } else if (!failed) {
            line.status = ConsoleLineStatus::TooLong;  // more units than any line allowed
        }
    }
    SetConsoleMode(input.Get(), saved);
    if (!echo) {
        SetConsoleCtrlHandler(RestoreConsoleMode, FALSE);
        g_echoOffInput.store(nullptr);
        // The line end typed was not echoed.
        Write(output.Get(), L"\r\n");
    }
    return line;
}
