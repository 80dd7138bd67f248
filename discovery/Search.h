#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "model/CameraInfo.h"
#include "discovery/Capture.h"
#include "discovery/DetailQueries.h"
#include "discovery/NicTable.h"
#include "platform/Clock.h"
#include "platform/DatagramSockets.h"
#include "platform/Sockets.h"
#include "platform/UiPort.h"

// One search at a time: the window thread prepares the sockets and the capture, a worker
// thread sends the query three times, drains the sockets, runs the completion passes and
// ends the search.
class SearchRun {
  public:
    SearchRun(CameraTable& table, NicTable& nics, UiPort& ui, CaptureDriver& driver,
              DetailQueries& queries, Clock& clock, int lang,
              DatagramSockets& sockets = SystemDatagramSockets());
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // The Search button, after the window has read its fields: clears the table, sets up the
    // sockets and the capture and starts the worker. Waits for the previous search's threads
    // first, so a new search never meets adapters still held by the last one.
    void OnSearch();
    // The Cancel button: also ends the detail query in flight.
    void OnCancelSearch() {
        m_bCancel.store(1);
        m_queries.CancelQueries();
    }
    // Closing the window: cancels a running search and waits for both of its threads.
    void Shutdown();
    // Waits until the running search has ended by itself.
    void WaitForSearchEnd() { JoinWorker(); }
    bool IsSearching() const { return m_bSearching.load(); }
    // Query rounds sent by the last search (0 to 3).
    int QueriesSent() const { return m_nQueriesSent.load(); }

    // The worker's body (public for tests that drive it on their own thread).
    int SearchLoop();
    void CompleteSearch(bool withDetails);

    std::atomic<int> m_bCancel{0};
    FrameCapture m_capture;

  private:
    void SendQueries(bool withDebugLines);
    void DrainSockets();
    void JoinWorker();

    CameraTable& m_table;
    NicTable& m_nics;
    UiPort& m_ui;
    DetailQueries& m_queries;
    Clock& m_clock;
    DatagramSockets& m_sockets;
    int m_nLang;

    SOCKET m_sockBroadcast = INVALID_SOCKET;
    SOCKET m_sockNic[kNicSlots] = {INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET,
                                   INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET};
    std::uint32_t m_addrBroadcast = 0;
    std::uint32_t m_addrNic[kNicSlots] = {};
    std::uint32_t m_mreqNic[kNicSlots] = {};  // the interface address of each membership
    int m_nNicCount = 0;                      // interfaces of this search: slots 0 to n - 1

    std::atomic<bool> m_bSearching{false};
    std::atomic<int> m_nQueriesSent{0};
    std::thread m_worker;
};
