#include "core/BatchSetting.h"

#include <algorithm>

#include "catalogue/ModelRules.h"
#include "model/AddressText.h"

namespace {

struct CameraOfLine {
    bool exists = false;
    std::uint32_t present = 0;
    std::optional<MacAddress> mac;
    std::uint32_t ifIndex = 0;
};

CameraOfLine CameraOf(const CameraTable& table, int row) {
    CameraOfLine camera;
    if (row < 0 || row >= table.m_nCameraCount || row >= kCameraRows) return camera;
    const CAMERA_INFO& info = table.m_cameraTable[row];
    camera.exists = true;
    camera.present = ParseIpv4(FieldText(info.szIp)).value_or(0);
    camera.mac = ParseMac(FieldText(info.szMac), "-");
    camera.ifIndex = info.dwIfIndex;
    return camera;
}

std::optional<FailureCode> CheckLine(const CameraTable& table, const BatchLine& line) {
    if (line.row < 0 || line.row >= table.m_nCameraCount || line.row >= kCameraRows)
        return FailureCode::NoCameraSelected;
    if (!IsSettingSupported(FieldText(table.m_cameraTable[line.row].szModel).c_str()))
        return FailureCode::SettingUnsupported;
    return CheckSettingAddresses(line.address, line.mask, line.gateway);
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
    BatchPlan plan;
    plan.lines = lines;
    plan.verdicts.assign(lines.size(), BatchVerdict{});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        BatchVerdict& verdict = plan.verdicts[i];
        if (const auto refusal = CheckLine(ports.table, lines[i])) {
            verdict.check = BatchCheck::LineRefused;
            verdict.failure = *refusal;
            continue;
        }
        const CameraOfLine camera = CameraOf(ports.table, lines[i].row);
        for (std::size_t j = 0; j < i; ++j) {
            const CameraOfLine other = CameraOf(ports.table, lines[j].row);
            if (lines[j].row == lines[i].row ||
                (camera.mac && other.mac && *camera.mac == *other.mac)) {
                verdict.check = BatchCheck::SameCamera;
                verdict.otherLine = static_cast<int>(j);
                break;
            }
            if (lines[j].address == lines[i].address) {
                verdict.check = BatchCheck::SameNewAddress;
                verdict.otherLine = static_cast<int>(j);
                break;
            }
        }
        if (verdict.check != BatchCheck::Ok) continue;
        const auto& pc = ports.pcAddresses;
        if (std::find(pc.begin(), pc.end(), lines[i].address) != pc.end()) {
            verdict.check = BatchCheck::HeldByPc;
        }
    }
    return plan;
}

BatchPlan PlanBatchRange(const BatchRange& range, const BatchCheckPorts& ports) {
    std::vector<BatchLine> lines;
    std::uint32_t next = range.first;
    for (const int row : range.rows) {
        BatchLine line;
        line.row = row;
        line.address = next++;
        line.mask = range.mask;
        line.gateway = range.gateway;
        lines.push_back(line);
    }
    return CheckBatchLines(lines, ports);
}

BatchReport RunBatch(const BatchPlan& plan, CameraTable& table, const BatchPorts& ports) {
    BatchReport report;
    report.cameras.resize(plan.lines.size());
    ports.failures.Reset();
    ports.sink.StateChanged(CoreState::Setting);
    const int total = static_cast<int>(plan.lines.size());
    const auto progress = [&](int ended) {
        CoreStatus status;
        status.code = StatusCode::BatchProgress;
        status.count = ended;
        status.total = total;
        ports.sink.Status(status);
    };
    progress(0);
    for (std::size_t i = 0; i < plan.lines.size(); ++i) {
        const BatchLine& line = plan.lines[i];
        BatchCameraResult& result = report.cameras[i];
        result.row = line.row;
        if (ports.stop.load()) continue;
        const CameraOfLine camera = CameraOf(table, line.row);
        SettingPlan one;
        one.row = line.row;
        one.address = line.address;
        one.mask = line.mask;
        one.gateway = line.gateway;
        one.currentAddress = camera.present;
        one.cameraMac = camera.mac.value_or(MacAddress{});
        one.ifIndex = camera.ifIndex;
        SettingPorts setting{ports.failures, ports.arp, ports.clock, ports.writer(line.row),
                             ports.stop};
        setting.returnWaitMs = ports.returnWaitMs;
        setting.timing = ports.timing;
        setting.reach = ports.reach;
        setting.nics = ports.nics;
        result.started = true;
        result.outcome = ExecuteNetworkSetting(one, table, setting);
        if (const auto failure = ports.failures.FirstFailure(line.row)) {
            result.hasFailure = true;
            result.failure = *failure;
        }
        progress(static_cast<int>(i) + 1);
    }
    ports.sink.StateChanged(CoreState::Idle);
    return report;
}
