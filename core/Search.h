#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "camera_api/DetailQueries.h"
#include "discovery/Capture.h"
#include "lan/CameraReach.h"
#include "lan/NicTable.h"
#include "model/CameraInfo.h"
#include "model/CoreSink.h"
#include "model/Outcomes.h"
#include "platform/Clock.h"
#include "platform/DatagramSockets.h"
#include "platform/DebugLog.h"
#include "platform/Sockets.h"

// One search at a time: the calling thread prepares the sockets and the capture, a worker
// thread sends the query three times, drains the sockets, runs the completion passes and
// ends the search. What it finds and how it goes is reported through the sink.
class SearchRun {
  public:
    // The final pass asks this many cameras at once at the most; each camera's own questions
    // keep their order, and cameras that share an interface and an address are asked one after
    // the other, in the order of their rows.
    static constexpr int kCamerasAskedAtOnce = 16;

    SearchRun(CameraTable& table, NicTable& nics, CoreSink& sink, CaptureDriver& driver,
              DetailQueries& queries, Clock& clock, DatagramSockets& sockets,
              DebugLog& debug = SystemDebugLog());
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Starts a search: clears the table, sets up the sockets and the capture and starts the
    // worker. Waits for the previous search's threads first, so a new search never meets
    // adapters still held by the last one. Nothing while a search runs.
    void OnSearch(const SearchRequest& request);
    // Any thread: the password changed while the search runs. The final pass asks the details
    // when the password it finds is not empty. One longer than kMaxPasswordBytes is refused:
    // the search keeps the password it had, and a running search reports PasswordTooLong once.
    void SetPassword(const std::string& password);
    // Any thread: the search ends early; every detail query in flight ends too.
    void OnCancelSearch() {
        m_bCancel.store(1);
        m_queries.CancelQueries();
    }
    // Closing: cancels a running search and waits for both of its threads.
    void Shutdown();
    // Waits until the running search has ended by itself.
    void WaitForSearchEnd() { JoinWorker(); }
    bool IsSearching() const { return m_bSearching.load(); }
    // Query rounds sent by the last search (0 to 3).
    int QueriesSent() const { return m_nQueriesSent.load(); }
    // How the last search went; known once it has started.
    SearchOutcome LastOutcome() const { return m_lastOutcome.load(); }
    // Before the search: the final pass makes each camera reachable through it before its
    // questions, and lets go of what it added when the pass ends; each search switches its
    // temporary addresses on or off as its request says. Null: as the routes say.
    void SetCameraReach(CameraReach* reach) { m_reach = reach; }

    // The search was cancelled (or closed) since it began.
    bool Cancelled() const { return m_bCancel.load() != 0; }

  private:
    // The tests and the benchmark run a completion pass alone, without a search around it.
    friend struct SearchRunPass;

    // A completion pass over the table: every row to the sink, the details of each camera when
    // asked for (several cameras at once), the ARP check, the status.
    void CompleteSearch(bool withDetails) { CompletePass(withDetails, false); }
    // The worker's body.
    int SearchLoop();
    void SendQueries(bool withDebugLines);
    void DrainSockets();
    void JoinWorker();
    struct PassState;
    // The final pass of a search also ends the reports of rows the capture enters.
    void CompletePass(bool withDetails, bool finalPass);
    // One camera of a pass: its questions when asked for, the ARP check, its row reported. Runs
    // on the worker or on a thread of the pass's pool.
    void CompleteCamera(int d, bool withDetails, PassState& pass);
    // Reports row d when it is new or differs from what was reported last.
    void Publish(int d);
    // The capture thread: a row just entered, reported unless it was reported already or the
    // search's final pass has gone over the table.
    void PublishFound(int d, const CAMERA_INFO& entered);
    void PublishStatus(const CoreStatus& status);
    // The camera of row d reachable from its interface, before its first question; false (and
    // the sink told why) when it cannot be reached there and is not to be asked.
    bool ReachCamera(int d);

    std::atomic<int> m_bCancel{0};
    FrameCapture m_capture;
    CameraTable& m_table;
    NicTable& m_nics;
    CoreSink& m_sink;
    DetailQueries& m_queries;
    Clock& m_clock;
    DatagramSockets& m_sockets;
    DebugLog& m_debug;

    std::atomic<bool> m_bHasPassword{false};
    // What the sink was told last of each row. The rows are reported by the worker, the
    // threads of the final pass and the capture thread, one report at a time, so that the sink
    // hears of each row in the order its reports were decided.
    std::mutex m_publishMutex;
    CAMERA_INFO m_published[kCameraRows];
    bool m_bPublished[kCameraRows] = {};
    bool m_bReportFound = false;  // the capture's new rows are reported
    // The status the sink was told last (worker thread, or the calling thread before the worker
    // starts).
    std::optional<CoreStatus> m_lastStatus;
    CameraReach* m_reach = nullptr;
    // The missing right to add an address is told once a search, and so is a password typed
    // too long.
    std::atomic<bool> m_bReachRefusalTold{false};
    std::atomic<bool> m_bPasswordRefusalTold{false};

    SOCKET m_sockBroadcast = INVALID_SOCKET;
    SOCKET m_sockNic[kNicSlots] = {INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET,
                                   INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET};
    // Addresses in host order, as the core holds them all; the sockets are handed them in
    // network order.
    std::uint32_t m_addrBroadcast = 0;
    std::uint32_t m_addrNic[kNicSlots] = {};
    std::uint32_t m_mreqNic[kNicSlots] = {};  // the interface address of each membership
    int m_nNicCount = 0;                      // interfaces of this search: slots 0 to n - 1
    int m_nLeftOut = 0;                       // connected interfaces beyond the last slot

    std::atomic<bool> m_bSearching{false};
    std::atomic<int> m_nQueriesSent{0};
    std::atomic<SearchOutcome> m_lastOutcome{SearchOutcome::Completed};
    std::thread m_worker;
};
