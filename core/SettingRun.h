#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/NetworkSetting.h"
#include "model/CameraInfo.h"
#include "platform/ArpSocket.h"
#include "platform/Clock.h"

// What a setting run is given when it is made: how long the camera is waited for at its new
// address, the waits of the probe and the watch, what makes the camera reachable for its writes
// (null: as the routes say) and the interfaces whose neighbour entry and turn the writes use
// (null: neither).
struct SettingRunOptions {
    int returnWaitMs = kCameraReturnWaitMs;
    AddressWatchTiming timing{};
    CameraReach* reach = nullptr;
    NicTable* nics = nullptr;
};

// One setting at a time on a worker thread of its own, so that the front-end stays responsive
// and shows the progress. The sink hears CoreState::Setting when it starts and Idle when it has
// ended. The object owns the worker and joins it.
class SettingRun {
  public:
    SettingRun(CameraTable& table, CoreSink& sink, ArpNetwork& arp, Clock& clock,
               SettingRunOptions options = {});
    ~SettingRun();
    SettingRun(const SettingRun&) = delete;
    SettingRun& operator=(const SettingRun&) = delete;

    // After the confirmation: reports the Setting state and starts the worker, which runs the
    // plan with `write`, reports Idle and calls onEnd last (on the worker). `stopped`: a stop
    // asked for before the start, which abandons it before its first write.
    void Start(SettingPlan plan, std::function<WriteAnswer(const std::string&)> write,
               std::function<void()> onEnd = {}, bool stopped = false);
    bool IsRunning() const { return m_bRunning.load(); }
    // Abandons a setting that has not written yet and ends the wait for the camera; writes
    // already begun run to their end.
    void RequestStop() { m_bStop.store(true); }
    // Waits for the worker to end by itself.
    void Join();
    // Closing: RequestStop, then Join.
    void Shutdown();
    SettingOutcome LastOutcome() const { return m_lastOutcome.load(); }

  private:
    CameraTable& m_table;
    CoreSink& m_sink;
    ArpNetwork& m_arp;
    Clock& m_clock;
    const SettingRunOptions m_options;

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<SettingOutcome> m_lastOutcome{SettingOutcome::Abandoned};
    std::thread m_worker;
};
