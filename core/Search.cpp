#include "core/Search.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "catalogue/ModelRules.h"
#include "core/WorkerPool.h"
#include "model/AddressText.h"
#include "platform/DebugLog.h"

namespace {

constexpr char kQuery[] = "system.id\r\n";
constexpr std::size_t kQueryLength = sizeof kQuery - 1;  // 11 bytes, no NUL on the wire
constexpr std::uint16_t kCameraPort = 80;
constexpr int kQueryCount = 3;
constexpr int kQueryIntervalMs = 1000;
constexpr int kEndDelayMs = 1000;
constexpr int kCycleMs = 10;
constexpr int kMulticastTtl = 32;
constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;  // 255.255.255.255
constexpr std::uint32_t kQueryGroup = 0xEF00FFFFu;        // 239.0.255.255
// The group each interface socket joins (239.0.255.254); the cameras answer the query, not the
// membership.
constexpr std::uint32_t kMemberGroup = 0xEF00FFFEu;

}  // namespace

SearchRun::SearchRun(CameraTable& table, NicTable& nics, CoreSink& sink, CaptureDriver& driver,
                     DetailQueries& queries, Clock& clock, DatagramSockets& sockets,
                     DebugLog& debug)
    : m_capture(table, sink, driver, debug),
      m_table(table),
      m_nics(nics),
      m_sink(sink),
      m_queries(queries),
      m_clock(clock),
      m_sockets(sockets),
      m_debug(debug) {
    m_capture.SetRowEntered(
        [this](int d, const CAMERA_INFO& entered) { PublishFound(d, entered); });
}

SearchRun::~SearchRun() {
    Shutdown();
}

void SearchRun::JoinWorker() {
    if (m_worker.joinable()) m_worker.join();
}

void SearchRun::Shutdown() {
    OnCancelSearch();
    JoinWorker();
    m_capture.StopCapture();
    // Closing leaves no thread behind, not even one still closing its adapters.
    m_capture.JoinCaptureThread();
}

void SearchRun::SetPassword(const std::string& password) {
    // A password no request could carry would leave every later question unsent: the search
    // keeps the one it has. A running search says so once; between searches the next search's
    // start says it.
    if (password.size() > kMaxPasswordBytes) {
        if (m_bSearching.load() && !m_bPasswordRefusalTold.exchange(true)) {
            CoreFailure failure;
            failure.code = FailureCode::PasswordTooLong;
            m_sink.Failure(failure);
        }
        return;
    }
    // The password itself stays with the queries that send it; the search only needs to know
    // whether there is one.
    m_bHasPassword.store(!password.empty());
    m_queries.SetPassword(password);
}

void SearchRun::OnSearch(const SearchRequest& request) {
    if (m_bSearching.load()) return;
    // A password no request could carry is refused before anything starts, rather than found
    // out camera by camera as versions that never came.
    if (request.password.size() > kMaxPasswordBytes) {
        CoreFailure failure;
        failure.code = FailureCode::PasswordTooLong;
        m_sink.Failure(failure);
        m_lastOutcome.store(SearchOutcome::Failed);
        return;
    }
    m_lastOutcome.store(SearchOutcome::Completed);
    // The previous worker has run its end sequence (capture stopped) before it reported the
    // Idle state; joining it here only collects the finished thread.
    JoinWorker();

    m_sockBroadcast = INVALID_SOCKET;
    for (int slot = 0; slot < kNicSlots; ++slot) {
        m_sockNic[slot] = INVALID_SOCKET;
        m_addrNic[slot] = 0;
        m_mreqNic[slot] = 0;
    }
    m_addrBroadcast = 0;
    m_nNicCount = 0;
    m_nLeftOut = 0;
    m_table.ClearRows();
    {
        std::lock_guard lock(m_publishMutex);
        for (bool& published : m_bPublished) published = false;
        // A camera shows as soon as its answer is captured, not at the next pass.
        m_bReportFound = true;
    }
    m_lastStatus.reset();
    m_bReachRefusalTold.store(false);
    m_bPasswordRefusalTold.store(false);
    if (m_reach != nullptr) m_reach->SetEnabled(request.temporaryAddresses);
    SetPassword(request.password);

    m_sink.StateChanged(CoreState::Searching);

    m_nics.RefreshNicTable(request.interfaces);
    m_nNicCount = m_nics.SelectedCount();
    m_nLeftOut = m_nics.LeftOutCount();

    m_sockBroadcast = m_sockets.Open();
    m_sockets.SetNonBlocking(m_sockBroadcast);
    m_sockets.SetBroadcast(m_sockBroadcast);
    m_addrBroadcast = kBroadcastAddress;

    // A socket only for an interface the search took: bound to its address, a query to the
    // group leaves through that very interface.
    for (int slot = 0; slot < m_nNicCount; ++slot) {
        const std::uint32_t local = m_nics.Slots()[slot].dwIp;
        m_sockNic[slot] = m_sockets.Open();
        m_sockets.SetNonBlocking(m_sockNic[slot]);
        m_sockets.SetMulticastTtl(m_sockNic[slot], kMulticastTtl);
        // Another program (or a second copy of this one) may hold the port on this address.
        // Unbound, the socket's queries would leave by the default route instead, and the
        // cameras there would be missing without a word: the interface goes without its socket,
        // and the user hears why.
        if (const int error = m_sockets.Bind(m_sockNic[slot], NetworkOrder(local), kCameraPort);
            error != 0) {
            m_sockets.Close(m_sockNic[slot]);
            m_sockNic[slot] = INVALID_SOCKET;
            CoreFailure failure;
            failure.code = FailureCode::SearchPortTaken;
            failure.address = Ipv4Text(local);
            failure.socketError = error;
            m_sink.Failure(failure);
            m_lastOutcome.store(SearchOutcome::Partial);
            continue;
        }
        m_addrNic[slot] = kQueryGroup;
        m_mreqNic[slot] = local;
        m_sockets.JoinGroup(m_sockNic[slot], NetworkOrder(kMemberGroup), NetworkOrder(local));
    }

    // No camera answers from the PC's own addresses: such answers are dropped as they come.
    m_capture.SetPcAddresses(m_nics.PcAddresses());
    // Without the capture nothing can be heard: the search runs its course, deaf.
    if (!m_capture.StartCapture(m_nics.Slots())) m_lastOutcome.store(SearchOutcome::Failed);

    // Cleared here rather than by the worker, so a close that comes before the worker runs
    // still cancels the search.
    m_bCancel.store(0);
    m_queries.ResumeQueries();
    m_bSearching.store(true);
    m_worker = std::thread([this] { SearchLoop(); });
}

void SearchRun::SendQueries(bool withDebugLines) {
    m_nQueriesSent.fetch_add(1);
    m_sockets.SendTo(m_sockBroadcast, kQuery, kQueryLength, NetworkOrder(m_addrBroadcast),
                     kCameraPort);
    for (int slot = 0; slot < m_nNicCount; ++slot) {
        if (m_sockNic[slot] == INVALID_SOCKET) continue;
        const long sent = m_sockets.SendTo(m_sockNic[slot], kQuery, kQueryLength,
                                           NetworkOrder(m_addrNic[slot]), kCameraPort);
        if (withDebugLines) DebugOutput(m_debug, "nicNum:%d, sendto:%ld\n", slot, sent);
    }
}

void SearchRun::DrainSockets() {
    char buffer[1024];
    std::uint32_t from = 0;
    m_sockets.RecvFrom(m_sockBroadcast, buffer, sizeof buffer, &from);
    for (int slot = 0; slot < m_nNicCount; ++slot) {
        if (m_sockNic[slot] == INVALID_SOCKET) continue;
        from = 0;
        m_sockets.RecvFrom(m_sockNic[slot], buffer, sizeof buffer, &from);
        DebugOutput(m_debug, "nicNum:%d, strRecvIP:%s\n", slot, Ipv4Text(HostOrder(from)).c_str());
    }
}

int SearchRun::SearchLoop() {
    m_nQueriesSent.store(0);
    int sent = 0;
    int lastQuery = 0;
    int endMark = 0;
    bool finished = false;
    while (!finished) {
        const int now = m_clock.MillisecondsOfMinute();
        if (sent == 0) {
            SendQueries(true);
            sent = 1;
            lastQuery = now;
            CompleteSearch(false);
        } else if (sent < kQueryCount && ElapsedMs(now, lastQuery) > kQueryIntervalMs) {
            SendQueries(false);
            ++sent;
            lastQuery = now;
            CompleteSearch(false);
        }
        DrainSockets();
        if (sent == kQueryCount) {
            if (endMark == 0) {
                endMark = now;
            } else if (ElapsedMs(now, endMark) > kEndDelayMs) {
                finished = true;
            }
        }
        if (m_bCancel.load() != 0) finished = true;
        if (finished) break;
        // The sockets are drained every cycle; the cycle is cut short where the next query or
        // the end falls due, so neither waits for the rest of a cycle.
        const int later = m_clock.MillisecondsOfMinute();
        int dueIn = kCycleMs;
        if (sent < kQueryCount) {
            dueIn = kQueryIntervalMs + 1 - ElapsedMs(later, lastQuery);
        } else if (endMark != 0) {
            dueIn = kEndDelayMs + 1 - ElapsedMs(later, endMark);
        }
        m_clock.SleepMs(std::clamp(dueIn, 1, kCycleMs));
    }

    m_sink.StateChanged(CoreState::Completing);
    CompletePass(m_bHasPassword.load(), true);

    for (int slot = 0; slot < m_nNicCount; ++slot) {
        if (m_sockNic[slot] == INVALID_SOCKET) continue;
        m_sockets.LeaveGroup(m_sockNic[slot], NetworkOrder(kMemberGroup),
                             NetworkOrder(m_mreqNic[slot]));
        m_sockets.Close(m_sockNic[slot]);
        m_sockNic[slot] = INVALID_SOCKET;
    }
    m_sockets.Close(m_sockBroadcast);
    m_sockBroadcast = INVALID_SOCKET;
    // The capture thread ends before the Idle state is reported, so the table is no longer
    // written once a front-end may sort it or start the next search.
    m_capture.StopCapture();

    // The search counts as ended before the sink hears so: a new search asked for at once may
    // then join this thread, and this thread no longer waits for the front-end.
    m_bSearching.store(false);
    m_sink.StateChanged(CoreState::Idle);
    return 1;
}

void SearchRun::Publish(int d) {
    std::lock_guard lock(m_publishMutex);
    const CAMERA_INFO& row = m_table.m_cameraTable[d];
    if (m_bPublished[d] && m_published[d].SameFields(row)) return;
    m_published[d] = row;
    m_bPublished[d] = true;
    m_sink.RowChanged(d, row);
}

void SearchRun::PublishFound(int d, const CAMERA_INFO& entered) {
    std::lock_guard lock(m_publishMutex);
    // A pass may have reported the row already, and its questions may have begun since.
    if (!m_bReportFound || m_bPublished[d]) return;
    m_published[d] = entered;
    m_bPublished[d] = true;
    m_sink.RowChanged(d, entered);
}

void SearchRun::PublishStatus(const CoreStatus& status) {
    if (m_lastStatus == status) return;
    m_lastStatus = status;
    m_sink.Status(status);
}

bool SearchRun::ReachCamera(int d) {
    CAMERA_INFO& row = m_table.m_cameraTable[d];
    if (m_reach == nullptr) return true;
    const Reach reach = m_reach->Prepare(row);
    row.dwReachedFrom = reach.from;
    if (reach.outcome == ReachOutcome::NotAllowed && !m_bReachRefusalTold.exchange(true)) {
        CoreFailure failure;
        failure.code = FailureCode::TemporaryAddressNotAllowed;
        m_sink.Failure(failure);
    }
    // A camera its own interface cannot reach is not asked: the routes would take its
    // questions, and the password in them, out of another interface. A cancel or a close that
    // ended the reach is no camera's failure.
    const std::optional<NotReachedReason> reason = NotReachedReasonOf(reach.outcome);
    if (!reason) return true;
    if (m_bCancel.load() == 0) {
        CoreFailure failure;
        failure.code = FailureCode::CameraNotAsked;
        failure.row = d;
        failure.model = FieldText(row.szModel);
        failure.ip = FieldText(row.szIp);
        failure.notReached = *reason;
        m_sink.Failure(failure);
    }
    return false;
}

// What the cameras of one pass share.
struct SearchRun::PassState {
    std::atomic<bool> versionFailed{false};
    // The neighbour table is read once a pass, when the first camera that is not asked needs
    // it.
    std::optional<MacAddress> NeighbourOf(NicTable& nics, std::uint32_t ip) {
        std::lock_guard lock(mutex);
        if (!neighboursRead) {
            neighbours = nics.ReadArpMacs();
            neighboursRead = true;
        }
        const auto found = neighbours.find(ip);
        if (found == neighbours.end()) return std::nullopt;
        return found->second;
    }

    // Cameras that share an interface and an address are asked one after the other, each
    // between its own entry and its own neighbour check, since each entry replaces the one
    // before it. The first camera of a key starts the key's chain; the others wait in the
    // chain, on no thread, and the task that ends one camera goes on with the next of its key.
    using Key = AddressTurns::Key;  // the turns' own: interface, address
    // True when row d starts its key's chain; false when it waits behind another camera.
    bool JoinChain(const Key& key, int d) {
        std::lock_guard lock(mutex);
        const auto [chain, started] = chains.try_emplace(key);
        if (!started) chain->second.push_back(d);
        return started;
    }
    // The next camera of the key once one has ended; none ends the chain.
    std::optional<int> NextInChain(const Key& key) {
        std::lock_guard lock(mutex);
        const auto chain = chains.find(key);
        if (chain->second.empty()) {
            chains.erase(chain);
            return std::nullopt;
        }
        const int d = chain->second.front();
        chain->second.pop_front();
        return d;
    }

  private:
    std::mutex mutex;
    std::map<std::uint32_t, MacAddress> neighbours;
    bool neighboursRead = false;
    std::map<Key, std::deque<int>> chains;
};

void SearchRun::CompleteCamera(int d, bool withDetails, PassState& pass) {
    CAMERA_INFO& row = m_table.m_cameraTable[d];
    std::optional<MacAddress> neighbourMac;
    if (m_bCancel.load() == 0 && withDetails) {
        // The camera's turn from its entry to its neighbour check. The pass never asks two
        // cameras of one key at once, so this waits only for a setting or a page launch of
        // another camera at the same address.
        AddressTurns::Turn turn;
        if (row.dwIp != 0) turn = m_nics.Turns().Take(row.dwIfIndex, row.dwIp);
        // Reachable from its own interface before its first question (any worker, at once);
        // a camera that is not is listed, and not asked.
        if (ReachCamera(d)) {
            // The entries of the cameras asked at once stand side by side on their interfaces;
            // the search's start and the closing flush them.
            m_nics.AddStaticArpEntry(row.dwIp, row.bMac, row.dwIfIndex, NicTable::Flush::Keep);
            const bool version = m_queries.QueryVersion(d);
            if (version && m_queries.QueryGateway(d)) m_queries.QueryDhcpStatus(d);
            // A query the user cancelled is no failure of the camera's.
            if (!version && WarnsOnVersionFailure(row.szModel) && m_bCancel.load() == 0)
                pass.versionFailed.store(true);
        }
        // Looked up afresh after the questions: another device may have taken the address
        // while the camera was being asked.
        neighbourMac = m_nics.LookupArpMac(row.dwIp, row.dwIfIndex);
    } else {
        neighbourMac = pass.NeighbourOf(m_nics, row.dwIp);
    }

    // A camera whose address the ARP cache maps elsewhere may not be the one that
    // answered the questions: its answers are marked as not vouched for (and shown as "-").
    // A cache without the address cannot vouch for the answers either.
    const bool unknown = !neighbourMac.has_value();
    const bool elsewhere = !unknown && *neighbourMac != row.bMac;
    std::int32_t unvouched = 0;
    if (elsewhere || unknown) {
        if (row.szVersion[0] != '\0') unvouched |= CAMERA_INFO::kUnvouchedVersion;
        if (row.szGateway[0] != '\0') unvouched |= CAMERA_INFO::kUnvouchedGateway;
        if (row.szDhcp[0] != '\0') unvouched |= CAMERA_INFO::kUnvouchedDhcp;
    }
    row.nUnvouched |= unvouched;
    row.bNeighbourMismatch = elsewhere || unvouched != 0 ? 1 : 0;
    Publish(d);
}

void SearchRun::CompletePass(bool withDetails, bool finalPass) {
    m_table.m_nSortModel = m_table.m_nSortIp = m_table.m_nSortMask = 0;
    m_table.m_nSortVersion = m_table.m_nSortMac = m_table.m_nSortGateway = 0;
    m_table.m_nSortDhcp = 0;
    m_table.m_nCameraCount = 0;
    PassState pass;
    bool done[kCameraRows] = {};
    {
        // Each camera's questions take a thread of their own, except that the cameras of one
        // interface and address take one thread together, one after the other; the list keeps
        // its order, because every row was reported, in order, before its camera is asked.
        WorkerPool pool(kCamerasAskedAtOnce);
        for (;;) {
            for (int d = 0; d < kCameraRows; ++d) {
                if (done[d] || !m_table.m_cameraTable[d].IsValid()) continue;
                done[d] = true;
                m_table.m_nCameraCount = std::max(m_table.m_nCameraCount, d + 1);
                if (m_bCancel.load() == 0 && withDetails) {
                    // What is known so far shows while the camera is asked.
                    Publish(d);
                    const CAMERA_INFO& row = m_table.m_cameraTable[d];
                    const PassState::Key key{row.dwIfIndex, row.dwIp};
                    if (!pass.JoinChain(key, d)) continue;
                    pool.Run([this, d, key, &pass] {
                        for (std::optional<int> next = d; next; next = pass.NextInChain(key))
                            CompleteCamera(*next, true, pass);
                    });
                } else {
                    CompleteCamera(d, false, pass);
                }
            }
            if (!finalPass) break;
            // After the final pass no row is reported on its own: a row the capture reported
            // is valid by then and goes through the pass like the others.
            std::lock_guard lock(m_publishMutex);
            bool missed = false;
            for (int d = 0; d < kCameraRows && !missed; ++d)
                missed = !done[d] && m_table.m_cameraTable[d].IsValid();
            if (!missed) {
                m_bReportFound = false;
                break;
            }
        }
        pool.Wait();
    }

    // The temporary addresses served this pass's questions; nothing else needs them.
    if (withDetails && m_reach != nullptr) m_reach->ReleaseAll();

    CoreStatus status;
    if (pass.versionFailed.load()) {
        status.code = StatusCode::VersionFailed;
    } else if (m_table.m_nCameraCount > 0) {
        status.code = StatusCode::CamerasDetected;
        status.count = m_table.m_nCameraCount;
    } else if (m_nNicCount == 0) {
        // Only the broadcast query went out, and it found nothing: say why.
        status.code = StatusCode::NoInterface;
    }
    // What the search could not take in is said beside its count, never dropped in silence.
    status.listFull = m_capture.TableFull();
    status.interfacesLeftOut = m_nLeftOut;
    PublishStatus(status);
}
