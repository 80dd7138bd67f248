#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera_api/CameraApi.h"
#include "core/NetworkSetting.h"
#include "lan/AddressWatch.h"
#include "lan/CameraReach.h"
#include "lan/NicTable.h"
#include "model/Batch.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "platform/ArpSocket.h"
#include "platform/Clock.h"

// Several cameras of the list set in one go: the checks of the batch as a whole, the choice of
// consecutive addresses, and the run that writes the cameras side by side and watches for them
// at their new addresses.

// Cameras written side by side at the most.
inline constexpr int kBatchParallelCameras = 16;

// What the checks read: the camera table, the PC's own addresses, and the ARP segments the
// new addresses are probed on.
struct BatchCheckPorts {
    const CameraTable& table;
    const std::vector<std::uint32_t>& pcAddresses;
    ArpNetwork& arp;
    Clock& clock;
    // Ends the probes; a line whose probe was ended is NotProbed.
    const std::atomic<bool>& stop;
    AddressWatchTiming timing{};
};

// The checks of a batch as a whole, before anything is written: one verdict per line. The
// probes of all its addresses run side by side, one ARP socket per interface probing every
// address of its cameras at once.
BatchPlan CheckBatchLines(const std::vector<BatchLine>& lines, const BatchCheckPorts& ports);

// Consecutive addresses for the rows of a range, upward from its first, the taken ones
// skipped, then the checks of CheckBatchLines.
BatchPlan PlanBatchRange(const BatchRange& range, const BatchCheckPorts& ports);

// The batch's own sink for the requests and the cameras' settings: a row's new values go on to
// the front-end's sink; each camera's first failure is kept for the report instead of going to
// the front-end (which would show a box per camera); statuses and states are the run's own.
class BatchFailureSink : public CoreSink {
  public:
    explicit BatchFailureSink(CoreSink& front) : m_front(front) {}

    void RowChanged(int index, const CAMERA_INFO& row) override { m_front.RowChanged(index, row); }
    void StateChanged(CoreState) override {}
    void Status(const CoreStatus&) override {}
    bool Confirm(const SettingQuestion&) override { return false; }
    void Failure(const CoreFailure& failure) override;

    // Forgets every failure kept.
    void Reset();
    // The first failure kept for row `row` since the last Reset.
    std::optional<CoreFailure> FirstFailure(int row);

  private:
    CoreSink& m_front;
    std::mutex m_mutex;
    std::vector<std::optional<CoreFailure>> m_first =
        std::vector<std::optional<CoreFailure>>(static_cast<std::size_t>(kCameraRows));
};

// What the batch's run works with.
struct BatchPorts {
    // The front-end's sink: the states, the progress, the rows.
    CoreSink& sink;
    // Where the cameras' failures are kept (the writes' requests report theirs there too).
    BatchFailureSink& failures;
    ArpNetwork& arp;
    Clock& clock;
    // The writer of camera row `row`: one write, with its pauses.
    std::function<std::function<WriteAnswer(const std::string&)>(int row)> writer;
    // Cancel or closing: no camera starts, writes under way run to their last, the waits end.
    const std::atomic<bool>& stop;
    int returnWaitMs = kCameraReturnWaitMs;
    AddressWatchTiming timing{};
    CameraReach* reach = nullptr;
    NicTable* nics = nullptr;
    int parallel = kBatchParallelCameras;
};

// The writes and the verification of an accepted plan (its checks are not run again here):
// the sink hears Setting, the progress, each row as its fifth write is confirmed, and Idle.
BatchReport RunBatch(const BatchPlan& plan, CameraTable& table, const BatchPorts& ports);
