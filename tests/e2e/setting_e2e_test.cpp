// The Setting command against a simulated camera: the five writes go out, the camera moves to
// its new address, and a new search finds it there.
#include <gtest/gtest.h>

#include <memory>

#include "camera_api/CameraApi.h"
#include "camera_api/NetworkSetting.h"
#include "discovery/Search.h"
#include "platform/CaptureDriver.h"
#include "platform/NetTables.h"
#include "res/Texts.h"
#include "support/FakeUi.h"
#include "support/LanSearch.h"
#include "support/TestLan.h"

namespace {

class SettingOnLan : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) GTEST_SKIP() << missing;
        lan = std::make_unique<TestLan>(
            TestLan::UniqueName("set"),
            std::vector<std::string>{"model=TR-Y81 mac=02:00:00:00:00:21 ip=10.77.0.21 "
                                     "gw=10.77.0.1 dhcp=on version=1.23 password=secret"});
        std::string error;
        ASSERT_TRUE(lan->Up(&error)) << error;
        ui.SetText(IDC_PASSWORD, "secret");
    }

    // A search, then (when asked) the Setting command on the first line, in the PC namespace.
    void SearchThenSet(bool set, std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway) {
        lan->RunInPc([&] {
            NicTable nics(SystemNetTables());
            CameraApi api(table, ui, LANG_ENGLISH);
            UseLanTimeouts(api);
            SearchWithRealStack(table, nics, api, ui);
            if (set) {
                ui.Select(0);
                RunNetworkSetting(api, table, ui, nics, LANG_ENGLISH, ip, mask, gateway);
            }
        });
    }

    int Writes() {
        int writes = 0;
        for (const auto& e : lan->RecordEntries("http"))
            if (e.data.find("?network.") != std::string::npos &&
                e.data.find('=') < e.data.find(" HTTP"))
                ++writes;
        return writes;
    }

    std::unique_ptr<TestLan> lan;
    CameraTable table;
    FakeUi ui;
};

TEST_F(SettingOnLan, AConfirmedSettingMovesTheCameraAndTheListFollows) {
    ui.AnswerNextBox(IDOK);  // the confirmation
    SearchThenSet(true, 0x0A4D0032 /* 10.77.0.50 */, 0xFFFF0000 /* 255.255.0.0 */,
                  0x0A4D0001 /* 10.77.0.1 */);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Setup of the selected camera is changed.\r\r\tIP Address: 10.77.0.50\r\t"
              "Subnet Mask: 255.255.0.0\r\tDefault Gateway: 10.77.0.1\r\tIP Setting: DHCP "
              "Disable");
    EXPECT_EQ(Writes(), 5);
    EXPECT_EQ(ui.Items()[0],
              (std::vector<std::string>{"001", "TR-Y81", "10.77.0.50", "255.255.0.0",
                                        "02-00-00-00-00-21", "10.77.0.1", "DHCP Disable", "1.23"}));
    // A new search finds the camera at its new address, with its new settings.
    ui.Select(-1);
    SearchThenSet(false, 0, 0, 0);
    ASSERT_EQ(ui.ListItemCount(), 1);
    EXPECT_EQ(ui.Items()[0],
              (std::vector<std::string>{"001", "TR-Y81", "10.77.0.50", "255.255.0.0",
                                        "02-00-00-00-00-21", "10.77.0.1", "DHCP Disable", "1.23"}));
}

TEST_F(SettingOnLan, AWrongPasswordStopsAfterTheFirstWrite) {
    SearchThenSet(false, 0, 0, 0);
    ui.SetText(IDC_PASSWORD, "wrong");
    ui.AnswerNextBox(IDOK);
    lan->RunInPc([&] {
        NicTable nics(SystemNetTables());
        CameraApi api(table, ui, LANG_ENGLISH);
        ui.Select(0);
        RunNetworkSetting(api, table, ui, nics, LANG_ENGLISH, 0x0A4D0032, 0xFFFFFF00, 0);
    });
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, Text(TXT_SETTING_FAILED_PASSWORD, LANG_ENGLISH));
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(ui.Items()[0][2], "10.77.0.21");  // the row keeps its address
}

}  // namespace
