// The record of the permanent neighbour entries a run of the program added: what a record's
// lines leave held, the lines as they are written, and damaged records.
#include "platform/linux/NeighbourRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An entry as its literal parts: interface, name, the address's four bytes, the MAC's six.
struct Held {
    std::uint32_t ifIndex;
    std::string ifName;
    std::vector<int> address;
    std::vector<int> mac;
};

std::vector<Held> AsHeld(const std::vector<RecordedNeighbour>& entries) {
    std::vector<Held> held;
    for (const RecordedNeighbour& e : entries) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&e.address);
        held.push_back({e.ifIndex,
                        e.ifName,
                        {bytes[0], bytes[1], bytes[2], bytes[3]},
                        {e.mac[0], e.mac[1], e.mac[2], e.mac[3], e.mac[4], e.mac[5]}});
    }
    return held;
}

bool operator==(const Held& a, const Held& b) {
    return a.ifIndex == b.ifIndex && a.ifName == b.ifName && a.address == b.address &&
           a.mac == b.mac;
}

void PrintTo(const Held& h, std::ostream* os) {
    *os << h.ifIndex << ' ' << h.ifName;
}

struct RecordCase {
    const char* name;
    const char* record;
    std::vector<Held> held;
};

class RecordLines : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordLines, LeaveHeldWhatWasAddedAndNotFlushed) {
    EXPECT_EQ(AsHeld(EntriesStillHeld(GetParam().record)), GetParam().held);
}

const Held kCamera{3, "pc0", {192, 168, 0, 90}, {0x02, 0x00, 0x5e, 0x00, 0x53, 0x90}};
const Held kOther{4, "pc1", {10, 78, 0, 12}, {0x02, 0x00, 0x5e, 0x00, 0x53, 0x12}};

INSTANTIATE_TEST_SUITE_P(
    Table, RecordLines,
    ::testing::Values(
        RecordCase{"Empty", "", {}},
        RecordCase{"OneAdded", "A 3 pc0 c0a8005a 02005e005390\n", {kCamera}},
        RecordCase{"TwoInterfaces",
                   "A 3 pc0 c0a8005a 02005e005390\nA 4 pc1 0a4e000c 02005e005312\n",
                   {kCamera, kOther}},
        RecordCase{"FlushedGoes", "A 3 pc0 c0a8005a 02005e005390\nF 3\n", {}},
        RecordCase{"FlushOfAnotherInterfaceKeepsIt",
                   "A 3 pc0 c0a8005a 02005e005390\nA 4 pc1 0a4e000c 02005e005312\nF 4\n",
                   {kCamera}},
        RecordCase{"AddedAgainAfterTheFlush",
                   "A 3 pc0 c0a8005a 02005e005390\nF 3\nA 3 pc0 c0a8005a 02005e005390\n",
                   {kCamera}},
        // Same-address cameras asked one after the other: the last MAC written is the entry.
        RecordCase{"SameAddressLaterMacDecides",
                   "A 3 pc0 c0a8005a 02005e005311\nA 3 pc0 c0a8005a 02005e005390\n",
                   {kCamera}},
        // The kill may cut the last line short: it is no line.
        RecordCase{"LineCutShort", "A 3 pc0 c0a8005a 02005e005390\nA 4 pc1 0a4e", {kCamera}},
        RecordCase{"DamagedLinesLeftOut",
                   "A 0 pc0 c0a8005a 02005e005390\n"               // no interface
                   "A 3 pc0 c0a8005 02005e005390\n"                // address too short
                   "A 3 pc0 c0a8005a 02005e00539g\n"               // no hex
                   "A 3 abcdefghijklmnop c0a8005a 02005e005390\n"  // name too long
                   "A 3 pc0 c0a8005a 02005e005390 x\n"             // a field too many
                   "A  3 pc0 c0a8005a 02005e005390\n"              // an empty field
                   "X 3\n"
                   "A 3 pc0 c0a8005a 02005e005390\n",
                   {kCamera}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordLine, IsWrittenAsItIsRead) {
    RecordedNeighbour entry;
    entry.ifIndex = 3;
    entry.ifName = "pc0";
    const std::uint8_t address[4] = {192, 168, 0, 90};
    std::memcpy(&entry.address, address, sizeof address);
    const std::uint8_t mac[6] = {0x02, 0x00, 0x5e, 0x00, 0x53, 0x90};
    std::memcpy(entry.mac, mac, sizeof mac);
    EXPECT_EQ(AddedLine(entry), "A 3 pc0 c0a8005a 02005e005390\n");
    EXPECT_EQ(FlushedLine(3), "F 3\n");
    EXPECT_EQ(AsHeld(EntriesStillHeld(AddedLine(entry))), std::vector<Held>{kCamera});
}

}  // namespace
