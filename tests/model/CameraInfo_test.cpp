// One camera row: a copy carries every field and whether the row is in use, clearing frees it,
// and two rows count as the same only while every field is.
#include "model/CameraInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A row with every field set, each to a value of its own.
CAMERA_INFO FullRow() {
    // Each value differs from the one a fresh row starts with, so a field that a copy or Clear
    // leaves out shows up. A new field needs a value here, a line in ExpectFullFields and
    // ExpectInitialFields, and a case in the CameraInfoFields table.
    CAMERA_INFO row;
    CopyText(row.szMac, "00-00-5e-00-53-01");
    CopyText(row.szDhcp, "DHCP Enable");
    CopyText(row.szIp, "192.0.2.10");
    row.nPrefixLen = 24;
    CopyText(row.szGateway, "192.0.2.1");
    CopyText(row.szModel, "TR-Y81");
    CopyText(row.szVersion, "1.23");
    CopyText(row.szRevSys, "S4");
    CopyText(row.szRevCam, "C5");
    CopyText(row.szRevLens, "L6");
    row.dwIfIndex = 7;
    row.nDhcpState = CAMERA_INFO::kDhcpOn;
    row.bNeighbourMismatch = 1;
    // The two flags together make 5, the number ExpectFullFields looks for, so renumbering them
    // can break that check.
    row.nUnvouched = CAMERA_INFO::kUnvouchedVersion | CAMERA_INFO::kUnvouchedDhcp;
    row.dwReachedFrom = 0x0A0B0C0Du;
    row.dwIp = 0xC000020Au;  // 192.0.2.10
    row.bMac = {0x00, 0x00, 0x5e, 0x00, 0x53, 0x01};
    row.dwGateway = 0xC0000201u;  // 192.0.2.1
    // A byte after the version's end: rows are copied and compared byte for byte.
    row.szVersion[10] = 'z';
    row.nValid.store(1);
    return row;
}

// Compares with literals and not through SameFields, so a field that both the copy and SameFields
// forgot would still be caught. nValid is left out because a freed row must pass too; the tests
// ask IsValid themselves.
void ExpectFullFields(const CAMERA_INFO& row) {
    EXPECT_STREQ(row.szMac, "00-00-5e-00-53-01");
    EXPECT_STREQ(row.szDhcp, "DHCP Enable");
    EXPECT_STREQ(row.szIp, "192.0.2.10");
    EXPECT_EQ(row.nPrefixLen, 24);
    EXPECT_STREQ(row.szGateway, "192.0.2.1");
    EXPECT_STREQ(row.szModel, "TR-Y81");
    EXPECT_STREQ(row.szVersion, "1.23");
    // The text comparison above stops at the terminator at index 4. This byte shows that a copy
    // takes the whole array.
    EXPECT_EQ(row.szVersion[10], 'z');
    EXPECT_STREQ(row.szRevSys, "S4");
    EXPECT_STREQ(row.szRevCam, "C5");
    EXPECT_STREQ(row.szRevLens, "L6");
    EXPECT_EQ(row.dwIfIndex, 7u);
    EXPECT_EQ(row.nDhcpState, CAMERA_INFO::kDhcpOn);
    EXPECT_EQ(row.bNeighbourMismatch, 1);
    EXPECT_EQ(row.nUnvouched, 5);
    EXPECT_EQ(row.dwReachedFrom, 0x0A0B0C0Du);
    EXPECT_EQ(row.dwIp, 0xC000020Au);
    EXPECT_EQ(row.bMac, (MacAddress{0x00, 0x00, 0x5e, 0x00, 0x53, 0x01}));
    EXPECT_EQ(row.dwGateway, 0xC0000201u);
}

// Taking the array by reference keeps its declared size N, so the bytes after the terminator are
// looked at too; a pointer would have lost the size.
template <std::size_t N>
bool AllZero(const char (&field)[N]) {
    for (const char c : field)
        if (c != '\0') return false;
    return true;
}

// Asks for zero bytes throughout, not just empty texts: a leftover such as the 'z' FullRow puts in
// szVersion[10] would make a cleared row differ from a fresh one in SameFields.
void ExpectInitialFields(const CAMERA_INFO& row) {
    EXPECT_TRUE(AllZero(row.szMac));
    EXPECT_TRUE(AllZero(row.szDhcp));
    EXPECT_TRUE(AllZero(row.szIp));
    EXPECT_EQ(row.nPrefixLen, 0);
    EXPECT_TRUE(AllZero(row.szGateway));
    EXPECT_TRUE(AllZero(row.szModel));
    EXPECT_TRUE(AllZero(row.szVersion));
    EXPECT_TRUE(AllZero(row.szRevSys));
    EXPECT_TRUE(AllZero(row.szRevCam));
    EXPECT_TRUE(AllZero(row.szRevLens));
    EXPECT_EQ(row.dwIfIndex, 0u);
    EXPECT_EQ(row.nDhcpState, -1) << "the DHCP state starts unknown, not off";
    EXPECT_EQ(row.bNeighbourMismatch, 0);
    EXPECT_EQ(row.nUnvouched, 0);
    EXPECT_EQ(row.dwReachedFrom, 0u);
    EXPECT_EQ(row.dwIp, 0u);
    EXPECT_EQ(row.bMac, MacAddress{});
    EXPECT_EQ(row.dwGateway, 0u);
    EXPECT_EQ(row.nValid.load(), 0);
    EXPECT_FALSE(row.IsValid());
}

TEST(CameraInfo, ACopyKeepsEveryFieldAndWhetherTheRowIsInUse) {
    const CAMERA_INFO row = FullRow();
    // The copy itself is what is looked at.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const CAMERA_INFO constructed(row);
    ExpectFullFields(constructed);
    EXPECT_TRUE(constructed.IsValid());

    // Declared first and assigned after, so that operator= runs; an initializer in the declaration
    // would use the copy constructor again.
    CAMERA_INFO assigned;
    assigned = row;
    ExpectFullFields(assigned);
    EXPECT_TRUE(assigned.IsValid());

    // A free row copied over a row in use frees it.
    CAMERA_INFO unused = FullRow();
    unused.nValid.store(0);
    assigned = unused;
    ExpectFullFields(assigned);
    EXPECT_FALSE(assigned.IsValid());
    EXPECT_FALSE(CAMERA_INFO(unused).IsValid());

    // Assigned to itself, a row stays as it was.
    CAMERA_INFO self = FullRow();
    // The alias names the same object and keeps compilers from warning of a self-assignment. An
    // assignment that cleared its target before copying would lose the row here.
    const CAMERA_INFO& alias = self;
    self = alias;
    ExpectFullFields(self);
    EXPECT_TRUE(self.IsValid());
}

TEST(CameraInfo, ClearGivesTheFieldsARowStartsWith) {
    ExpectInitialFields(CAMERA_INFO{});
    CAMERA_INFO row = FullRow();
    row.Clear();
    ExpectInitialFields(row);
    EXPECT_TRUE(row.SameFields(CAMERA_INFO{}));

    // Clearing the table frees every row.
    CameraTable table;
    for (CAMERA_INFO& r : table.m_cameraTable) r = FullRow();
    table.ClearRows();
    for (const CAMERA_INFO& r : table.m_cameraTable) ASSERT_FALSE(r.IsValid());
    // The loop above looks only at the in-use mark. The first and last rows stand for the fields,
    // as the ends where a wrong loop bound would show.
    ExpectInitialFields(table.m_cameraTable[0]);
    ExpectInitialFields(table.m_cameraTable[kCameraRows - 1]);
}

// One field of a full row changed, and nothing else.
struct FieldCase {
    const char* name;
    void (*change)(CAMERA_INFO&);
};

class CameraInfoFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CameraInfoFields, AnyOneFieldChangedMakesTheRowsDiffer) {
    const CAMERA_INFO row = FullRow();
    CAMERA_INFO changed = row;
    // If the copy differed already, the checks after the change would pass even if SameFields
    // ignored the changed field.
    ASSERT_TRUE(changed.SameFields(row));
    GetParam().change(changed);
    EXPECT_FALSE(changed.SameFields(row));
    EXPECT_FALSE(row.SameFields(changed));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraInfoFields,
    ::testing::Values(
        FieldCase{"Mac", [](CAMERA_INFO& r) { CopyText(r.szMac, "00-00-5e-00-53-02"); }},
        FieldCase{"Dhcp", [](CAMERA_INFO& r) { CopyText(r.szDhcp, "DHCP Disable"); }},
        FieldCase{"Ip", [](CAMERA_INFO& r) { CopyText(r.szIp, "192.0.2.11"); }},
        FieldCase{"PrefixLength", [](CAMERA_INFO& r) { r.nPrefixLen = 25; }},
        FieldCase{"Gateway", [](CAMERA_INFO& r) { CopyText(r.szGateway, "192.0.2.254"); }},
        FieldCase{"Model", [](CAMERA_INFO& r) { CopyText(r.szModel, "TR-S94"); }},
        FieldCase{"Version", [](CAMERA_INFO& r) { CopyText(r.szVersion, "1.24"); }},
        FieldCase{"VersionAfterItsEnd", [](CAMERA_INFO& r) { r.szVersion[10] = 'y'; }},
        FieldCase{"SystemRevision", [](CAMERA_INFO& r) { CopyText(r.szRevSys, "S5"); }},
        FieldCase{"CameraRevision", [](CAMERA_INFO& r) { CopyText(r.szRevCam, "C6"); }},
        FieldCase{"LensRevision", [](CAMERA_INFO& r) { CopyText(r.szRevLens, "L7"); }},
        FieldCase{"Interface", [](CAMERA_INFO& r) { r.dwIfIndex = 8; }},
        FieldCase{"DhcpState", [](CAMERA_INFO& r) { r.nDhcpState = CAMERA_INFO::kDhcpOff; }},
        FieldCase{"NeighbourMismatch", [](CAMERA_INFO& r) { r.bNeighbourMismatch = 0; }},
        FieldCase{"Unvouched", [](CAMERA_INFO& r) { r.nUnvouched = 0; }},
        FieldCase{"ReachedFrom", [](CAMERA_INFO& r) { r.dwReachedFrom = 0; }},
        FieldCase{"IpNumber", [](CAMERA_INFO& r) { r.dwIp = 0xC000020Bu; }},
        FieldCase{"MacBytes", [](CAMERA_INFO& r) { r.bMac[5] = 0x02; }},
        FieldCase{"GatewayNumber", [](CAMERA_INFO& r) { r.dwGateway = 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows with nValid 1 and 0 are the same to SameFields, so code that cares whether a row is in use
// must ask IsValid as well.
TEST(CameraInfo, WhetherTheRowIsInUseIsNoField) {
    const CAMERA_INFO row = FullRow();
    CAMERA_INFO freed = row;
    freed.nValid.store(0);
    EXPECT_TRUE(freed.SameFields(row));
    EXPECT_TRUE(row.SameFields(freed));
}

// The numbers and the texts of a row's address, MAC and gateway are written together.
TEST(CameraInfo, TheSettersWriteTheNumberAndItsText) {
    CAMERA_INFO row;
    CopyText(row.szIp, "255.255.255.255");
    CopyText(row.szGateway, "255.255.255.255");
    SetCameraIp(row, 0xC0000214u);
    SetCameraMac(row, {0x00, 0x00, 0x5e, 0x00, 0x53, 0xab});
    SetCameraGateway(row, 0);
    EXPECT_EQ(row.dwIp, 0xC0000214u);
    EXPECT_EQ(FieldText(row.szIp), "192.0.2.20");
    // Nothing of the longer text is left behind it.
    for (std::size_t i = 10; i < sizeof row.szIp; ++i) EXPECT_EQ(row.szIp[i], '\0') << i;
    EXPECT_EQ(row.bMac, (MacAddress{0x00, 0x00, 0x5e, 0x00, 0x53, 0xab}));
    EXPECT_EQ(FieldText(row.szMac), "00-00-5e-00-53-ab");
    EXPECT_EQ(row.dwGateway, 0u);
    EXPECT_EQ(FieldText(row.szGateway), "0.0.0.0");
}

}  // namespace
