// The address the PC borrows on a camera's subnet: which candidates, in which order, and what
// happens when every one of them is taken.
#include "lan/TemporaryAddressChoice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a << 24 | b << 16 | c << 8 | d;
}

struct ChoiceCase {
    std::string name;
    std::uint32_t camera;
    int prefix;
    std::uint32_t gateway;
    std::vector<std::uint32_t> avoid;
    std::vector<std::uint32_t> taken;  // addresses another device answers for
    int limit;
    std::vector<std::uint32_t> expectedCandidates;
    std::optional<std::uint32_t> expectedChoice;
};

class TemporaryAddressChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TemporaryAddressChoiceTest, TriesFromTheTopDownAndTakesTheFirstFreeOne) {
    const ChoiceCase& c = GetParam();
    TemporaryAddressQuestion question;
    question.camera = c.camera;
    question.prefixLength = c.prefix;
    question.gateway = c.gateway;
    question.avoid = c.avoid;
    EXPECT_EQ(TemporaryAddressCandidates(question, c.limit), c.expectedCandidates);
    std::vector<std::uint32_t> probed;
    const auto chosen = ChooseTemporaryAddress(question, c.limit, [&](std::uint32_t candidate) {
        probed.push_back(candidate);
        return std::find(c.taken.begin(), c.taken.end(), candidate) == c.taken.end();
    });
    EXPECT_EQ(chosen, c.expectedChoice);
    // Nothing is probed after the first free candidate.
    if (chosen) {
        EXPECT_EQ(probed.back(), *chosen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Subnets, TemporaryAddressChoiceTest,
    ::testing::Values(
        // The factory camera at .90 with a gateway at .1: the top of the subnet first.
        ChoiceCase{"Slash24",
                   Ip(192, 168, 0, 90),
                   24,
                   Ip(192, 168, 0, 1),
                   {},
                   {},
                   3,
                   {Ip(192, 168, 0, 254), Ip(192, 168, 0, 253), Ip(192, 168, 0, 252)},
                   Ip(192, 168, 0, 254)},
        // The camera at .254 and its gateway at .253 are never candidates.
        ChoiceCase{"Slash24CameraAtTop",
                   Ip(192, 168, 0, 254),
                   24,
                   Ip(192, 168, 0, 253),
                   {},
                   {Ip(192, 168, 0, 252)},
                   3,
                   {Ip(192, 168, 0, 252), Ip(192, 168, 0, 251), Ip(192, 168, 0, 250)},
                   Ip(192, 168, 0, 251)},
        // The camera at .1: its address is skipped at the bottom, the network address too.
        ChoiceCase{"Slash24CameraAtOneAllButTwoTaken",
                   Ip(192, 168, 0, 1),
                   24,
                   0,
                   {Ip(192, 168, 0, 254)},  // the PC holds .254 already
                   {},
                   2,
                   {Ip(192, 168, 0, 253), Ip(192, 168, 0, 252)},
                   Ip(192, 168, 0, 253)},
        // A /30 has two hosts: the camera and the one the PC can take.
        ChoiceCase{
            "Slash30", Ip(10, 0, 0, 1), 30, 0, {}, {}, 4, {Ip(10, 0, 0, 2)}, Ip(10, 0, 0, 2)},
        // ... and when that one is the gateway, nothing is left.
        ChoiceCase{"Slash30GatewayTakesTheOther",
                   Ip(10, 0, 0, 1),
                   30,
                   Ip(10, 0, 0, 2),
                   {},
                   {},
                   4,
                   {},
                   std::nullopt},
        // A /31 has no network or broadcast address: the other of its two addresses.
        ChoiceCase{
            "Slash31", Ip(10, 0, 0, 4), 31, 0, {}, {}, 4, {Ip(10, 0, 0, 5)}, Ip(10, 0, 0, 5)},
        ChoiceCase{
            "Slash31Upper", Ip(10, 0, 0, 5), 31, 0, {}, {}, 4, {Ip(10, 0, 0, 4)}, Ip(10, 0, 0, 4)},
        // A /32 camera shares its subnet with nobody.
        ChoiceCase{"Slash32", Ip(10, 0, 0, 5), 32, 0, {}, {}, 4, {}, std::nullopt},
        // A prefix no camera means: nothing is guessed.
        ChoiceCase{"PrefixZero", Ip(10, 0, 0, 5), 0, 0, {}, {}, 4, {}, std::nullopt},
        ChoiceCase{"PrefixTooLong", Ip(10, 0, 0, 5), 33, 0, {}, {}, 4, {}, std::nullopt},
        // Every candidate answered for: a clear failure, after exactly `limit` probes.
        ChoiceCase{"EveryCandidateTaken",
                   Ip(192, 168, 0, 90),
                   24,
                   0,
                   {},
                   {Ip(192, 168, 0, 254), Ip(192, 168, 0, 253)},
                   2,
                   {Ip(192, 168, 0, 254), Ip(192, 168, 0, 253)},
                   std::nullopt}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(TemporaryAddressChoice, LinkLocalIsRandomInTheUsableRangeWithAPrefixOf16) {
    TemporaryAddressQuestion question;
    question.camera = Ip(169, 254, 23, 7);
    question.prefixLength = 16;
    question.avoid = {Ip(169, 254, 23, 8)};
    EXPECT_EQ(TemporaryPrefixLength(question), 16);
    std::set<std::uint32_t> seen;
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        question.seed = seed;
        const auto candidates = TemporaryAddressCandidates(question, 4);
        ASSERT_EQ(candidates.size(), 4u);
        for (const std::uint32_t address : candidates) {
            EXPECT_GE(address, Ip(169, 254, 1, 0));
            EXPECT_LE(address, Ip(169, 254, 254, 255));
            EXPECT_NE(address, question.camera);
            EXPECT_NE(address, Ip(169, 254, 23, 8));
            seen.insert(address);
        }
        EXPECT_EQ(std::set<std::uint32_t>(candidates.begin(), candidates.end()).size(), 4u);
        // The same seed gives the same choice: the PC tends to come back to its address.
        EXPECT_EQ(TemporaryAddressCandidates(question, 4), candidates);
    }
    EXPECT_GT(seen.size(), 150u);
    // Outside 169.254.0.0/16 nothing is random.
    EXPECT_FALSE(IsLinkLocal(Ip(169, 253, 255, 255)));
    EXPECT_FALSE(IsLinkLocal(Ip(169, 255, 0, 0)));
    EXPECT_TRUE(IsLinkLocal(Ip(169, 254, 0, 0)));
}

// A link-local camera that tells a longer prefix than 16 reaches only its own subnet: the random
// candidates stay in it, away from its network and broadcast addresses, from 169.254.0.0/24 and
// 169.254.255.0/24, the camera, and the PC's own addresses. A shorter prefix, or none, is the /16.
struct LinkLocalCase {
    std::string name;
    std::uint32_t camera;
    int prefix;
    std::vector<std::uint32_t> avoid;
    int limit;
    int expectedPrefix;
    std::uint32_t lowest;   // the lowest address a candidate may be
    std::uint32_t highest;  // the highest
    std::size_t expectedCount;
};

class LinkLocalSubnets : public ::testing::TestWithParam<LinkLocalCase> {};

TEST_P(LinkLocalSubnets, DrawWithinTheCamerasOwnSubnet) {
    const LinkLocalCase& c = GetParam();
    TemporaryAddressQuestion question;
    question.camera = c.camera;
    question.prefixLength = c.prefix;
    question.avoid = c.avoid;
    EXPECT_EQ(TemporaryPrefixLength(question), c.expectedPrefix);
    std::set<std::uint32_t> seen;
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        question.seed = seed;
        const auto candidates = TemporaryAddressCandidates(question, c.limit);
        ASSERT_EQ(candidates.size(), c.expectedCount) << "seed " << seed;
        for (const std::uint32_t address : candidates) {
            EXPECT_GE(address, c.lowest);
            EXPECT_LE(address, c.highest);
            EXPECT_NE(address, c.camera);
            for (const std::uint32_t own : c.avoid) EXPECT_NE(address, own);
            seen.insert(address);
        }
        EXPECT_EQ(std::set<std::uint32_t>(candidates.begin(), candidates.end()).size(),
                  candidates.size());
        EXPECT_EQ(TemporaryAddressCandidates(question, c.limit), candidates);
    }
    // Random, not the top of the subnet each time.
    if (c.expectedCount >= 4) {
        EXPECT_GT(seen.size(), 3 * c.expectedCount);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkLocalSubnets,
    ::testing::Values(
        // The audit's camera: 169.254.10.20/24 and a PC holding 169.254.10.21.
        LinkLocalCase{"Slash24",
                      Ip(169, 254, 10, 20),
                      24,
                      {Ip(169, 254, 10, 21)},
                      4,
                      24,
                      Ip(169, 254, 10, 1),
                      Ip(169, 254, 10, 254),
                      4},
        LinkLocalCase{"Slash24AtTheTopOfTheRange",
                      Ip(169, 254, 254, 9),
                      24,
                      {},
                      4,
                      24,
                      Ip(169, 254, 254, 1),
                      Ip(169, 254, 254, 254),
                      4},
        // A /20: 169.254.16.0 to 169.254.31.255.
        LinkLocalCase{"Slash20",
                      Ip(169, 254, 23, 7),
                      20,
                      {},
                      4,
                      20,
                      Ip(169, 254, 16, 1),
                      Ip(169, 254, 31, 254),
                      4},
        // A /30 holds the camera and one address more, found every time.
        LinkLocalCase{"Slash30",
                      Ip(169, 254, 10, 21),
                      30,
                      {},
                      4,
                      30,
                      Ip(169, 254, 10, 22),
                      Ip(169, 254, 10, 22),
                      1},
        // ... and none when the PC holds it.
        LinkLocalCase{
            "Slash30HeldByThePc", Ip(169, 254, 10, 21), 30, {Ip(169, 254, 10, 22)}, 4, 30, 0, 0, 0},
        // The reserved first /24 of the link-local subnet holds no usable address.
        LinkLocalCase{"Slash24Reserved", Ip(169, 254, 0, 20), 24, {}, 4, 24, 0, 0, 0},
        LinkLocalCase{"Slash32", Ip(169, 254, 10, 20), 32, {}, 4, 32, 0, 0, 0},
        // Shorter than 16, or untold: the whole link-local subnet.
        LinkLocalCase{"Slash8",
                      Ip(169, 254, 10, 20),
                      8,
                      {},
                      4,
                      16,
                      Ip(169, 254, 1, 0),
                      Ip(169, 254, 254, 255),
                      4},
        LinkLocalCase{"PrefixUntold",
                      Ip(169, 254, 10, 20),
                      0,
                      {},
                      4,
                      16,
                      Ip(169, 254, 1, 0),
                      Ip(169, 254, 254, 255),
                      4}),
    [](const ::testing::TestParamInfo<LinkLocalCase>& info) { return info.param.name; });

}  // namespace
