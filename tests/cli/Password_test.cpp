#include "cli/Password.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

// A pipe holding `input`, its write end closed: the reader sees the input, then its end.
class InputPipe {
  public:
    explicit InputPipe(const std::string& input) {
        if (::pipe(m_fds) != 0) return;
        const ssize_t written = ::write(m_fds[1], input.data(), input.size());
        m_ok = written == static_cast<ssize_t>(input.size());
        ::close(m_fds[1]);
    }
    ~InputPipe() { ::close(m_fds[0]); }
    InputPipe(const InputPipe&) = delete;
    InputPipe& operator=(const InputPipe&) = delete;
    bool Ok() const { return m_ok; }
    int Fd() const { return m_fds[0]; }
    std::string Rest() const {
        std::string rest;
        char c = 0;
        while (::read(m_fds[0], &c, 1) == 1) rest.push_back(c);
        return rest;
    }

  private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

struct LineCase {
    const char* name;
    std::string input;
    PasswordStatus status;
    std::string password;
    std::string rest;  // what is left unread: the reader stops at the line end or the limit
};

class PasswordLine : public testing::TestWithParam<LineCase> {};

TEST_P(PasswordLine, IsReadUpToItsEndOnly) {
    const LineCase& c = GetParam();
    const InputPipe pipe(c.input);
    ASSERT_TRUE(pipe.Ok());
    const PasswordResult result = ReadPasswordLine(pipe.Fd());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.password, c.password);
    EXPECT_EQ(pipe.Rest(), c.rest);
}

const std::string kLongest(kMaxPasswordBytes, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordLine,
    testing::Values(
        LineCase{"Lf", "s3cret pass\nnext line\n", PasswordStatus::Ok, "s3cret pass",
                 "next line\n"},
        LineCase{"CrLf", "s3cret\r\nnext", PasswordStatus::Ok, "s3cret", "next"},
        LineCase{"CrInside", "a\rb\n", PasswordStatus::Ok, "a\rb", ""},
        LineCase{"NoLineEnd", "s3cret", PasswordStatus::Ok, "s3cret", ""},
        LineCase{"EmptyLine", "\nmore", PasswordStatus::Ok, "", "more"},
        LineCase{"NothingAtAll", "", PasswordStatus::NoInput, "", ""},
        LineCase{"Utf8", "pässwörd\n", PasswordStatus::Ok, "pässwörd", ""},
        LineCase{"LongestLf", kLongest + "\n", PasswordStatus::Ok, kLongest, ""},
        LineCase{"LongestCrLf", kLongest + "\r\n", PasswordStatus::Ok, kLongest, ""},
        LineCase{"LongestNoLineEnd", kLongest, PasswordStatus::Ok, kLongest, ""},
        LineCase{"OneTooLong", kLongest + "y\n", PasswordStatus::TooLong, "", ""},
        LineCase{"OneTooLongBeforeCr", kLongest + "y\r\n", PasswordStatus::TooLong, "", "\n"},
        // Refused, not cut at the NUL; the line is read to its end all the same.
        LineCase{"NulInside", std::string("pw\0x\nnext", 9), PasswordStatus::NulByte, "", "next"},
        LineCase{"NulAtTheEnd", std::string("pw\0\n", 4), PasswordStatus::NulByte, "", ""},
        LineCase{"FarTooLong", std::string(5000, 'z'), PasswordStatus::TooLong, "",
                 std::string(5000 - kMaxPasswordBytes - 2, 'z')}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The wait before each byte may end the reading, also in the middle of a line: Failed, and
// nothing more is taken from the descriptor.
TEST(PasswordLine, AWaitThatSaysNoEndsTheReading) {
    const InputPipe pipe("yes\nnext");
    ASSERT_TRUE(pipe.Ok());
    int waits = 0;
    const PasswordResult result = ReadPasswordLine(pipe.Fd(), [&waits] { return ++waits <= 2; });
    EXPECT_EQ(result.status, PasswordStatus::Failed);
    EXPECT_EQ(result.password, "");
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(pipe.Rest(), "s\nnext");
}

// -1 is no descriptor: the read fails rather than giving an empty password.
TEST(PasswordLine, UnreadableDescriptorFails) {
    EXPECT_EQ(ReadPasswordLine(-1).status, PasswordStatus::Failed);
}

// A pseudo-terminal: the program's side (the slave) and the user's (the master), where what the
// program writes and the terminal echoes comes out and what the user types goes in.
class PseudoTerminal : public testing::Test {
  protected:
    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        termios settings{};
        ASSERT_EQ(::tcgetattr(slave, &settings), 0);
        ASSERT_NE(settings.c_lflag & ECHO, 0u) << "a new terminal echoes";
    }
    void TearDown() override {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    // Reads from the user's side until `text` has come, or the terminal closes.
    std::string ReadUntil(const std::string& text) {
        while (m_seen.find(text) == std::string::npos) {
            char chunk[256];
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            m_seen.append(chunk, static_cast<std::size_t>(n));
        }
        return m_seen;
    }
    bool Echoes() const {
        termios settings{};
        return ::tcgetattr(slave, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

    int master = -1;
    int slave = -1;

  private:
    std::string m_seen;
};

TEST_F(PseudoTerminal, PasswordIsNotEchoedAndEchoComesBack) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const PasswordResult result = PromptPasswordOn(slave, "Password: ");
        const bool echoesAfter = [&] {
            termios settings{};
            return ::tcgetattr(slave, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
        }();
        ::_exit(result.status == PasswordStatus::Ok && result.password == "typed s3cret" &&
                        echoesAfter
                    ? 0
                    : 1);
    }
    // The prompt comes after echo is off, so what is typed after it is not shown.
    ReadUntil("Password: ");
    const std::string typed = "typed s3cret\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string shown = ReadUntil("\n");
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Password: "), std::string::npos) << shown;
    EXPECT_TRUE(Echoes());
}

TEST_F(PseudoTerminal, InterruptAtThePromptGivesEchoBack) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)PromptPasswordOn(slave, "Password: ");
        ::_exit(3);  // not reached: the interrupt ends the program at the prompt
    }
    ReadUntil("Password: ");
    EXPECT_FALSE(Echoes()) << "echo is off while the prompt waits";
    ASSERT_EQ(::kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(Echoes());
}

}  // namespace
