#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "cli/CliCore.h"
#include "support/TestRows.h"

// A core that finds the rows it is given and reports through the sink what the test scripts;
// the requests it was given are recorded.
class FakeCliCore : public CliCore {
  public:
    std::vector<RowFields> rows;
    SearchOutcome searchOutcome = SearchOutcome::Completed;
    SettingOutcome settingOutcome = SettingOutcome::Verified;
    // Run on the sink during the search and the setting, before they return.
    std::function<void(CliSink&)> duringSearch;
    std::function<void(CliSink&)> duringSetting;

    // What the interfaces command finds; nothing: the kernel's tables could not be read.
    std::optional<std::vector<InterfaceReport>> interfaceReports;
    // The PC's interface names; nothing: the kernel's tables could not be read.
    std::optional<std::vector<std::string>> interfaceNames =
        std::vector<std::string>{"lo", "eth0", "eth1", "wlan0"};

    std::vector<SearchRequest> searches;
    std::vector<SettingRequest> settings;

    SearchOutcome Search(const SearchRequest& request, CliSink& sink, CameraTable& out) override {
        searches.push_back(request);
        FillTable(out, rows);
        for (int k = 0; k < out.m_nCameraCount; ++k) sink.RowChanged(k, out.m_cameraTable[k]);
        if (duringSearch) duringSearch(sink);
        return searchOutcome;
    }
    std::optional<std::vector<InterfaceReport>> Interfaces() override { return interfaceReports; }
    std::optional<std::vector<std::string>> InterfaceNames() override { return interfaceNames; }
    SettingOutcome Set(const SettingRequest& request, CliSink& sink) override {
        settings.push_back(request);
        if (duringSetting) duringSetting(sink);
        return settingOutcome;
    }
    // Any thread, as the tool's signal watcher calls it.
    void Stop() override {
        const std::lock_guard lock(m_stopMutex);
        ++m_stops;
        m_stopped.notify_all();
    }
    // Waits (5 s at most) until Stop was called; true when it was.
    bool WaitForStop() {
        std::unique_lock lock(m_stopMutex);
        return m_stopped.wait_for(lock, std::chrono::seconds(5), [this] { return m_stops > 0; });
    }
    int Stops() {
        const std::lock_guard lock(m_stopMutex);
        return m_stops;
    }

  private:
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    int m_stops = 0;
};
