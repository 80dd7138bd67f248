#pragma once

// A fixture for tests that need the real kernel tables or real frames: it owns the network
// namespaces a test creates, named after the test process (pid), and removes them also when a
// test fails half-way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Netns.h"

namespace nt_test {

class NetnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string probe = Name("probe");
        if (!Quiet("ip netns add " + probe)) {
            GTEST_SKIP() << "network namespaces are not available here (ip netns add failed; "
                            "needs root or CAP_SYS_ADMIN)";
        }
        Quiet("ip netns del " + probe);
    }

    void TearDown() override {
        for (const std::string& ns : m_namespaces) Quiet("ip netns del " + ns);
        m_namespaces.clear();
    }

    // "nt<tag><pid>", unique for this process.
    static std::string Name(const std::string& tag) {
        return "nt" + tag + std::to_string(::getpid());
    }

    // Creates a namespace owned by this test; false on failure.
    bool AddNamespace(const std::string& ns) {
        if (!Quiet("ip netns add " + ns)) return false;
        m_namespaces.push_back(ns);
        return true;
    }

    // Runs "ip <args>" inside ns; every step of a set-up must work.
    static bool Ip(const std::string& ns, const std::string& args) {
        return Quiet("ip " + args, ns);
    }
    static std::string IpOut(const std::string& ns, const std::string& args) {
        return RunCommand("ip " + args + " 2>/dev/null", ns).output;
    }

    // The interface index of dev inside ns, 0 when unknown.
    static unsigned IfIndex(const std::string& ns, const std::string& dev) {
        const std::string text = IpOut(ns, "-o link show dev " + dev);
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
    static bool Quiet(const std::string& command, const std::string& ns = {}) {
        return RunCommand(command + " >/dev/null 2>&1", ns).Ok();
    }

    std::vector<std::string> m_namespaces;
};

}  // namespace nt_test
