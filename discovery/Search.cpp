#include "discovery/Search.h"

#include <cstring>
#include <string>

#include "catalogue/ModelRules.h"
#include "platform/DebugLog.h"
#include "res/Resource.h"
#include "res/Texts.h"
#include "result_list/ListText.h"

namespace {

constexpr char kQuery[] = "system.id\r\n";
constexpr std::size_t kQueryLength = sizeof kQuery - 1;  // 11 bytes, no NUL on the wire
constexpr std::uint16_t kCameraPort = 80;
constexpr int kQueryCount = 3;
constexpr int kQueryIntervalMs = 1000;
constexpr int kEndDelayMs = 1000;
constexpr int kCycleMs = 10;
constexpr int kMulticastTtl = 32;
const std::uint32_t kBroadcastAddress = InetAddr("255.255.255.255");
const std::uint32_t kQueryGroup = InetAddr("239.0.255.255");
// The group each interface socket joins; the cameras answer the query, not the membership.
const std::uint32_t kMemberGroup = InetAddr("239.0.255.254");

}  // namespace

SearchRun::SearchRun(CameraTable& table, NicTable& nics, UiPort& ui, CaptureDriver& driver,
                     DetailQueries& queries, Clock& clock, int lang, DatagramSockets& sockets)
    : m_capture(table, ui, driver, lang),
      m_table(table),
      m_nics(nics),
      m_ui(ui),
      m_queries(queries),
      m_clock(clock),
      m_sockets(sockets),
      m_nLang(lang) {}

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
}

void SearchRun::OnSearch() {
    if (m_bSearching.load()) return;
    // The previous worker has run its end sequence (capture stopped) before the Search
    // button came back; joining it here only collects the finished thread.
    JoinWorker();

    m_sockBroadcast = INVALID_SOCKET;
    for (int slot = 0; slot < kNicSlots; ++slot) {
        m_sockNic[slot] = INVALID_SOCKET;
        m_addrNic[slot] = 0;
        m_mreqNic[slot] = 0;
    }
    m_addrBroadcast = 0;
    m_nNicCount = 0;
    m_table.ClearRows();

    m_ui.EnableControl(IDC_SEARCH, false);
    m_ui.EnableControl(IDC_CANCEL_SEARCH, true);
    m_ui.EnableControl(IDC_LIST, false);

    m_nics.RefreshNicTable();
    m_nNicCount = m_nics.SelectedCount();

    m_sockBroadcast = m_sockets.Open();
    m_sockets.SetNonBlocking(m_sockBroadcast);
    m_sockets.SetBroadcast(m_sockBroadcast);
    m_addrBroadcast = kBroadcastAddress;

    // A socket only for an interface the search took: bound to its address, a query to the
    // group leaves through that very interface.
    for (int slot = 0; slot < m_nNicCount; ++slot) {
        const std::uint32_t local = InetAddr(m_nics.m_nicTable[slot].strIp.c_str());
        m_sockNic[slot] = m_sockets.Open();
        m_sockets.SetNonBlocking(m_sockNic[slot]);
        m_sockets.SetMulticastTtl(m_sockNic[slot], kMulticastTtl);
        m_sockets.Bind(m_sockNic[slot], local, kCameraPort);
        m_addrNic[slot] = kQueryGroup;
        m_mreqNic[slot] = local;
        m_sockets.JoinGroup(m_sockNic[slot], kMemberGroup, local);
    }

    m_capture.StartCapture(m_nics.m_nicTable);
    m_ui.ListDeleteAllItems();

    // Cleared here rather than by the worker, so a close that comes before the worker runs
    // still cancels the search.
    m_bCancel.store(0);
    m_queries.ResumeQueries();
    m_bSearching.store(true);
    m_worker = std::thread([this] { SearchLoop(); });
}

void SearchRun::SendQueries(bool withDebugLines) {
    m_nQueriesSent.fetch_add(1);
    m_sockets.SendTo(m_sockBroadcast, kQuery, kQueryLength, m_addrBroadcast, kCameraPort);
    for (int slot = 0; slot < m_nNicCount; ++slot) {
        const long sent =
            m_sockets.SendTo(m_sockNic[slot], kQuery, kQueryLength, m_addrNic[slot], kCameraPort);
        if (withDebugLines) DebugOutput("nicNum:%d, sendto:%ld\n", slot, sent);
    }
}

void SearchRun::DrainSockets() {
    char buffer[1024];
    std::uint32_t from = 0;
    m_sockets.RecvFrom(m_sockBroadcast, buffer, sizeof buffer, &from);
    for (int slot = 0; slot < m_nNicCount; ++slot) {
        from = 0;
        m_sockets.RecvFrom(m_sockNic[slot], buffer, sizeof buffer, &from);
        DebugOutput("nicNum:%d, strRecvIP:%s\n", slot, InetNtoa(from).c_str());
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
        m_clock.SleepMs(kCycleMs);
    }

    CompleteSearch(!m_ui.ControlText(IDC_PASSWORD).empty());

    for (int slot = 0; slot < m_nNicCount; ++slot) {
        m_sockets.LeaveGroup(m_sockNic[slot], kMemberGroup, m_mreqNic[slot]);
        m_sockets.Close(m_sockNic[slot]);
        m_sockNic[slot] = INVALID_SOCKET;
    }
    m_sockets.Close(m_sockBroadcast);
    m_sockBroadcast = INVALID_SOCKET;
    // The capture thread ends before the buttons come back, so the table is no longer
    // written when the user can sort it or start the next search.
    m_capture.StopCapture();

    m_ui.EnableControl(IDC_CANCEL_SEARCH, false);
    m_ui.EnableControl(IDC_LIST, true);
    // The Search button comes back last, after the search counts as ended: a click on it may
    // then join this thread at once, and this thread no longer waits for the window.
    m_bSearching.store(false);
    m_ui.EnableControl(IDC_SEARCH, true);
    return 1;
}

namespace {

// Writes a cell only when its text differs; a differing number cell first inserts the item.
void WriteCell(UiPort& ui, int item, int column, const std::string& text) {
    if (ui.ListCellText(item, column) == text) return;
    if (column == 0) ui.ListInsertItem(item, text);
    ui.ListSetCellText(item, column, text);
}

void DashIfKnown(char* field, std::size_t size) {
    if (field[0] != '\0') {
        std::memset(field, 0, size);
        field[0] = '-';
    }
}

}  // namespace

void SearchRun::CompleteSearch(bool withDetails) {
    m_table.m_nSortModel = m_table.m_nSortIp = m_table.m_nSortMask = 0;
    m_table.m_nSortVersion = m_table.m_nSortMac = m_table.m_nSortGateway = 0;
    m_table.m_nSortDhcp = 0;
    m_table.m_nCameraCount = 0;
    bool versionFailed = false;

    for (int d = 0; d < kCameraRows; ++d) {
        CAMERA_INFO& row = m_table.m_cameraTable[d];
        if (!row.IsValid()) continue;

        WriteCell(m_ui, d, 0, NumberText(d));
        WriteCell(m_ui, d, 1, row.szModel);
        WriteCell(m_ui, d, 2, row.szIp);
        WriteCell(m_ui, d, 3, MaskText(row.nPrefixLen));
        WriteCell(m_ui, d, 4, row.szMac);

        if (m_bCancel.load() == 0 && withDetails) {
            m_nics.AddStaticArpEntry(row.szIp, row.szMac, row.dwIfIndex);
            const bool version = m_queries.QueryVersion(d);
            if (version && m_queries.QueryGateway(d)) m_queries.QueryDhcpStatus(d);
            // A query the user cancelled is no failure of the camera's.
            if (!version && WarnsOnVersionFailure(row.szModel) && m_bCancel.load() == 0)
                versionFailed = true;
        }

        // A camera whose address the ARP cache maps elsewhere may not be the one that
        // answered the questions: its answers are shown as "-".
        if (m_nics.LookupArpMac(row.szIp) != row.szMac) {
            DashIfKnown(row.szVersion, sizeof row.szVersion);
            DashIfKnown(row.szGateway, sizeof row.szGateway);
            DashIfKnown(row.szDhcp, sizeof row.szDhcp);
        }

        WriteCell(m_ui, d, 5, row.szGateway);
        WriteCell(m_ui, d, 6, row.szDhcp);
        WriteCell(m_ui, d, 7, FormatVersionText(row));
        m_table.m_nCameraCount = d + 1;
    }

    std::string status;
    if (versionFailed) {
        status = Text(TXT_VERSION_FAILED, m_nLang);
    } else if (m_table.m_nCameraCount > 0) {
        status = DetectedText(m_table.m_nCameraCount, m_nLang);
    } else if (m_nNicCount == 0) {
        // Only the broadcast query went out, and it found nothing: say why.
        status = Text(TXT_NO_INTERFACE, m_nLang);
    }
    if (m_ui.ControlText(IDC_STATUS) != status) m_ui.SetControlText(IDC_STATUS, status);
}
