// What the shell is given for a camera's page, and the clipboard's text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/WindowsClipboard.h"
#include "platform/windows/WindowsShell.h"

namespace {

struct AddressCase {
    const char* target;
    const char* handedToShell;  // "" when nothing is started
};

class WebPageCases : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebPageCases, OnlyWebAddressesReachTheShell) {
    EXPECT_EQ(WindowsShellLauncher::WebPageAddress(GetParam().target), GetParam().handedToShell)
        << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(Targets, WebPageCases,
                         ::testing::Values(AddressCase{"10.77.0.11", "http://10.77.0.11"},
                                           AddressCase{"10.77.0.11/admin/index.html",
                                                       "http://10.77.0.11/admin/index.html"},
                                           AddressCase{"http://10.77.0.11", "http://10.77.0.11"},
                                           AddressCase{"HTTPS://10.77.0.11", "HTTPS://10.77.0.11"},
                                           // The shell would run what these name.
                                           AddressCase{"file://C:/Windows/System32/calc.exe", ""},
                                           AddressCase{"ms-settings://network", ""},
                                           AddressCase{"10.77.0.11\r\ncalc.exe", ""},
                                           AddressCase{"", ""}));

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
        const auto* chars = static_cast<const wchar_t*>(GlobalLock(data));
        if (chars != nullptr) text = chars;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

TEST(Clipboard, TextArrivesAsUnicode) {
    WindowsClipboard clipboard;
    // "No.,Model" and a Japanese word, in UTF-8.
    ASSERT_TRUE(
        clipboard.SetText("No.,Model\r\n1,TR-Y81 \xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9\r\n"));
    EXPECT_EQ(ClipboardText(), L"No.,Model\r\n1,TR-Y81 \u30AB\u30E1\u30E9\r\n");
    ASSERT_TRUE(clipboard.SetText(""));
    EXPECT_EQ(ClipboardText(), L"");
}

}  // namespace
