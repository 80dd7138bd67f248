#pragma once

// Running commands for tests: a shell command, on the host or inside a named network namespace,
// and a function on a thread of its own inside a namespace. Every test that needs either uses
// these.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace nt_test {

struct CommandResult {
    int status = -1;     // the exit status, -1 when the command could not run or was killed
    std::string output;  // what it wrote to stdout
    bool Ok() const { return status == 0; }
};

// A text quoted for the shell.
inline std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command, inside the named network namespace when ns is not empty, and collects
// its stdout. Its stderr goes where the test's goes unless the command redirects it.
inline CommandResult RunCommand(const std::string& command, const std::string& ns = {}) {
    const std::string line =
        ns.empty() ? command : "ip netns exec " + ShellQuote(ns) + " sh -c " + ShellQuote(command);
    CommandResult result;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 512> chunk{};
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.output.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Moves the calling thread into the named network namespace.
inline bool EnterNetns(const std::string& ns) {
    const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
}

// Runs fn on a fresh thread that has entered the namespace and returns its result: sockets it
// opens (netlink, packet, UDP, TCP) belong to that namespace whichever thread uses them later.
// The calling thread stays where it is. A namespace that cannot be entered throws
// std::runtime_error; an exception thrown by fn is passed on. (Files under /proc/net and
// /sys/class/net still show the process's own namespace; run a whole program with RunCommand
// when it reads them.)
template <typename Fn>
auto RunInNetns(const std::string& ns, Fn&& fn) -> std::invoke_result_t<Fn&> {
    using Result = std::invoke_result_t<Fn&>;
    std::exception_ptr failure;
    auto body = [&] {
        if (!EnterNetns(ns)) throw std::runtime_error("cannot enter network namespace " + ns);
        return fn();
    };
    if constexpr (std::is_void_v<Result>) {
        std::thread worker([&] {
            try {
                body();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        if (failure) std::rethrow_exception(failure);
    } else {
        Result result{};
        std::thread worker([&] {
            try {
                result = body();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        if (failure) std::rethrow_exception(failure);
        return result;
    }
}

}  // namespace nt_test
