#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSink.h"
#include "cli/InterfaceReport.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "model/Outcomes.h"

// The core as the command-line tool uses it: one search, then at most one setting of a row of
// the table that search left. Both run to their end before returning and report through `sink`.
class CliCore {
  public:
    virtual ~CliCore() = default;
    virtual SearchOutcome Search(const SearchRequest& request, CliSink& sink, CameraTable& out) = 0;
    virtual SettingOutcome Set(const SettingRequest& request, CliSink& sink) = 0;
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
