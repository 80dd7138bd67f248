// The capture library Wine or Npcap provides, read only: every device that carries an IPv4
// address belongs to an adapter, found by its GUID.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/CaptureDriver.h"
#include "platform/windows/CaptureDevices.h"
#include "platform/windows/NetAdapters.h"
#include "platform/windows/Wpcap.h"

namespace {

TEST(Capture, EveryDeviceWithAnAddressHasItsAdapter) {
    ASSERT_TRUE(wpcap::Load().Loaded()) << "wpcap.dll could not be loaded";
    std::uint32_t addresses[kCaptureSlots] = {};
    static char names[kCaptureSlots][kAdapterNameSize] = {};
    int count = 0;
    ASSERT_EQ(SystemCaptureDriver().EnumAdapter(addresses, names, count, kCaptureSlots), 1);
    ASSERT_GT(count, 0) << "no device with an IPv4 address (loopback at least)";

    std::vector<NetAdapter> adapters;
    ASSERT_TRUE(ReadNetAdapters(adapters));
    for (int i = 0; i < count; ++i) {
        const std::string device = names[i];
        const auto adapter = std::find_if(
            adapters.begin(), adapters.end(),
            [&](const NetAdapter& a) { return DeviceBelongsToAdapter(device, a.guid); });
        ASSERT_NE(adapter, adapters.end()) << device << " belongs to no adapter";
        // The adapter has the address the device was listed with, and its friendly name leads
        // back to the device.
        EXPECT_NE(std::find(adapter->ipv4.begin(), adapter->ipv4.end(), addresses[i]),
                  adapter->ipv4.end())
            << device;
        EXPECT_EQ(CaptureDeviceFor(adapter->friendlyName), device);
    }
    EXPECT_EQ(CaptureDeviceFor("nt-no-such-interface"), "");
}

TEST(Capture, SlotsRefuseWhatTheyCannotDo) {
    std::uint8_t frame[16];
    int length = 5;
    EXPECT_EQ(SystemCaptureDriver().ReadPacket(frame, length, 3), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(SystemCaptureDriver().LastError(), ERR_SLOT_CLOSED);
    EXPECT_EQ(SystemCaptureDriver().CloseAdapter(kCaptureSlots), 0);
    EXPECT_EQ(SystemCaptureDriver().OpenAdapter("nt-no-such-interface", 0), 0);
    EXPECT_EQ(SystemCaptureDriver().LastError(), ERR_OPEN_LIVE);
    EXPECT_EQ(SystemCaptureDriver().LastOpenErrorText(),
              "the capture library lists no device for this adapter");
}

}  // namespace
