// Capture devices matched to their adapters by GUID, and the capture library missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/CaptureDriver.h"
#include "platform/windows/NetAdapters.h"
#include "platform/windows/Wpcap.h"

namespace {

struct DeviceCase {
    const char* device;
    const char* guid;
    bool belongs;
};

class DeviceCases : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceCases, MatchByGuid) {
    EXPECT_EQ(DeviceBelongsToAdapter(GetParam().device, GetParam().guid), GetParam().belongs)
        << GetParam().device << " / " << GetParam().guid;
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceCases,
    ::testing::Values(DeviceCase{"\\Device\\NPF_{2B6E7A8C-0001-4000-8000-000000000011}",
                                 "{2B6E7A8C-0001-4000-8000-000000000011}", true},
                      // Windows spells GUIDs in either case.
                      DeviceCase{"\\Device\\NPF_{2b6e7a8c-0001-4000-8000-000000000011}",
                                 "{2B6E7A8C-0001-4000-8000-000000000011}", true},
                      DeviceCase{"\\Device\\{2B6E7A8C-0001-4000-8000-000000000011}",
                                 "{2B6E7A8C-0001-4000-8000-000000000011}", true},
                      DeviceCase{"\\Device\\NPF_{2B6E7A8C-0001-4000-8000-000000000012}",
                                 "{2B6E7A8C-0001-4000-8000-000000000011}", false},
                      // Another adapter's GUID with a prefix that only looks like ours.
                      DeviceCase{"\\Device\\NPF_X{2B6E7A8C-0001-4000-8000-000000000011}",
                                 "{2B6E7A8C-0001-4000-8000-000000000011}", false},
                      DeviceCase{"\\Device\\NPF_Loopback", "{2B6E7A8C-0001-4000-8000-000000000011}",
                                 false},
                      DeviceCase{"{2B6E7A8C-0001-4000-8000-000000000011}",
                                 "{2B6E7A8C-0001-4000-8000-000000000011}", false},
                      DeviceCase{"\\Device\\NPF_{}", "{}", false},
                      DeviceCase{"\\Device\\NPF_x", "", false}));

TEST(CaptureDevices, FoundByFriendlyNameThenByGuid) {
    std::vector<NetAdapter> adapters(2);
    adapters[0].friendlyName = "pc0";
    adapters[0].guid = "{00000000-0000-4000-8000-0000000000A0}";
    adapters[1].friendlyName = "{00000000-0000-4000-8000-0000000000A0}";
    adapters[1].guid = "{00000000-0000-4000-8000-0000000000B0}";
    EXPECT_EQ(FindAdapterByName(adapters, "pc0"), &adapters[0]);
    // A friendly name wins over another adapter's GUID of the same spelling.
    EXPECT_EQ(FindAdapterByName(adapters, "{00000000-0000-4000-8000-0000000000A0}"), &adapters[1]);
    EXPECT_EQ(FindAdapterByName(adapters, "{00000000-0000-4000-8000-0000000000b0}"), &adapters[1]);
    EXPECT_EQ(FindAdapterByName(adapters, "pc1"), nullptr);
}

// Without the capture library the program still runs and says what failed: listing the
// adapters fails with its own code, and no adapter opens.
TEST(CaptureDevices, MissingLibraryIsReportedNotCrashedOn) {
    const wpcap::Library missing = wpcap::LoadFrom(L"nt-no-such-capture-library.dll");
    EXPECT_FALSE(missing.Loaded());
    const std::unique_ptr<CaptureDriver> driver = MakeWpcapCaptureDriver(missing);
    std::uint32_t addresses[4] = {};
    char names[4][kAdapterNameSize] = {};
    int count = 0;
    EXPECT_EQ(driver->EnumAdapter(addresses, names, count, 4), 0);
    EXPECT_EQ(driver->LastError(), ERR_FINDALLDEVS);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(driver->OpenAdapter("pc0", 0), 0);
    EXPECT_EQ(driver->LastError(), ERR_OPEN_LIVE);
    EXPECT_EQ(driver->LastOpenErrorText(), "wpcap.dll could not be loaded (is Npcap installed?)");
}

}  // namespace
