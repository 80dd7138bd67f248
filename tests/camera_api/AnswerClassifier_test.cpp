// The engine's reading and judging of a camera's answer, from the bytes alone: the pieces as the
// camera sends them go through the reader that the transport uses, and the bytes it holds at
// the end through the classifier.
#include "camera_api/AnswerClassifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

struct AnswerCase {
    const char* name;
    const char* model;
    const char* parameter;
    std::vector<std::string> pieces;
    bool succeeds;
    std::optional<std::string> value;  // nullopt: the destination is left as it was
    SettingFailure box = SettingFailure::None;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

std::string H(const std::string& body) {
    return kHeader + body;
}

std::string Padded(const std::string& head, std::size_t total, const std::string& tail) {
    std::string text = head;
    text.resize(total, 'x');
    return text + tail;
}

const std::vector<AnswerCase> kAnswerCases = {
    {"ValueBetweenKeyAndOkAsReceived",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=1.23\r\n&200 OK\r\n")},
     true,
     "1.23\r\n"},
    {"ValueSplitOverPieces",
     "TR-Y81",
     "network.gateway(ipv4)",
     {H("network.gateway(ipv4)=192.16"), "8.0.1&200 OK\r\n"},
     true,
     "192.168.0.1"},
    {"KeyWithoutOkWritesNothing",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=1.23\r\n")},
     true,
     std::nullopt},
    {"OkBeforeTheKeyEndsWritesNothing",
     "TR-Y81",
     "system.software.revision",
     {H("&200 OK system.software.revision=1.23")},
     true,
     std::nullopt},
    {"KeyMissingFails",
     "TR-Y81",
     "system.software.revision",
     {H("system.mode=TR-Y81&200 OK\r\n")},
     false,
     std::nullopt},
    // An answer that confirms its value is judged by its status line: the digits 401 or 500
    // elsewhere (a version, a header) are no refusal.
    {"VersionWith401Read",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=1.401&200 OK\r\n")},
     true,
     "1.401"},
    {"VersionWith500Read",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=2.500&200 OK\r\n")},
     true,
     "2.500"},
    {"VersionWith500InThreePieces",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=2.5"), "00", "&200 OK\r\n"},
     true,
     "2.500"},
    {"MultiRevisionWith401Read",
     "TR-T303",
     "system.software.revision(cam)",
     {H("system.software.revision(cam)=4.01.401&200 OK")},
     true,
     "4.01.401"},
    {"VersionPageWith500",
     "TR-S358",
     "GetVersion.cgi",
     {H("<html>Version:2.500</html>")},
     true,
     "2.500"},
    {"FiveHundredInAHeaderIsNoRefusalOfARead",
     "TR-Y81",
     "system.software.revision",
     {"HTTP/1.1 200 OK\r\nX-Request: 500\r\n\r\nsystem.software.revision=1.23&200 OK\r\n"},
     true,
     "1.23"},
    {"FiveHundredInAHeaderIsNoRefusalOfAWrite",
     "TR-Y81",
     "network.interface.ip=192.168.0.20",
     {"HTTP/1.1 200 OK\r\nX-Request: 500\r\n\r\n&200 OK\r\n"},
     true,
     "ok"},
    // A refusal's status line fails whatever follows it.
    {"Status500FailsARead",
     "TR-Y81",
     "system.software.revision",
     {"HTTP/1.1 500 Internal Server Error\r\n\r\nsystem.software.revision=1.23&200 OK"},
     false,
     std::nullopt},
    {"Status500FailsAWriteWithTheBox",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {"HTTP/1.1 500 Internal Server Error\r\n\r\n", "&200 OK\r\n"},
     false,
     std::nullopt,
     SettingFailure::Failed},
    {"Status500FailsAVersionPage",
     "TR-S358",
     "GetVersion.cgi",
     {"HTTP/1.0 500 Internal Server Error\r\n\r\nVersion:1.234"},
     false,
     std::nullopt},
    // Without a confirmation, "401" or "500" anywhere is still a refusal.
    {"BodyRefusalWithoutOkFails",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=401 Unauthorized\r\n")},
     false,
     std::nullopt},
    {"VersionPageRefusalWithoutVersionFails",
     "TR-S358",
     "GetVersion.cgi",
     {H("<html>500 Internal Server Error</html>")},
     false,
     std::nullopt},
    {"StatusLine4010IsNo401",
     "TR-Y81",
     "system.software.revision",
     {"HTTP/1.1 4010 Odd\r\n\r\nsystem.software.revision=1.0&200 OK"},
     true,
     "1.0"},
    {"UnauthorizedReadFailsWithoutABox",
     "TR-Y81",
     "system.software.revision",
     {"HTTP/1.1 401 Unauthorized\r\n\r\n", "system.software.revision=1.23&200 OK"},
     false,
     std::nullopt},
    {"WriteConfirmedWithOk",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {H("&200 OK\r\n")},
     true,
     "ok"},
    {"WriteAcceptedGivesOk",
     "TR-Y81",
     "network.interface.status=restart",
     {H("&202 Accepted\r\n")},
     true,
     "ok"},
    // A setting write is read to its stop text like any answer.
    {"WriteInTwoPiecesConfirmed",
     "TR-Y81",
     "network.interface.subnetmask=255.255.255.0",
     {"HTTP/1.1 200 OK\r\n", "\r\n&200 OK\r\n"},
     true,
     "ok"},
    {"WriteNeverConfirmedFails",
     "TR-Y81",
     "network.interface.subnetmask=255.255.255.0",
     {"HTTP/1.1 200 OK\r\n", "\r\nbusy\r\n"},
     false,
     std::nullopt,
     SettingFailure::Failed},
    {"WriteUnauthorizedAsksForThePassword",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n\r\n"},
     false,
     std::nullopt,
     SettingFailure::Password},
    {"WriteClosedWithoutAByteFailsQuietly",
     "TR-Y81",
     "network.interface.dhcp.status=off",
     {},
     false,
     std::nullopt},
    // A write outside the network setting is not judged by its first piece.
    {"OtherWriteInTwoPiecesConfirmed",
     "TR-Y81",
     "system.text=front door",
     {"HTTP/1.1 200 OK\r\n", "\r\n&200 OK\r\n"},
     true,
     "ok"},
    // The reading ends with the 2000th byte: the "&200 OK" behind it is never seen.
    {"TwoThousandBytesWithoutStopText",
     "TR-Y81",
     "system.software.revision",
     {Padded(H("system.software.revision="), 2000, "&200 OK")},
     true,
     std::nullopt},
    {"TwoThousandBytesOverManyPieces",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision="), std::string(1000, 'x'), std::string(1000, 'y'), "&200 OK"},
     true,
     std::nullopt},
    // What comes after the stop text is never read.
    {"PiecesAfterTheStopTextAreNotRead",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=2.5&200 OK"), "\r\nX-Late: 500\r\n"},
     true,
     "2.5"},
    {"LongValueWhole",
     "TR-Y81",
     "system.software.revision",
     {H("system.software.revision=0123456789ABCDEFGHIJ&200 OK\r\n")},
     true,
     "0123456789ABCDEFGHIJ"},
    {"TrA2ReadsKeyAndEquals",
     "TR-A2",
     "system.software.revision",
     {H("system.software.revision=3.10&200 OK\r\n")},
     true,
     "3.10"},
    {"TrA2KeyWithoutEqualsFails",
     "TR-A2",
     "system.software.revision",
     {H("system.software.revision:3.10&200 OK\r\n")},
     false,
     std::nullopt},
    {"TrA2WriteConfirmed",
     "TR-A2",
     "network.interface.ip=192.168.0.20",
     {H("&200 OK\r\n")},
     true,
     "ok"},
    {"TrA5ReadsAsParameterAnswer",
     "TR-A5",
     "system.software.revision",
     {H("system.software.revision=2.0&200 OK")},
     true,
     "2.0"},
    {"VersionPageFiveCharacters",
     "TR-S358",
     "GetVersion.cgi",
     {H("<html>Version:1.234567</html>")},
     true,
     "1.234"},
    {"VersionPageThreeForS94", "TR-S94", "GetVersion.cgi", {H("Version:1.234567")}, true, "1.2"},
    {"VersionPageNothingForS388", "TR-S388", "GetVersion.cgi", {H("Version:1.234567")}, true, ""},
    {"VersionPageOnlyReceivedBytes", "TR-S358", "GetVersion.cgi", {H("Version:1.2")}, true, "1.2"},
    {"VersionPageWithoutVersionSucceedsEmpty",
     "TR-S358",
     "GetVersion.cgi",
     {H("<html></html>")},
     true,
     std::nullopt},
    {"VersionPageSilentCameraSucceedsEmpty", "TR-S358", "GetVersion.cgi", {}, true, std::nullopt},
    {"SilentCameraFailsARead", "TR-Y81", "system.software.revision", {}, false, std::nullopt},
};

class AnswerClassifying : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerClassifying, ReadsAndJudgesThePieces) {
    const AnswerCase& c = GetParam();
    AnswerReader reader(IsSettingWrite(c.parameter));
    for (const std::string& piece : c.pieces) {
        if (!reader.Take(piece)) break;
    }
    const AnswerOutcome outcome = ClassifyAnswer(c.model, c.parameter, reader.Held());
    EXPECT_EQ(outcome.succeeds, c.succeeds);
    EXPECT_EQ(outcome.hasValue, c.value.has_value());
    if (c.value) {
        EXPECT_EQ(outcome.value, *c.value);
    }
    EXPECT_EQ(reader.Failure(), c.box);
    EXPECT_LE(reader.Held().size(), AnswerReader::kCapacity);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerClassifying, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerReader, StopsAtTheStopTextOrAtTheFullBufferAndTakesNoMore) {
    AnswerReader reader(false);
    EXPECT_TRUE(reader.Take("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(reader.Take("a=1&202 Accepted"));
    EXPECT_TRUE(reader.Done());
    EXPECT_EQ(reader.Room(), 0u);
    EXPECT_FALSE(reader.Take("more"));
    EXPECT_EQ(reader.Held(), "HTTP/1.1 200 OK\r\na=1&202 Accepted");

    AnswerReader full(false);
    EXPECT_TRUE(full.Take(std::string(1999, 'x')));
    EXPECT_EQ(full.Room(), 1u);
    EXPECT_FALSE(full.Take("yz"));
    EXPECT_EQ(full.Held().size(), AnswerReader::kCapacity);
    EXPECT_EQ(full.Held().back(), 'y');
}

TEST(SettingWrites, AreTheFiveWritesOfTheNetworkSetting) {
    for (const char* write : {"network.interface.dhcp.status=off", "network.interface.ip=10.0.0.2",
                              "network.interface.subnetmask=255.0.0.0",
                              "network.gateway(ipv4)=10.0.0.1", "network.interface.status=restart"})
        EXPECT_TRUE(IsSettingWrite(std::string("GET /api/param?") + write + " HTTP/1.1")) << write;
    for (const char* other : {"network.gateway(ipv4)", "network.interface.dhcp.status=on",
                              "network.interface.status", "system.text=x"})
        EXPECT_FALSE(IsSettingWrite(std::string("GET /api/param?") + other + " HTTP/1.1")) << other;
}

}  // namespace

namespace {

// Why an answer without a value gave none, from its bytes: the password only for a 401.
struct FaultCase {
    const char* name;
    const char* answer;
    AnswerFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

const FaultCase kFaultCases[] = {
    {"Unauthorized", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n",
     AnswerFault::PasswordRefused},
    {"UnauthorizedWithoutAStatusLine", "<html>401 Unauthorized</html>",
     AnswerFault::PasswordRefused},
    {"ServerError", "HTTP/1.0 500 Internal Server Error\r\n\r\n", AnswerFault::QuestionRefused},
    {"NotFound", "HTTP/1.1 404 Not Found\r\n\r\n", AnswerFault::NotUnderstood},
    // A number in a body is no status.
    {"FiveHundredInTheBody", "HTTP/1.1 200 OK\r\n\r\nsize=500", AnswerFault::NotUnderstood},
    {"StatusLineCut", "HTTP/1.1 401", AnswerFault::NotUnderstood},
    {"FourDigitStatus", "HTTP/1.1 5001 x\r\n\r\n", AnswerFault::NotUnderstood},
    {"Garbage", "\x16\x03\x01\x02\x05", AnswerFault::NotUnderstood},
    {"Empty", "", AnswerFault::NotUnderstood},
};

class AnswerFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(AnswerFaults, OnlyA401IsThePasswords) {
    EXPECT_EQ(JudgeFailedAnswer(GetParam().answer), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
