/*
 * Checks the system services one by one: the clock, the debug log, the language test, the socket
 * library's version answer, the kernel version and the program's own path. Value rules are tables;
 * the clock, version and path tests compare with what the running system says. The log tests send
 * formatted lines through DebugOutput to one of two sinks, a DebugLines that calls Collect or the
 * Qt category behind SystemDebugLog, and read them back from global vectors. Those vectors outlive
 * a test, so each test starts by clearing the one it uses.
 */
#include "platform/System.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "res/Texts.h"
#include "support/RecordingDebugLog.h"

namespace {

// Both now and then are positions in the minute, from 0 to 59999 ms.
struct ElapsedCase {
    const char* name;
    int now;
    int then;
    int elapsed;
};

class ElapsedMsTest : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedMsTest, AllowsOneWrapOfTheMinute) {
    EXPECT_EQ(ElapsedMs(GetParam().now, GetParam().then), GetParam().elapsed);
}

// When now is below then, a minute is added: 600 - 59800 is -59200, and with 60000 it becomes 800.
// A span of a whole minute or more cannot be told from a shorter one, so 59999 is the longest that
// can be measured.
INSTANTIATE_TEST_SUITE_P(Table, ElapsedMsTest,
                         ::testing::Values(ElapsedCase{"Plain", 2500, 1000, 1500},
                                           ElapsedCase{"Same", 700, 700, 0},
                                           ElapsedCase{"Wrap", 600, 59800, 800},
                                           ElapsedCase{"WrapToZero", 0, 59999, 1},
                                           ElapsedCase{"WholeMinuteLess1", 59999, 0, 59999}),
                         [](const auto& info) { return std::string(info.param.name); });

// The position in the minute is the UTC calendar's: its whole seconds are the seconds field of
// the broken-down time, read before and after (a second may tick in between). The calendar is
// read from the fine-grained real-time clock: time() reads the kernel's coarse clock, which may
// still show the last second a few milliseconds into the next one.
TEST(SystemClock, PositionInMinuteIsTheCalendarsSecond) {
    const auto now = [] {
        return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    };
    for (int i = 0; i < 5; ++i) {
        // The position must be read between the two calendar readings; only then is its second
        // sure to be one of theirs if a single tick falls in between.
        const std::time_t before = now();
        const int ms = SystemClock().MillisecondsOfMinute();
        const std::time_t after = now();
        std::tm first{};
        std::tm last{};
        ASSERT_NE(gmtime_r(&before, &first), nullptr);
        ASSERT_NE(gmtime_r(&after, &last), nullptr);
        const int second = ms / 1000;
        EXPECT_TRUE(second == first.tm_sec || second == last.tm_sec)
            << ms << " ms against seconds " << first.tm_sec << " and " << last.tm_sec;
    }
}

TEST(SystemClock, SleepMovesTheClockForward) {
    const int before = SystemClock().MillisecondsOfMinute();
    SystemClock().SleepMs(30);
    // The sleep may cross the end of the minute, so a plain difference will not do: from 59990 to
    // 20, ElapsedMs gives 30.
    EXPECT_GE(ElapsedMs(SystemClock().MillisecondsOfMinute(), before), 30);
}

TEST(SystemClock, MonotonicTimeMovesOnBySleeps) {
    const std::int64_t before = SystemClock().MonotonicMs();
    SystemClock().SleepMs(30);
    const std::int64_t after = SystemClock().MonotonicMs();
    EXPECT_GE(after - before, 30);
    // This clock does not wrap at the minute, so subtracting is enough. The wide upper bound
    // leaves room for a busy machine but still catches a wrong unit.
    EXPECT_LT(after - before, 5000);
}

// Held by both collecting functions while they append. The tests read the vectors without it,
// which is sound only once the writing threads are joined.
std::mutex g_linesMutex;
std::vector<std::string> g_lines;

// A plain function has no object to keep lines in, hence the global vector.
void Collect(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.push_back(line);
}

class DebugSinkTest : public ::testing::Test {
  protected:
    void SetUp() override { g_lines.clear(); }

    DebugLines m_log{&Collect};
};

TEST_F(DebugSinkTest, ReceivesExactFormattedLines) {
    DebugOutput(m_log, "[NIC(%d)]%d:%s\n", 1, 3, "10.81.1.1");
    DebugOutput(m_log, "nicNum:%d, sendto:%d\n", 0, 11);
    DebugOutput(m_log, "nic(%d): %d:%d:%d:%d\n", 0, 192, 168, 0, 10);
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0], "[NIC(1)]3:10.81.1.1\n");
    EXPECT_EQ(g_lines[1], "nicNum:0, sendto:11\n");
    EXPECT_EQ(g_lines[2], "nic(0): 192:168:0:10\n");
}

TEST_F(DebugSinkTest, OverlongLineIsCutNotOverrun) {
    // Longer than the log's line limit. The test does not fix that limit, only that it lies
    // between 1000 and 10000 characters and that the start of the line survives.
    const std::string name(10000, 'n');
    DebugOutput(m_log, "nic(%d): %s, %s\n", 0, name.c_str(), "");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_GT(g_lines[0].size(), 1000u);
    EXPECT_LT(g_lines[0].size(), name.size());
    EXPECT_EQ(g_lines[0].rfind("nic(0): nnn", 0), 0u);
}

TEST_F(DebugSinkTest, LinesFromTwoThreadsAllArrive) {
    auto writer = [this](int id) {
        for (int i = 0; i < 100; ++i) DebugOutput(m_log, "nicNum:%d, sendto:%d\n", id, i);
    };
    std::thread a(writer, 0);
    std::thread b(writer, 1);
    a.join();
    b.join();
    // Only the number is checked, as the two threads may interleave in any order.
    EXPECT_EQ(g_lines.size(), 200u);
}

std::vector<std::string> g_qtMessages;

// Qt may give a null category, which must not reach std::string, so it becomes empty text. The bar
// keeps category and message apart in one comparable string.
void CollectQt(QtMsgType, const QMessageLogContext& context, const QString& message) {
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_qtMessages.push_back(std::string(context.category ? context.category : "") + "|" +
                           message.toStdString());
}

TEST(DebugChannel, OffByDefaultAndOnThroughLoggingRules) {
    g_qtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&CollectQt);
    // No rule is set yet, so this line must be dropped before it reaches the handler.
    DebugOutput(SystemDebugLog(), "nic(%d): sa_family = %d\n", 0, 2);
    EXPECT_TRUE(g_qtMessages.empty());

    QLoggingCategory::setFilterRules(QStringLiteral("nalder.debug=true"));
    DebugOutput(SystemDebugLog(), "nic(%d): sa_family = %d\n", 0, 2);
    // Rules and handler belong to the whole process. Both are put back before the assertions,
    // because a failing ASSERT leaves the test at once and would carry them into later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    ASSERT_EQ(g_qtMessages.size(), 1u);
    // The line break at the end of the format is gone here, while a DebugLines sink receives it.
    EXPECT_EQ(g_qtMessages[0], "nalder|nic(0): sa_family = 2");
}

struct LocaleCase {
    const char* name;
    const char* language;
    // 1 for Japanese, 0 for everything else.
    int lang;
};

class LocaleTestTable : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTestTable, OnlyExactJapaneseGivesJapanese) {
    EXPECT_EQ(LocaleTest(GetParam().language), GetParam().lang);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocaleTestTable,
    ::testing::Values(LocaleCase{"Japanese", "Japanese", 1}, LocaleCase{"LowerCase", "japanese", 0},
                      LocaleCase{"WithCountry", "Japanese (Japan)", 0}, LocaleCase{"Empty", "", 0},
                      LocaleCase{"English", "English", 0}, LocaleCase{"CLocale", "C", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The socket library grants what was asked up to version 2.2 (major version in the low byte) and
// refuses version 0.x, with the Winsock codes.
struct StartupCase {
    const char* name;
    // Minor version in the high byte, so 0x0302 asks for 2.3.
    std::uint16_t requested;
    int result;
    std::uint16_t granted;
};

class SocketStartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(SocketStartupTest, GrantsUpToVersionTwoPointTwo) {
    const StartupCase& c = GetParam();
    // Starts at 0, which is also what the refused row expects to find.
    std::uint16_t granted = 0;
    EXPECT_EQ(SocketLibraryStartup(c.requested, &granted), c.result);
    EXPECT_EQ(granted, c.granted);
    SocketLibraryCleanup();
}

// The major version has to be compared first. As plain numbers 0x0901 is above 0x0202, yet 1.9 is
// granted unchanged; 0x0003 is below it, yet 3.0 is cut to 2.2. The code 10092 is Winsock's for an
// unsupported version.
INSTANTIATE_TEST_SUITE_P(Table, SocketStartupTest,
                         ::testing::Values(StartupCase{"OnePointOne", 0x0101, 0, 0x0101},
                                           StartupCase{"TwoPointTwo", 0x0202, 0, 0x0202},
                                           StartupCase{"TwoPointThree", 0x0302, 0, 0x0202},
                                           StartupCase{"ThreePointZero", 0x0003, 0, 0x0202},
                                           StartupCase{"OnePointNine", 0x0901, 0, 0x0901},
                                           StartupCase{"ZeroPointNine", 0x0900, 10092, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The major version is the kernel's, as /proc tells it; no Linux kernel is of the NT family.
TEST(OsVersion, TheKernelsMajorVersionAndNotTheNtFamily) {
    std::ifstream release("/proc/sys/kernel/osrelease");
    unsigned major = 0;
    // Reading a number stops at the first dot, so a release such as 6.8.0 gives 6.
    ASSERT_TRUE(release >> major) << "no /proc/sys/kernel/osrelease";
    const OsVersion v = GetOsVersion();
    EXPECT_EQ(v.major, major);
    // 2 is the platform number Windows uses for the NT family.
    EXPECT_NE(v.platformId, 2u);
}

TEST(ProgramFilePath, NamesThisTestProgram) {
    const std::string path = ProgramFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // The test binary's file name must contain this text; renaming the build target means changing
    // it here too.
    EXPECT_NE(path.find("platform_system_test"), std::string::npos) << path;
}

}  // namespace
