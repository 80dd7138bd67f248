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

    // The batch's checks: the verdict of each line (Ok where none is given); PlanRange gives the
    // range's rows `rangeAddresses` in turn (first, first + 1, ... where none are given).
    std::vector<BatchVerdict> verdicts;
    std::vector<std::uint32_t> rangeAddresses;
    // How each camera of a batch ends (Verified where none is given); run on the sink during
    // the batch.
    std::vector<BatchCameraResult> batchResults;
    std::function<void(CliSink&)> duringBatch;

    std::vector<SearchRequest> searches;
    std::vector<SettingRequest> settings;
    std::vector<std::vector<BatchLine>> checks;
    std::vector<BatchRange> ranges;
    // Every plan the batch was given to write, and its password.
    std::vector<BatchPlan> batches;
    std::vector<std::string> batchPasswords;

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
    BatchPlan CheckBatch(const std::vector<BatchLine>& lines) override {
        checks.push_back(lines);
        return Checked(lines);
    }
    BatchPlan PlanRange(const BatchRange& range) override {
        ranges.push_back(range);
        std::vector<BatchLine> lines;
        for (std::size_t i = 0; i < range.rows.size(); ++i) {
            const std::uint32_t address = i < rangeAddresses.size()
                                              ? rangeAddresses[i]
                                              : range.first + static_cast<std::uint32_t>(i);
            lines.push_back({range.rows[i], address, range.mask, range.gateway, 0});
        }
        return Checked(lines);
    }
    BatchReport Batch(const BatchPlan& plan, const std::string& password, CliSink& sink) override {
        batches.push_back(plan);
        batchPasswords.push_back(password);
        if (duringBatch) duringBatch(sink);
        BatchReport report;
        for (std::size_t i = 0; i < plan.lines.size(); ++i) {
            BatchCameraResult result;
            if (i < batchResults.size())
                result = batchResults[i];
            else {
                result.outcome = SettingOutcome::Verified;
                result.started = true;
            }
            result.row = plan.lines[i].row;
            report.cameras.push_back(result);
        }
        return report;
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
    BatchPlan Checked(const std::vector<BatchLine>& lines) const {
        BatchPlan plan;
        plan.lines = lines;
        for (std::size_t i = 0; i < lines.size(); ++i)
            plan.verdicts.push_back(i < verdicts.size() ? verdicts[i] : BatchVerdict{});
        return plan;
    }

    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    int m_stops = 0;
};
