#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "camera_api/NetworkSetting.h"
#include "model/CameraInfo.h"
#include "platform/ArpSocket.h"
#include "platform/Clock.h"
#include "platform/UiPort.h"

// One setting at a time on a worker thread of its own, so that the window keeps painting and
// shows the progress. While it runs, Search, Setting and the list are disabled (Cancel stays as
// it is: disabled, since no search runs beside a setting). The object owns the worker and
// joins it.
class SettingRun {
  public:
    SettingRun(CameraTable& table, UiPort& ui, ArpNetwork& arp, Clock& clock, int lang);
    ~SettingRun();
    SettingRun(const SettingRun&) = delete;
    SettingRun& operator=(const SettingRun&) = delete;

    // Window thread, after the confirmation: disables the controls and starts the worker, which
    // runs the plan with `write`, gives the controls back and calls onEnd last (on the worker).
    void Start(SettingPlan plan, std::function<bool(const std::string&)> write,
               std::function<void()> onEnd = {});
    bool IsRunning() const { return m_bRunning.load(); }
    // Abandons a setting that has not written yet and ends the wait for the camera; writes
    // already begun run to their end.
    void RequestStop() { m_bStop.store(true); }
    // Waits for the worker to end by itself.
    void Join();
    // Closing: RequestStop, then Join.
    void Shutdown();
    SettingOutcome LastOutcome() const { return m_lastOutcome.load(); }

    // Set before Start; tests shorten them.
    int m_nReturnWaitMs = kCameraReturnWaitMs;
    AddressWatchTiming m_timing;

  private:
    void EnableControls(bool enabled);

    CameraTable& m_table;
    UiPort& m_ui;
    ArpNetwork& m_arp;
    Clock& m_clock;
    int m_nLang;

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<SettingOutcome> m_lastOutcome{SettingOutcome::Abandoned};
    std::thread m_worker;
};
