#include "core/BatchSetting.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "catalogue/ModelRules.h"
#include "core/WorkerPool.h"
#include "model/AddressText.h"

namespace {

// What the batch reads of a line's camera row.
struct CameraOfLine {
    std::uint32_t present = 0;  // its present address, 0 when the row has none
    std::optional<MacAddress> mac;
    std::uint32_t ifIndex = 0;
};

bool RowExists(const CameraTable& table, int row) {
    return row >= 0 && row < table.m_nCameraCount && row < kCameraRows;
}

CameraOfLine CameraOf(const CameraTable& table, int row) {
    CameraOfLine camera;
    if (!RowExists(table, row)) return camera;
    const CAMERA_INFO& info = table.m_cameraTable[row];
    camera.present = info.dwIp;
    if (info.bMac != MacAddress{}) camera.mac = info.bMac;
    camera.ifIndex = info.dwIfIndex;
    return camera;
}

// The one-camera checks of a line: the row, the model, the addresses.
std::optional<FailureCode> CheckLine(const CameraTable& table, const BatchLine& line) {
    if (!RowExists(table, line.row)) return FailureCode::NoCameraSelected;
    if (!IsSettingSupported(FieldText(table.m_cameraTable[line.row].szModel).c_str()))
        return FailureCode::SettingUnsupported;
    return CheckSettingAddresses(line.address, line.mask, line.gateway);
}

// Line j waits for line i when j's new address is i's present one and i moves away from it.
// An edge of this graph is a camera that must have moved before another may take its address.
std::vector<std::vector<int>> WaitsFor(const std::vector<std::uint32_t>& newAddresses,
                                       const std::vector<std::uint32_t>& present,
                                       const std::vector<bool>& counted) {
    const std::size_t n = newAddresses.size();
    std::vector<std::vector<int>> waits(n);
    for (std::size_t j = 0; j < n; ++j) {
        if (!counted[j]) continue;
        for (std::size_t i = 0; i < n; ++i) {
            if (i == j || !counted[i] || present[i] == 0) continue;
            if (newAddresses[j] == present[i] && newAddresses[i] != present[i])
                waits[j].push_back(static_cast<int>(i));
        }
    }
    return waits;
}

// For each line, the line it waits for on a cycle through itself, or -1 when none.
std::vector<int> OnCycle(const std::vector<std::vector<int>>& waits) {
    const std::size_t n = waits.size();
    std::vector<int> cycle(n, -1);
    for (std::size_t start = 0; start < n; ++start) {
        for (const int first : waits[start]) {
            // Does `first` lead back to `start`?
            std::vector<bool> seen(n, false);
            std::vector<int> todo{first};
            bool back = false;
            while (!todo.empty() && !back) {
                const int at = todo.back();
                todo.pop_back();
                if (at == static_cast<int>(start)) {
                    back = true;
                    break;
                }
                if (seen[static_cast<std::size_t>(at)]) continue;
                seen[static_cast<std::size_t>(at)] = true;
                for (const int next : waits[static_cast<std::size_t>(at)]) todo.push_back(next);
            }
            if (back) {
                cycle[start] = first;
                break;
            }
        }
    }
    return cycle;
}

// What the probes heard, per interface and address, kept so that a range's rounds and its
// checks probe each address once.
struct Probed {
    bool probed = false;  // false: the interface could not be probed, or the probe was ended
    std::vector<MacAddress> heard;
};
using ProbeKey = std::pair<std::uint32_t, std::uint32_t>;  // interface, address
using ProbeResults = std::map<ProbeKey, Probed>;

// Probes every address of `wanted` not probed yet: one thread and one socket per interface,
// all of an interface's addresses at once.
void ProbeAll(const std::set<ProbeKey>& wanted, const BatchCheckPorts& ports,
              ProbeResults& results) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> byInterface;
    for (const ProbeKey& key : wanted)
        if (!results.contains(key)) byInterface[key.first].push_back(key.second);
    if (byInterface.empty()) return;
    std::map<std::uint32_t, std::vector<std::vector<MacAddress>>> heard;
    std::map<std::uint32_t, bool> opened;
    for (const auto& [ifIndex, addresses] : byInterface) {
        heard[ifIndex];
        opened[ifIndex] = false;
    }
    {
        std::vector<std::thread> probes;
        probes.reserve(byInterface.size());
        for (const auto& entry : byInterface) {
            probes.emplace_back([&ports, &heard, &opened, &entry] {
                const std::uint32_t ifIndex = entry.first;
                const std::vector<std::uint32_t>& addresses = entry.second;
                std::unique_ptr<ArpSocket> socket = ports.arp.Open(ifIndex);
                if (!socket) return;
                // Each thread writes its own interface's entries alone.
                heard.at(ifIndex) =
                    FindAddressHolders(*socket, ports.clock, addresses, ports.stop, ports.timing);
                opened.at(ifIndex) = true;
            });
        }
        for (std::thread& probe : probes) probe.join();
    }
    const bool ended = ports.stop.load();
    for (const auto& [ifIndex, addresses] : byInterface) {
        for (std::size_t k = 0; k < addresses.size(); ++k) {
            Probed& result = results[{ifIndex, addresses[k]}];
            result.probed = opened[ifIndex] && !ended;
            if (result.probed) result.heard = heard[ifIndex][k];
        }
    }
}

// The first device heard for an address other than those that may answer for it.
std::optional<MacAddress> HolderOf(const Probed& probed, const std::vector<MacAddress>& allowed) {
    for (const MacAddress& mac : probed.heard)
        if (std::find(allowed.begin(), allowed.end(), mac) == allowed.end()) return mac;
    return std::nullopt;
}

// The MACs that may answer for line i's new address: its own camera's, and those of the
// batch's cameras that are there now and move away.
std::vector<MacAddress> AllowedHolders(std::size_t i,
                                       const std::vector<std::uint32_t>& newAddresses,
                                       const std::vector<CameraOfLine>& cameras) {
    std::vector<MacAddress> allowed;
    if (cameras[i].mac) allowed.push_back(*cameras[i].mac);
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        if (k == i || !cameras[k].mac) continue;
        if (cameras[k].present == newAddresses[i] && newAddresses[k] != cameras[k].present)
            allowed.push_back(*cameras[k].mac);
    }
    return allowed;
}

BatchPlan CheckLines(const std::vector<BatchLine>& lines, const BatchCheckPorts& ports,
                     ProbeResults& probes) {
    const std::size_t n = lines.size();
    BatchPlan plan;
    plan.lines = lines;
    plan.verdicts.assign(n, BatchVerdict{});
    std::vector<CameraOfLine> cameras(n);
    std::vector<std::uint32_t> newAddresses(n), present(n);
    std::set<int> batchRows;
    for (std::size_t i = 0; i < n; ++i) {
        cameras[i] = CameraOf(ports.table, lines[i].row);
        newAddresses[i] = lines[i].address;
        present[i] = cameras[i].present;
        batchRows.insert(lines[i].row);
    }
    const auto ok = [&](std::size_t i) { return plan.verdicts[i].check == BatchCheck::Ok; };

    for (std::size_t i = 0; i < n; ++i) {
        BatchVerdict& verdict = plan.verdicts[i];
        if (const std::optional<FailureCode> refusal = CheckLine(ports.table, lines[i])) {
            verdict.check = BatchCheck::LineRefused;
            verdict.failure = *refusal;
            continue;
        }
        for (std::size_t j = 0; j < i && ok(i); ++j) {
            const bool sameMac =
                cameras[i].mac && cameras[j].mac && *cameras[i].mac == *cameras[j].mac;
            if (lines[j].row == lines[i].row || sameMac) {
                verdict.check = BatchCheck::SameCamera;
                verdict.otherLine = static_cast<int>(j);
            } else if (lines[j].address == lines[i].address) {
                verdict.check = BatchCheck::SameNewAddress;
                verdict.otherLine = static_cast<int>(j);
            }
        }
        if (!ok(i)) continue;
        const std::vector<std::uint32_t>& pc = ports.pcAddresses;
        if (std::find(pc.begin(), pc.end(), lines[i].address) != pc.end()) {
            verdict.check = BatchCheck::HeldByPc;
            continue;
        }
        // A listed camera that stays where it is.
        for (int row = 0; row < ports.table.m_nCameraCount && row < kCameraRows; ++row) {
            if (batchRows.contains(row)) continue;
            if (CameraOf(ports.table, row).present == lines[i].address) {
                verdict.check = BatchCheck::HeldByCamera;
                verdict.holderRow = row;
                break;
            }
        }
    }

    // Cameras that take the address of one that moves away wait for it; a cycle of them
    // cannot be ordered.
    std::vector<bool> counted(n);
    for (std::size_t i = 0; i < n; ++i) counted[i] = ok(i);
    const std::vector<int> cycle = OnCycle(WaitsFor(newAddresses, present, counted));
    for (std::size_t i = 0; i < n; ++i) {
        if (cycle[i] < 0) continue;
        plan.verdicts[i].check = BatchCheck::Cycle;
        plan.verdicts[i].otherLine = cycle[i];
    }

    // The devices of the cameras' segments, all probed at once. The camera's own present
    // address needs no probe.
    std::set<ProbeKey> wanted;
    for (std::size_t i = 0; i < n; ++i)
        if (ok(i) && newAddresses[i] != present[i])
            wanted.insert({cameras[i].ifIndex, newAddresses[i]});
    ProbeAll(wanted, ports, probes);
    for (std::size_t i = 0; i < n; ++i) {
        if (!ok(i) || newAddresses[i] == present[i]) continue;
        const Probed& probed = probes[{cameras[i].ifIndex, newAddresses[i]}];
        BatchVerdict& verdict = plan.verdicts[i];
        if (!probed.probed) {
            verdict.check = BatchCheck::NotProbed;
        } else if (const auto holder = HolderOf(probed, AllowedHolders(i, newAddresses, cameras))) {
            verdict.check = BatchCheck::HeldByDevice;
            verdict.holderMac = *holder;
        }
    }
    return plan;
}

}  // namespace

void BatchFailureSink::Failure(const CoreFailure& failure) {
    if (failure.row < 0 || failure.row >= kCameraRows) return;
    std::lock_guard lock(m_mutex);
    std::optional<CoreFailure>& first = m_first[static_cast<std::size_t>(failure.row)];
    if (!first) first = failure;
}

void BatchFailureSink::Reset() {
    std::lock_guard lock(m_mutex);
    for (std::optional<CoreFailure>& first : m_first) first.reset();
}

std::optional<CoreFailure> BatchFailureSink::FirstFailure(int row) {
    if (row < 0 || row >= kCameraRows) return std::nullopt;
    std::lock_guard lock(m_mutex);
    return m_first[static_cast<std::size_t>(row)];
}

BatchPlan CheckBatchLines(const std::vector<BatchLine>& lines, const BatchCheckPorts& ports) {
    ProbeResults probes;
    return CheckLines(lines, ports, probes);
}

BatchPlan PlanBatchRange(const BatchRange& range, const BatchCheckPorts& ports) {
    const std::size_t n = range.rows.size();
    std::vector<CameraOfLine> cameras(n);
    std::set<int> rangeRows(range.rows.begin(), range.rows.end());
    for (std::size_t i = 0; i < n; ++i) cameras[i] = CameraOf(ports.table, range.rows[i]);
    // Taken whoever asks: the PC's, the gateway, and the listed cameras that stay where they
    // are.
    std::set<std::uint32_t> taken(ports.pcAddresses.begin(), ports.pcAddresses.end());
    if (range.gateway != 0) taken.insert(range.gateway);
    for (int row = 0; row < ports.table.m_nCameraCount && row < kCameraRows; ++row)
        if (!rangeRows.contains(row)) taken.insert(CameraOf(ports.table, row).present);

    const std::uint32_t mask = range.mask;
    const std::uint32_t network = range.first & mask;
    const auto inSubnet = [&](std::uint32_t address) {
        return (address & mask) == network && (address & ~mask) != 0 &&
               (address | mask) != 0xFFFFFFFFu;
    };
    std::vector<std::uint32_t> present(n);
    for (std::size_t i = 0; i < n; ++i) present[i] = cameras[i].present;
    std::vector<MacAddress> rangeMacs;
    for (const CameraOfLine& camera : cameras)
        if (camera.mac) rangeMacs.push_back(*camera.mac);

    ProbeResults probes;
    std::vector<std::uint32_t> chosen;
    // Each round chooses the addresses with what is known, then probes the new ones at once;
    // an address a device answers for shifts the rest, and the round is run again. A round
    // without a new holder ends it.
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        chosen.assign(n, 0);
        std::vector<bool> counted(n, false);
        std::uint64_t next = range.first;
        for (std::size_t i = 0; i < n; ++i) {
            for (; next <= 0xFFFFFFFFu; ++next) {
                const auto candidate = static_cast<std::uint32_t>(next);
                if ((candidate & mask) != network) {
                    next = 0x100000000ull;  // past the subnet: the rest get nothing
                    break;
                }
                if (!inSubnet(candidate) || taken.contains(candidate)) continue;
                const auto found = probes.find({cameras[i].ifIndex, candidate});
                if (found != probes.end() && found->second.probed) {
                    // Held by a device other than the cameras of the range.
                    const bool held =
                        std::any_of(found->second.heard.begin(), found->second.heard.end(),
                                    [&](const MacAddress& mac) {
                                        return std::find(rangeMacs.begin(), rangeMacs.end(), mac) ==
                                               rangeMacs.end();
                                    });
                    if (held) continue;
                }
                // A range camera's present address, taken by another camera of the range:
                // that camera moves first, unless that would close a cycle.
                chosen[i] = candidate;
                counted[i] = true;
                if (OnCycle(WaitsFor(chosen, present, counted))[i] >= 0) {
                    chosen[i] = 0;
                    counted[i] = false;
                    continue;
                }
                ++next;
                break;
            }
        }
        // A line the one-camera checks refuse gets nothing probed.
        std::set<ProbeKey> wanted;
        for (std::size_t i = 0; i < n; ++i) {
            if (chosen[i] == 0 || chosen[i] == present[i]) continue;
            if (CheckLine(ports.table, {range.rows[i], chosen[i], range.mask, range.gateway}))
                continue;
            wanted.insert({cameras[i].ifIndex, chosen[i]});
        }
        std::size_t before = probes.size();
        ProbeAll(wanted, ports, probes);
        if (probes.size() == before || ports.stop.load()) break;
        // A new address that nobody but the range's cameras answered for keeps the choice.
        bool shifted = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (chosen[i] == 0 || chosen[i] == present[i]) continue;
            const Probed& probed = probes[{cameras[i].ifIndex, chosen[i]}];
            if (probed.probed && HolderOf(probed, rangeMacs)) shifted = true;
        }
        if (!shifted) break;
    }

    std::vector<BatchLine> lines;
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < n; ++i) {
        if (chosen[i] == 0) continue;
        BatchLine line;
        line.row = range.rows[i];
        line.address = chosen[i];
        line.mask = range.mask;
        line.gateway = range.gateway;
        lines.push_back(line);
        placed.push_back(i);
    }
    const BatchPlan checked = CheckLines(lines, ports, probes);
    BatchPlan plan;
    plan.lines.resize(n);
    plan.verdicts.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        plan.lines[i].row = range.rows[i];
        plan.lines[i].mask = range.mask;
        plan.lines[i].gateway = range.gateway;
        plan.verdicts[i].check = BatchCheck::PastSubnet;
    }
    for (std::size_t k = 0; k < placed.size(); ++k) {
        plan.lines[placed[k]] = checked.lines[k];
        plan.verdicts[placed[k]] = checked.verdicts[k];
        // Another line of the plan: its index in the range.
        int& other = plan.verdicts[placed[k]].otherLine;
        if (other >= 0) other = static_cast<int>(placed[static_cast<std::size_t>(other)]);
    }
    return plan;
}

namespace {

// One batch's run: which camera may start, the cameras' results, the progress.
class BatchRun {
  public:
    BatchRun(const BatchPlan& plan, CameraTable& table, const BatchPorts& ports)
        : m_plan(plan), m_table(table), m_ports(ports), m_n(plan.lines.size()) {
        m_report.cameras.resize(m_n);
        m_state.assign(m_n, State::Waiting);
        std::vector<std::uint32_t> newAddresses(m_n), present(m_n);
        for (std::size_t i = 0; i < m_n; ++i) {
            const BatchLine& line = plan.lines[i];
            const CameraOfLine camera = CameraOf(table, line.row);
            SettingPlan one;
            one.row = line.row;
            one.address = line.address;
            one.mask = line.mask;
            one.gateway = line.gateway;
            one.currentAddress = camera.present;
            one.cameraMac = camera.mac.value_or(MacAddress{});
            one.ifIndex = camera.ifIndex;
            m_settings.push_back(one);
            m_report.cameras[i].row = line.row;
            newAddresses[i] = line.address;
            present[i] = camera.present;
        }
        m_waits = WaitsFor(newAddresses, present, std::vector<bool>(m_n, true));
    }

    BatchReport Run() {
        m_ports.failures.Reset();
        m_ports.sink.StateChanged(CoreState::Setting);
        Progress(0);
        {
            WorkerPool writers(m_ports.parallel);
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (m_ports.stop.load()) break;
                const std::optional<std::size_t> next = NextToStart();
                if (next) {
                    m_state[*next] = State::Writing;
                    m_busyChains.insert(ChainOf(*next));
                    ++m_nWriting;
                    lock.unlock();
                    writers.Run([this, i = *next] { Write(i); });
                    lock.lock();
                    continue;
                }
                if (m_nWriting == 0) break;  // nothing left that could start
                m_changed.wait(lock);
            }
            lock.unlock();
            // The writes under way run to their last.
            writers.Wait();
        }
        // Every camera has written or ended: the temporary addresses go.
        if (m_ports.reach != nullptr) m_ports.reach->ReleaseAll();
        for (std::thread& watch : m_watches) watch.join();

        // The cameras that never began.
        int ended = 0;
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 0; i < m_n; ++i) {
                if (m_state[i] == State::Waiting) {
                    m_state[i] = State::Ended;
                    m_report.cameras[i].outcome = SettingOutcome::Abandoned;
                    m_report.cameras[i].started = false;
                }
            }
            ended = m_nEnded;
        }
        if (ended < static_cast<int>(m_n)) Progress(static_cast<int>(m_n));
        m_ports.sink.StateChanged(CoreState::Idle);
        return m_report;
    }

  private:
    enum class State { Waiting, Writing, Moved, Stayed, Ended };

    ProbeKey ChainOf(std::size_t i) const {
        return {m_settings[i].ifIndex, m_settings[i].currentAddress};
    }

    // With m_mutex held: a waiting camera whose address's other cameras are not being written
    // and whose holders have moved away; of those, one of the address with the most cameras
    // still waiting (they go one after the other, so the longest line of them begins first),
    // the first in the plan among equals. A camera whose holder stayed ends at once: its new
    // address is still held.
    std::optional<std::size_t> NextToStart() {
        if (m_nWriting >= m_ports.parallel) return std::nullopt;
        std::map<ProbeKey, int> waiting;
        for (std::size_t i = 0; i < m_n; ++i)
            if (m_state[i] == State::Waiting) ++waiting[ChainOf(i)];
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < m_n; ++i) {
            if (m_state[i] != State::Waiting || m_busyChains.contains(ChainOf(i))) continue;
            bool ready = true;
            std::optional<std::size_t> stayed;
            for (const int holder : m_waits[i]) {
                const State held = m_state[static_cast<std::size_t>(holder)];
                if (held == State::Stayed) stayed = static_cast<std::size_t>(holder);
                if (held == State::Waiting || held == State::Writing) ready = false;
            }
            if (stayed) {
                EndHeld(i, *stayed);
                continue;
            }
            if (ready && (!best || waiting[ChainOf(i)] > waiting[ChainOf(*best)])) best = i;
        }
        return best;
    }

    // With m_mutex held.
    void EndHeld(std::size_t i, std::size_t holder) {
        m_state[i] = State::Ended;
        BatchCameraResult& result = m_report.cameras[i];
        result.outcome = SettingOutcome::AddressInUse;
        result.started = false;
        result.hasFailure = true;
        result.failure.code = FailureCode::AddressInUse;
        result.failure.row = m_settings[i].row;
        result.failure.address = Ipv4Text(m_settings[i].address);
        result.failure.mac = MacText(m_settings[holder].cameraMac);
        ProgressLocked();
    }

    SettingPorts PortsOf(std::size_t i) const {
        SettingPorts setting{m_ports.failures, m_ports.arp, m_ports.clock,
                             m_ports.writer(m_settings[i].row), m_ports.stop};
        setting.returnWaitMs = m_ports.returnWaitMs;
        setting.timing = m_ports.timing;
        setting.reach = m_ports.reach;
        setting.releaseReach = false;
        setting.nics = m_ports.nics;
        return setting;
    }

    // On a writer: the camera's five writes; a camera that moved is watched for apart.
    void Write(std::size_t i) {
        const SettingPlan& one = m_settings[i];
        const std::optional<SettingOutcome> unwritten = WriteNewAddress(one, m_table, PortsOf(i));
        std::lock_guard lock(m_mutex);
        BatchCameraResult& result = m_report.cameras[i];
        result.started = !(unwritten && *unwritten == SettingOutcome::Abandoned);
        if (unwritten) {
            m_state[i] = State::Stayed;
            End(i, *unwritten);
        } else {
            m_state[i] = State::Moved;
            m_watches.emplace_back([this, i] {
                const SettingOutcome watched = WatchForMovedCamera(m_settings[i], PortsOf(i));
                std::lock_guard watchLock(m_mutex);
                End(i, watched);
            });
        }
        m_busyChains.erase(ChainOf(i));
        --m_nWriting;
        m_changed.notify_all();
    }

    // With m_mutex held.
    void End(std::size_t i, SettingOutcome outcome) {
        BatchCameraResult& result = m_report.cameras[i];
        result.outcome = outcome;
        if (const std::optional<CoreFailure> failure =
                m_ports.failures.FirstFailure(m_settings[i].row)) {
            result.hasFailure = true;
            result.failure = *failure;
        }
        ProgressLocked();
    }

    void ProgressLocked() {
        ++m_nEnded;
        Progress(m_nEnded);
    }

    void Progress(int ended) const {
        CoreStatus status;
        status.code = StatusCode::BatchProgress;
        status.count = ended;
        status.total = static_cast<int>(m_n);
        m_ports.sink.Status(status);
    }

    const BatchPlan& m_plan;
    CameraTable& m_table;
    const BatchPorts& m_ports;
    const std::size_t m_n;
    std::vector<SettingPlan> m_settings;
    std::vector<std::vector<int>> m_waits;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<State> m_state;
    std::set<ProbeKey> m_busyChains;
    int m_nWriting = 0;
    int m_nEnded = 0;
    std::vector<std::thread> m_watches;
    BatchReport m_report;
};

}  // namespace

BatchReport RunBatch(const BatchPlan& plan, CameraTable& table, const BatchPorts& ports) {
    BatchRun run(plan, table, ports);
    return run.Run();
}
