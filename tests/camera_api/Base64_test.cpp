#include "camera_api/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "support/Base64.h"

namespace {

struct Vector {
    const char* source;
    const char* encoded;
};

void PrintTo(const Vector& c, std::ostream* os) {
    *os << '"' << c.source << '"';
}

class Base64Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Base64Vectors, EncodesAsTheStandardSays) {
    char out[64];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(EncodeBase64(GetParam().source, out, sizeof out), out);
    EXPECT_STREQ(out, GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc4648, Base64Vectors,
    ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                      Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                      Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"},
                      Vector{"admin:", "YWRtaW46"},
                      Vector{"admin:password", "YWRtaW46cGFzc3dvcmQ="},
                      // Bytes above 0x7F are taken unsigned; both high alphabet ends appear.
                      Vector{"\xFB\xFF\xBF", "+/+/"}));

TEST(Base64, AdminAndALongPasswordRoundTrip) {
    const std::string credentials = "admin:" + std::string(200, 'p') + "\xE3\x81\x82!";
    std::string out(Base64Length(credentials.size()) + 1, '\0');
    EncodeBase64(credentials.c_str(), out.data(), out.size());
    out.resize(std::strlen(out.c_str()));
    EXPECT_EQ(out.size(), Base64Length(credentials.size()));
    EXPECT_EQ(DecodeBase64(out), credentials);
}

struct Bound {
    std::size_t capacity;
    const char* expected;
};

void PrintTo(const Bound& c, std::ostream* os) {
    *os << "capacity " << c.capacity;
}

class Base64Bounds : public ::testing::TestWithParam<Bound> {};

// The output stops at the last whole group that fits in capacity - 1 and never writes past it.
TEST_P(Base64Bounds, StaysInsideTheBuffer) {
    char out[16];
    std::memset(out, '#', sizeof out);
    EncodeBase64("foobar", out, GetParam().capacity);
    EXPECT_STREQ(out, GetParam().expected);
    for (std::size_t i = GetParam().capacity; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << i;
}

INSTANTIATE_TEST_SUITE_P(Capacity, Base64Bounds,
                         ::testing::Values(Bound{1, ""}, Bound{4, ""}, Bound{5, "Zm9v"},
                                           Bound{8, "Zm9v"}, Bound{9, "Zm9vYmFy"},
                                           Bound{10, "Zm9vYmFy"}));

TEST(Base64, ZeroCapacityWritesNothing) {
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(EncodeBase64("foo", out, 0), nullptr);
    EXPECT_EQ(out[0], '#');
}

}  // namespace
