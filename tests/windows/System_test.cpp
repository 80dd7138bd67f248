// The system facts, the socket library's start-up, the clock and the debug channel.
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "support/RecordingDebugLog.h"

namespace {

// Exercises the platform layer against the running system, so the outcome depends on how the
// process starts: the language test needs NT_EXPECT_LANGUAGE set, and the path test needs an
// executable named after windows_system_test. Each successful socket start-up is paired with its
// own cleanup. Formatted debug text is read back through a recording log.
TEST(System, UserLanguageFollowsTheLocale) {
    const char* expected = std::getenv("NT_EXPECT_LANGUAGE");
    ASSERT_NE(expected, nullptr) << "run through ctest";
    EXPECT_EQ(UserLanguageEnglishName(), expected);
}

TEST(System, TheNtFamilyAndTheProgramsOwnPath) {
    const OsVersion version = GetOsVersion();
    EXPECT_EQ(version.platformId, 2u);  // VER_PLATFORM_WIN32_NT
    EXPECT_GE(version.major, 6u);
    const std::string path = ProgramFilePath();
    // Must stop the test here: with three characters, size() - 4 would wrap around and substr
    // would throw.
    ASSERT_GT(path.size(), 4u);
    EXPECT_EQ(path.substr(path.size() - 4), ".exe") << path;
    EXPECT_NE(path.find("windows_system_test"), std::string::npos) << path;
}

TEST(System, SocketLibraryGrantsVersionOneOne) {
    std::uint16_t granted = 0;
    ASSERT_EQ(SocketLibraryStartup(0x0101, &granted), 0);
    EXPECT_EQ(granted, 0x0101);
    SocketLibraryCleanup();

    // The window's service is the same library.
    granted = 0;
    ASSERT_EQ(SystemSocketLibrary().Startup(0x0101, &granted), 0);
    // Zeroed before this second start-up, so the value cannot be left over from the first.
    EXPECT_EQ(granted, 0x0101);
    SystemSocketLibrary().Cleanup();
}

TEST(System, ClockIsTheUtcMinuteAndSleeps) {
    Clock& clock = SystemClock();
    const int before = clock.MillisecondsOfMinute();
    EXPECT_GE(before, 0);
    EXPECT_LT(before, 60000);
    const std::int64_t monotonicBefore = clock.MonotonicMs();
    clock.SleepMs(120);
    const int after = clock.MillisecondsOfMinute();
    // Plain subtraction would fail across a minute's end: from 59950 to 70 it gives -59880, not
    // 120.
    EXPECT_GE(ElapsedMs(after, before), 100);
    EXPECT_LT(ElapsedMs(after, before), 5000);
    EXPECT_GE(clock.MonotonicMs() - monotonicBefore, 120);
    EXPECT_LT(clock.MonotonicMs() - monotonicBefore, 5000);
}

TEST(System, DebugLinesAsTheyAreFormatted) {
    RecordingDebugLog log;
    DebugOutput(log, "[NIC(%d)]%d:%s\n", 1, 7, "10.77.0.1");
    DebugOutput(log, "nic(%d): %s, %s\n", 0, "\\Device\\NPF_{X}", "");
    DebugOutput(SystemDebugLog(), "not captured\n");  // to the system's debug channel
    const std::vector<std::string> lines = log.Lines();
    // Two lines, not three: the one sent to SystemDebugLog() must not land in this log.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[NIC(1)]7:10.77.0.1\n");
    EXPECT_EQ(lines[1], "nic(0): \\Device\\NPF_{X}, \n");
}

}  // namespace
