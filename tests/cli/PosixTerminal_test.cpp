#include "cli/PosixTerminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

// A terminal's two sides over a socket pair: the tool's (asked on) and the user's, where what
// the tool writes comes out and what the user types goes in. And the pipe that ends questions.
class QuestionTerminal : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sides), 0);
        ASSERT_EQ(::pipe2(m_end, O_CLOEXEC), 0);
    }
    void TearDown() override {
        for (const int fd : {m_sides[0], m_sides[1], m_end[0], m_end[1]})
            if (fd >= 0) ::close(fd);
    }
    int Tool() const { return m_sides[0]; }
    int EndFd() const { return m_end[0]; }
    void Type(const std::string& text) {
        ASSERT_EQ(::write(m_sides[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void End() { ASSERT_EQ(::write(m_end[1], "x", 1), 1); }
    // Bytes typed that the tool has not read yet.
    int Unread() const {
        int pending = 0;
        return ::ioctl(m_sides[0], FIONREAD, &pending) == 0 ? pending : -1;
    }
    // What the tool has written so far, once `expected` has come (or the tool's side closed).
    std::string Shown(const std::string& expected) {
        while (m_shown.size() < expected.size()) {
            char chunk[256];
            const ssize_t n = ::read(m_sides[1], chunk, sizeof chunk);
            if (n <= 0) break;
            m_shown.append(chunk, static_cast<std::size_t>(n));
        }
        return m_shown;
    }
    // Everything the tool wrote, once it no longer writes.
    std::string AllShown() {
        ::shutdown(m_sides[0], SHUT_WR);
        return Shown(std::string(4096, '.'));
    }

  private:
    int m_sides[2] = {-1, -1};
    int m_end[2] = {-1, -1};
    std::string m_shown;
};

struct AskCase {
    const char* name;
    std::string typed;  // before the question is asked
    bool ended;         // the questions are ended before the question is asked
    bool answer;
    std::string shown;  // the terminal afterwards
};

class Question : public QuestionTerminal, public testing::WithParamInterface<AskCase> {};

TEST_P(Question, IsAnsweredByTheLineOrEndedAsANo) {
    const AskCase& c = GetParam();
    Type(c.typed);
    if (c.ended) End();
    EXPECT_EQ(AskYesNoOn(Tool(), EndFd(), "Change it?"), std::optional<bool>(c.answer));
    EXPECT_EQ(AllShown(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Question,
    testing::Values(AskCase{"Yes", "y\n", false, true, "Change it? [y/N] "},
                    AskCase{"YesInCapitalsWithCrLf", "YES\r\n", false, true, "Change it? [y/N] "},
                    AskCase{"No", "n\n", false, false, "Change it? [y/N] "},
                    AskCase{"EmptyLine", "\n", false, false, "Change it? [y/N] "},
                    // The line is ended on the terminal, so that what comes next has its own.
                    AskCase{"EndedWithPartOfALineTyped", "ye", true, false, "Change it? [y/N] \n"},
                    AskCase{"EndedBeforeAnything", "", true, false, "Change it? [y/N] \n"},
                    // A yes that comes with the end counts for nothing.
                    AskCase{"EndOutweighsAYesTyped", "y\n", true, false, "Change it? [y/N] \n"}),
    [](const testing::TestParamInfo<AskCase>& info) { return std::string(info.param.name); });

// The end comes from another thread while the question waits for the rest of a line it has
// begun to read.
TEST_F(QuestionTerminal, AnEndFromAnotherThreadEndsAQuestionThatWaits) {
    std::optional<bool> answer;
    std::thread asking([&] { answer = AskYesNoOn(Tool(), EndFd(), "Change it?"); });
    EXPECT_EQ(Shown("Change it? [y/N] "), "Change it? [y/N] ");
    Type("ye");
    for (int i = 0; i < 500 && Unread() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Unread(), 0) << "the question took what was typed";
    End();
    asking.join();
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_EQ(AllShown(), "Change it? [y/N] \n");
}

// Once its questions are ended, the terminal asks nothing more: every question is a no at once,
// with or without a terminal to ask on.
TEST(PosixTerminal, AfterTheEndEveryQuestionIsANo) {
    PosixTerminal terminal;
    terminal.EndQuestions();
    EXPECT_EQ(terminal.AskYesNo("Change it?"), std::optional<bool>(false));
    EXPECT_EQ(terminal.AskYesNo("And this one?"), std::optional<bool>(false));
}

}  // namespace
