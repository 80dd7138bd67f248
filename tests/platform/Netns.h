#pragma once

// Small networks of namespaces for tests that need the real kernel tables or real frames.
// Namespaces are named after the test process (pid) and removed by the owner, also when a test
// fails half-way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nt_test {

// Runs a shell command; true when it exits with 0.
inline bool Sh(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a shell command and returns what it printed on stdout.
inline std::string ShOut(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 512> chunk{};
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
    ::pclose(pipe);
    return out;
}

// Runs fn on a fresh thread that has entered the namespace: sockets it opens (netlink, packet,
// UDP) belong to that namespace. The calling thread stays where it is. False when the thread
// could not enter the namespace.
template <typename Fn>
bool RunInNetns(const std::string& ns, Fn&& fn) {
    bool entered = false;
    std::thread worker([&] {
        const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        if (!ok) return;
        entered = true;
        fn();
    });
    worker.join();
    return entered;
}

// Owns the namespaces a test creates.
class NetnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string probe = Name("probe");
        if (!Sh("ip netns add " + probe)) {
            GTEST_SKIP() << "network namespaces are not available here (ip netns add failed; "
                            "needs root or CAP_SYS_ADMIN)";
        }
        Sh("ip netns del " + probe);
    }

    void TearDown() override {
        for (const std::string& ns : m_namespaces) Sh("ip netns del " + ns);
        m_namespaces.clear();
    }

    // "nt<tag><pid>", unique for this process.
    static std::string Name(const std::string& tag) {
        return "nt" + tag + std::to_string(::getpid());
    }

    // Creates a namespace owned by this test; false on failure.
    bool AddNamespace(const std::string& ns) {
        if (!Sh("ip netns add " + ns)) return false;
        m_namespaces.push_back(ns);
        return true;
    }

    // Runs "ip -n ns <args>"; every step of a set-up must work.
    static bool Ip(const std::string& ns, const std::string& args) {
        return Sh("ip -n " + ns + " " + args);
    }
    static std::string IpOut(const std::string& ns, const std::string& args) {
        return ShOut("ip -n " + ns + " " + args + " 2>/dev/null");
    }

    // The interface index of dev inside ns, 0 when unknown.
    static unsigned IfIndex(const std::string& ns, const std::string& dev) {
        const std::string text = ShOut("ip -n " + ns + " -o link show dev " + dev + " 2>/dev/null");
        return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    }

    // A new namespace holding the veth pair va/vb, both up; their indices go to va and vb.
    // Fails the calling test when any step fails.
    void AddVethNamespace(const std::string& ns, unsigned* va, unsigned* vb) {
        ASSERT_TRUE(AddNamespace(ns));
        ASSERT_TRUE(Ip(ns, "link add va type veth peer name vb"));
        ASSERT_TRUE(Ip(ns, "link set va up"));
        ASSERT_TRUE(Ip(ns, "link set vb up"));
        *va = IfIndex(ns, "va");
        *vb = IfIndex(ns, "vb");
        ASSERT_NE(*va, 0u);
        ASSERT_NE(*vb, 0u);
    }

  private:
    std::vector<std::string> m_namespaces;
};

}  // namespace nt_test
