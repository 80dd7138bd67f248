#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSink.h"
#include "cli/InterfaceReport.h"
#include "model/Batch.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "model/Outcomes.h"

// The core as the command-line tool uses it: one search, then at most one setting or one batch
// of rows of the table that search left. Each runs to its end before returning and reports
// through `sink`.
class CliCore {
  public:
    virtual ~CliCore() = default;
    virtual SearchOutcome Search(const SearchRequest& request, CliSink& sink, CameraTable& out) = 0;
    virtual SettingOutcome Set(const SettingRequest& request, CliSink& sink) = 0;
    // A batch's checks as a whole, the probes included; nothing is written. PlanRange chooses
    // the consecutive addresses first.
    virtual BatchPlan CheckBatch(const std::vector<BatchLine>& lines) = 0;
    virtual BatchPlan PlanRange(const BatchRange& range) = 0;
    // The writes and the verification of a confirmed plan; the progress goes to `sink`.
    virtual BatchReport Batch(const BatchPlan& plan, const std::string& password,
                              CliSink& sink) = 0;
    // Every interface of the PC as the search would judge it, its capture tried where the search
    // would take it; nothing when the kernel's tables cannot be read.
    virtual std::optional<std::vector<InterfaceReport>> Interfaces() { return std::nullopt; }
    // Any thread, when the tool is asked to end: a running search ends as after Cancel; a
    // setting is abandoned before its first write and its wait for the camera ends, but writes
    // under way run to the last one, so a camera is never left half set.
    virtual void Stop() {}
    // The kernel's name of every interface of the PC, whatever its state; nothing when the
    // kernel's tables cannot be read.
    virtual std::optional<std::vector<std::string>> InterfaceNames() { return std::nullopt; }
    // The kernel's name of an interface the last search took, "" for any other.
    virtual std::string InterfaceName(std::uint32_t /*ifIndex*/) const { return {}; }
};
