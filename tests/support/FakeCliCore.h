#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "cli/CliCore.h"
#include "tests/support/TestRows.h"

// A core that finds the rows it is given and reports through the sink what the test scripts;
// the requests it was given are recorded.
class FakeCliCore : public CliCore {
  public:
    std::vector<RowFields> rows;
    CliSearchOutcome searchOutcome = CliSearchOutcome::Completed;
    CliSettingOutcome settingOutcome = CliSettingOutcome::Verified;
    // Run on the sink during the search and the setting, before they return.
    std::function<void(CliSink&)> duringSearch;
    std::function<void(CliSink&)> duringSetting;

    // What the interfaces command finds; nothing: the kernel's tables could not be read.
    std::optional<std::vector<InterfaceReport>> interfaceReports;

    std::vector<SearchRequest> searches;
    std::vector<SettingRequest> settings;

    CliSearchOutcome Search(const SearchRequest& request, CliSink& sink,
                            CameraTable& out) override {
        searches.push_back(request);
        FillTable(out, rows);
        for (int k = 0; k < out.m_nCameraCount; ++k) sink.RowChanged(k, out.m_cameraTable[k]);
        if (duringSearch) duringSearch(sink);
        return searchOutcome;
    }
    std::optional<std::vector<InterfaceReport>> Interfaces() override { return interfaceReports; }
    CliSettingOutcome Set(const SettingRequest& request, CliSink& sink) override {
        settings.push_back(request);
        if (duringSetting) duringSetting(sink);
        return settingOutcome;
    }
};
