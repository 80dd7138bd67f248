#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camera_api/CameraApi.h"
#include "core/BatchSetting.h"
#include "core/NetworkSetting.h"
#include "core/Search.h"
#include "core/SettingRun.h"
#include "lan/CameraReach.h"
#include "lan/NicTable.h"
#include "model/Batch.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "platform/ArpSocket.h"
#include "platform/CaptureDriver.h"
#include "platform/Clock.h"
#include "platform/DatagramSockets.h"
#include "platform/DebugLog.h"
#include "platform/NetTables.h"
#include "platform/Shell.h"
#include "platform/TemporaryAddresses.h"

// The platform services the core runs on. The front-end chooses them: the machine's own, or
// fakes.
struct CoreServices {
    NetTables& tables;
    CaptureDriver& capture;
    Clock& clock;
    ArpNetwork& arp;
    DatagramSockets& sockets;
    TemporaryAddresses& addresses;
    // Where the core's debug lines go.
    DebugLog& debug = SystemDebugLog();
};

// The bounds of the core's waits. The defaults are the program's; a test LAN answers within
// milliseconds and shortens them.
struct CoreTiming {
    int connectTimeoutMs = CameraApiOptions{}.connectTimeoutMs;
    int receiveTimeoutMs = CameraApiOptions{}.receiveTimeoutMs;
    int exchangeDeadlineMs = CameraApiOptions{}.exchangeDeadlineMs;
    // All of one camera's questions together (a search's details, a setting's writes).
    int cameraDeadlineMs = CameraApiOptions{}.cameraDeadlineMs;
    // How long a moved camera is waited for at its new address.
    int cameraReturnWaitMs = kCameraReturnWaitMs;
    // The lifetime of a temporary address, renewed while it is in use.
    int temporaryAddressSeconds = ReachTiming{}.lifetimeSeconds;
    // The port the cameras serve HTTP on (a test's camera listens on another).
    int httpPort = CameraApiOptions{}.httpPort;
};

// The core, wired once for every front-end: the search with its capture and detail queries,
// the camera requests, the temporary addresses that reach cameras on foreign subnets, the
// setting, and the neighbour table the search writes. Everything is reported to the sink as
// facts (codes, states, numbers); the front-ends make the texts in their language. The camera
// table is the front-end's (it keeps the sort states beside the rows).
//
// Two ways to drive it: a blocking caller runs Search and Setting, which return when they have
// ended; an event-driven front-end runs StartSearch and StartSetting, which return at once, and
// hears of the end through the sink's states (and StartSetting's onEnd). Both end with Close.
// Either way a search and a setting run on the core's workers, the same path for both callers.
class CoreSession {
  public:
    CoreSession(CameraTable& table, CoreSink& sink, CoreServices services, CoreTiming timing = {});
    // Stops and joins the core's threads. What the session added to the PC stays until Close.
    ~CoreSession();
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // Starts a search and returns (the table is cleared, the worker runs). Nothing while one
    // runs, or once the session is closing.
    void StartSearch(const SearchRequest& request);
    // Any thread: the running search ends, its detail query in flight too.
    void CancelSearch() { m_search.OnCancelSearch(); }
    // Any thread: the password changed; the running search's detail queries carry it.
    void SetPassword(const std::string& password) { m_search.SetPassword(password); }
    bool IsSearching() const { return m_search.IsSearching(); }
    // Cancel was asked for since the last search began.
    bool SearchCancelled() const { return m_search.Cancelled(); }
    void WaitForSearchEnd() { m_search.WaitForSearchEnd(); }
    // StartSearch, then WaitForSearchEnd; how the search went (Failed, without a search, once
    // the session is closing).
    SearchOutcome Search(const SearchRequest& request);
    // Query rounds sent by the last search (0 to 3).
    int QueriesSent() const { return m_search.QueriesSent(); }

    // The setting of a row of the table, on a worker of its own: the checks, the camera's
    // neighbour entry and the question run on the calling thread; the writes and the wait for
    // the camera on the worker, which calls onEnd last. False when it was refused, not
    // confirmed, a setting runs already, or the session began closing during the question.
    bool StartSetting(const SettingRequest& request, std::function<void()> onEnd = {});
    bool IsSettingRunning() const { return m_setting.IsRunning(); }
    // After onEnd, on the calling thread: the worker is joined.
    void WaitForSettingEnd() { m_setting.Join(); }
    // StartSetting, then WaitForSettingEnd; how the setting ended (Rejected or Declined when
    // it was refused or not confirmed; Abandoned, with nothing asked, when another setting runs
    // or the session is closing).
    SettingOutcome Setting(const SettingRequest& request);

    // A batch: several cameras set in one go. Nothing runs while a search, a setting or another
    // batch runs, or once the session is closing.
    //
    // The checks of a batch as a whole, its probes side by side (about a second for all of
    // them), on the calling thread: one verdict per line. Nothing is written; the dry run.
    BatchPlan CheckBatch(const std::vector<BatchLine>& lines);
    // The same for a range: the addresses are chosen first, skipping the taken ones, then
    // checked as CheckBatch checks them.
    BatchPlan PlanRange(const BatchRange& range);
    // CheckBatch or PlanRange on a worker: onChecked gets the plan there (a window posts it
    // to its own thread). False when nothing was started.
    bool StartBatchCheck(const std::vector<BatchLine>& lines,
                         std::function<void(BatchPlan)> onChecked);
    bool StartRangePlan(const BatchRange& range, std::function<void(BatchPlan)> onChecked);
    // The writes and the verification of a confirmed plan on a worker, after its checks run
    // once more (a device may have taken an address meanwhile; then nothing is written and
    // every camera ends Abandoned, not started). The sink hears Setting, the batch's progress
    // (StatusCode::BatchProgress), each row as its fifth write is confirmed, and Idle; no
    // camera's failure goes to the sink's Failure: the report holds them. onEnd last, on the
    // worker. False when the plan is not accepted or nothing could start.
    bool StartBatch(const BatchPlan& plan, const std::string& password,
                    std::function<void()> onEnd = {});
    // StartBatch and the wait for its end, on the calling thread.
    BatchReport Batch(const BatchPlan& plan, const std::string& password);
    bool IsBatchRunning() const;
    // After the batch's onEnd: how each camera ended.
    BatchReport LastBatchReport() const;

    // Any thread, the window's Cancel during a batch: no camera of the running batch starts
    // after it, writes under way run to their last, the waits end at once. Unlike Stop, later
    // searches and settings run as usual.
    void CancelBatch() { m_bBatchStop.store(true); }

    // Any thread: a running search ends as after CancelSearch, and so does every later one; a
    // setting is abandoned before its first write and its wait for the camera ends, but writes
    // under way run to the last one, so a camera is never left half set.
    void Stop();

    // Closing, first half, any thread: no request goes to a camera any more (the one in flight
    // ends at once) and no temporary address is added. A front-end that marshals the sink's
    // calls to its own thread lets those calls go after this and before Close.
    void BeginClose();
    // Closing: BeginClose, then the threads are stopped and joined, the temporary addresses and
    // routes removed, and the interfaces taken once more, which flushes the neighbour entries
    // the search and the setting wrote. Once; later calls do nothing.
    void Close();

    // The web page command on camera row `row` (the list's selected one; -1 for none). No
    // selection, a row outside the table, or a model without a web page: nothing. Otherwise the
    // camera's static neighbour entry is written on the interface it answered on, in its
    // address's turn (it waits while another camera of the same interface and address is being
    // asked or set), then the browser is started at the model's page; neither result is
    // examined.
    void OpenCameraPage(int row, ShellLauncher& shell);

    // The name of interface ifIndex as the last search took it; empty for one it did not take.
    std::string InterfaceName(std::uint32_t ifIndex) const;
    // The PC's interfaces read afresh, as a search begins by reading them (the table is left as
    // it is): what a batch's checks know of the PC's own addresses.
    void RefreshInterfaces() { m_nics.RefreshNicTable(m_interfaces); }

  private:
    // A batch's check on its worker: `check` there, then onChecked with its plan.
    bool StartCheckWorker(std::function<BatchPlan()> check,
                          std::function<void(BatchPlan)> onChecked);
    // StartSetting's work: nothing when the setting started, otherwise why not.
    std::optional<SettingOutcome> BeginSetting(const SettingRequest& request,
                                               std::function<void()> onEnd);

    CameraTable& m_table;
    CoreSink& m_sink;
    CoreServices m_services;
    CoreTiming m_timing;
    NicTable m_nics;
    CameraApi m_api;
    CameraReach m_reach;
    SearchRun m_search;
    SettingRun m_setting;
    // The batch's requests: their failures go to the batch's report, and closing lets the
    // writes under way run to their last.
    BatchFailureSink m_batchSink;
    CameraApi m_batchApi;
    // A batch's checks or its run hold it (one at a time); the run alone sets m_bBatchRunning.
    std::atomic<bool> m_bBatchBusy{false};
    std::atomic<bool> m_bBatchRunning{false};
    std::atomic<bool> m_bBatchStop{false};
    std::thread m_batchCheckWorker;
    std::thread m_batchWorker;
    mutable std::mutex m_batchMutex;
    BatchReport m_lastBatchReport;
    // The interfaces the last search was narrowed to; the closing flush keeps to them.
    std::vector<std::string> m_interfaces;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_bClosing{false};
    bool m_bClosed = false;

    // Claims the batch for a check or a run: false while a search, a setting or another batch
    // runs, or once the session is closing.
    bool ClaimBatch();
    BatchCheckPorts CheckPorts();
    // Every line's camera not started, for a batch refused before its writes.
    static BatchReport NotStarted(const BatchPlan& plan);
};
