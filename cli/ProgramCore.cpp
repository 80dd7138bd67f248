#include "cli/ProgramCore.h"

#include <mutex>

#include "core/CoreSession.h"
#include "res/Messages.h"

namespace {

class ProgramCore : public CliCore {
  public:
    explicit ProgramCore(int lang) : m_nLang(lang) {}
    // The neighbour entries, addresses and routes the session added are taken back.
    ~ProgramCore() override {
        if (m_session) m_session->Close();
    }

    SearchOutcome Search(const SearchRequest& request, CliSink& sink, CameraTable& out) override {
        // One session for the tool's run: its sink is the one sink of the run.
        {
            const std::lock_guard lock(m_sessionMutex);
            if (!m_session) {
                m_session = std::make_unique<CoreSession>(
                    m_table, sink,
                    CoreServices{SystemNetTables(), SystemCaptureDriver(), SystemClock(),
                                 SystemArpNetwork(), SystemDatagramSockets(),
                                 SystemTemporaryAddresses()});
                if (m_bStopped) m_session->Stop();
            }
        }
        const SearchOutcome outcome = m_session->Search(request);
        out = m_table;
        return outcome;
    }

    SettingOutcome Set(const SettingRequest& request, CliSink& /*sink*/) override {
        if (!m_session) return SettingOutcome::Rejected;
        return m_session->Setting(request);
    }

    BatchPlan CheckBatch(const std::vector<BatchLine>& lines) override {
        if (!m_session) return {};
        return m_session->CheckBatch(lines);
    }

    BatchPlan PlanRange(const BatchRange& range) override {
        if (!m_session) return {};
        return m_session->PlanRange(range);
    }

    BatchReport Batch(const BatchPlan& plan, const std::string& password,
                      CliSink& /*sink*/) override {
        if (!m_session) return {};
        return m_session->Batch(plan, password);
    }

    std::optional<std::vector<std::string>> InterfaceNames() override {
        std::vector<NetInterfaceRow> links;
        if (!SystemNetTables().GetInterfaceTable(links)) return std::nullopt;
        std::vector<std::string> names;
        names.reserve(links.size());
        for (const NetInterfaceRow& link : links) names.push_back(link.name);
        return names;
    }

    std::optional<std::vector<InterfaceReport>> Interfaces() override {
        std::vector<NetInterfaceRow> links;
        std::vector<IpAddrRow> addresses;
        if (!SystemNetTables().GetInterfaceTable(links) ||
            !SystemNetTables().GetIpAddrTable(addresses))
            return std::nullopt;
        std::vector<InterfaceReport> reports = ReportInterfaces(links, addresses);
        CaptureDriver& capture = SystemCaptureDriver();
        for (InterfaceReport& report : reports) {
            if (report.verdict != InterfaceVerdict::Taken) continue;
            report.captureChecked = true;
            report.captureOpens = capture.OpenAdapter(report.name.c_str(), 0) == 1;
            if (report.captureOpens) {
                capture.CloseAdapter(0);
            } else {
                // The program's own text, then what the capture library said of the adapter
                // (no right to capture, the adapter gone, another program holding it).
                CoreFailure failure;
                failure.code = FailureCode::CaptureOpenFailed;
                report.captureError = FailureText(failure, m_nLang);
                const std::string why = capture.LastOpenErrorText();
                if (!why.empty()) report.captureError += ": " + why;
            }
        }
        return reports;
    }

    void Stop() override {
        const std::lock_guard lock(m_sessionMutex);
        m_bStopped = true;
        if (m_session) m_session->Stop();
    }

    std::string InterfaceName(std::uint32_t ifIndex) const override {
        // A row's interface is always one the search took, so the search's own table names it.
        return m_session ? m_session->InterfaceName(ifIndex) : std::string();
    }

  private:
    int m_nLang;
    // Stop comes from the signal watcher's thread while the tool's thread may create the session.
    std::mutex m_sessionMutex;
    bool m_bStopped = false;
    CameraTable m_table;
    std::unique_ptr<CoreSession> m_session;
};

}  // namespace

std::unique_ptr<CliCore> MakeProgramCore(int lang) {
    return std::make_unique<ProgramCore>(lang);
}
