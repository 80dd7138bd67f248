#include "window/BatchText.h"

#include <cstddef>
#include <cstdio>

#include "model/AddressText.h"
#include "res/Messages.h"
#include "res/Texts.h"

namespace {

bool IsRow(const CameraTable& table, int row) {
    return row >= 0 && row < table.m_nCameraCount && row < kCameraRows;
}

// "003", as the list numbers its rows.
std::string RowNumber(int row) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", row + 1);
    return text;
}

std::string Fill(int textId, int lang, std::vector<std::string> values) {
    return FillText(Text(textId, lang), values);
}

// The camera of a row as the search's box names one: its row, model and present address.
CoreFailure CameraOf(const CameraTable& table, int row) {
    CoreFailure camera;
    camera.row = row;
    if (IsRow(table, row)) {
        camera.model = FieldText(table.m_cameraTable[row].szModel);
        camera.ip = FieldText(table.m_cameraTable[row].szIp);
    }
    return camera;
}

int RowOfLine(const BatchPlan& plan, int line) {
    return line >= 0 && line < static_cast<int>(plan.lines.size()) ? plan.lines[line].row : -1;
}

// Why line `index` of the plan cannot go.
std::string VerdictText(const BatchPlan& plan, std::size_t index, int lang) {
    const BatchVerdict& verdict = plan.verdicts[index];
    const std::string address = Ipv4Text(plan.lines[index].address);
    const std::string other = RowNumber(RowOfLine(plan, verdict.otherLine));
    CoreFailure failure;
    failure.address = address;
    switch (verdict.check) {
        case BatchCheck::Ok:
            return {};
        case BatchCheck::LineRefused:
            failure.code = verdict.failure;
            return FailureText(failure, lang);
        case BatchCheck::SameCamera:
            return Fill(TXT_BATCH_SAME_CAMERA, lang, {other});
        case BatchCheck::SameNewAddress:
            return Fill(TXT_BATCH_SAME_ADDRESS, lang, {address, other});
        case BatchCheck::HeldByPc:
            return Fill(TXT_BATCH_HELD_BY_PC, lang, {address});
        case BatchCheck::HeldByCamera:
            return Fill(TXT_BATCH_HELD_BY_CAMERA, lang, {address, RowNumber(verdict.holderRow)});
        case BatchCheck::HeldByDevice:
            failure.code = FailureCode::AddressInUse;
            failure.mac = MacText(verdict.holderMac);
            return FailureText(failure, lang);
        case BatchCheck::NotProbed:
            failure.code = FailureCode::AddressNotChecked;
            return FailureText(failure, lang);
        case BatchCheck::Cycle:
            return Fill(TXT_BATCH_CYCLE, lang, {address, other});
        case BatchCheck::PastSubnet:
            return Text(TXT_BATCH_PAST_SUBNET, lang);
    }
    return {};
}

// What befell a camera that does not answer at its new address.
std::string ResultText(const BatchCameraResult& camera, const BatchLine* line,
                       int returnWaitSeconds, int lang) {
    const std::string address = line != nullptr ? Ipv4Text(line->address) : std::string();
    if (!camera.started) return Text(TXT_BATCH_NOT_STARTED, lang);
    if (camera.hasFailure) return FailureText(camera.failure, lang);
    CoreFailure failure;
    failure.address = address;
    switch (camera.outcome) {
        case SettingOutcome::NotBack:
            failure.code = FailureCode::CameraNotBack;
            failure.seconds = returnWaitSeconds;
            return FailureText(failure, lang);
        case SettingOutcome::NotWatched:
            return Fill(TXT_CAMERA_NOT_WATCHED, lang, {address});
        case SettingOutcome::WaitStopped:
            return Fill(TXT_BATCH_WAIT_STOPPED, lang, {address});
        default:
            return Text(TXT_BATCH_NOT_SET, lang);
    }
}

}  // namespace

std::string BatchConfirmation::WholeText() const {
    std::string text = heading + "\n";
    for (const auto& line : lines)
        text += "\n" + line[0] + "  " + line[1] + "  " + line[2] + " -> " + line[3];
    text += "\n\n" + maskLine + "\n" + gatewayLine;
    return text;
}

std::string BatchCheckingText(int cameras, int lang) {
    return Fill(TXT_BATCH_CHECKING, lang, {std::to_string(cameras)});
}

BatchConfirmation MakeBatchConfirmation(const BatchPlan& plan, const CameraTable& table, int lang) {
    BatchConfirmation confirmation;
    confirmation.caption = Text(TXT_APP_NAME, lang);
    confirmation.heading =
        Fill(TXT_BATCH_CONFIRM, lang, {std::to_string(static_cast<int>(plan.lines.size()))});
    confirmation.listName = Text(TXT_BATCH_PLAN_NAME, lang);
    confirmation.headers = {Text(TXT_MODEL, lang), Text(TXT_MAC_ADDRESS, lang),
                            Text(TXT_PRESENT_ADDRESS, lang), Text(TXT_NEW_ADDRESS, lang)};
    for (const BatchLine& line : plan.lines) {
        std::array<std::string, 4> cells;
        if (IsRow(table, line.row)) {
            const CAMERA_INFO& row = table.m_cameraTable[line.row];
            cells[0] = FieldText(row.szModel);
            cells[1] = FieldText(row.szMac);
            cells[2] = FieldText(row.szIp);
        }
        cells[3] = Ipv4Text(line.address);
        confirmation.lines.push_back(cells);
    }
    // Mask and gateway are the same for every camera of a range.
    const BatchLine first = plan.lines.empty() ? BatchLine{} : plan.lines.front();
    confirmation.maskLine = std::string(Text(TXT_SUBNET_MASK, lang)) + ": " + Ipv4Text(first.mask);
    confirmation.gatewayLine =
        std::string(Text(TXT_DEFAULT_GATEWAY, lang)) + ": " + Ipv4Text(first.gateway);
    confirmation.ok = Text(TXT_OK, lang);
    confirmation.cancel = Text(TXT_CANCEL, lang);
    return confirmation;
}

std::string BatchRefusalText(const BatchPlan& plan, const CameraTable& table, int lang) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < plan.lines.size() && k < plan.verdicts.size(); ++k) {
        if (plan.verdicts[k].check == BatchCheck::Ok) continue;
        lines.push_back(
            CameraLine(CameraOf(table, plan.lines[k].row), VerdictText(plan, k, lang), lang));
    }
    std::string text = Text(TXT_BATCH_REFUSED, lang);
    for (const std::string& line : FirstLinesAndMore(lines, lang)) text += "\n" + line;
    return text;
}

std::string BatchReportText(const BatchReport& report, const BatchPlan& plan,
                            const CameraTable& table, int returnWaitSeconds, int lang) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < report.cameras.size(); ++k) {
        const BatchCameraResult& camera = report.cameras[k];
        if (camera.outcome == SettingOutcome::Verified) continue;
        const BatchLine* line = k < plan.lines.size() ? &plan.lines[k] : nullptr;
        lines.push_back(CameraLine(CameraOf(table, camera.row),
                                   ResultText(camera, line, returnWaitSeconds, lang), lang));
    }
    std::string text = Fill(TXT_BATCH_DONE, lang,
                            {std::to_string(report.CountVerified()),
                             std::to_string(static_cast<int>(report.cameras.size()))});
    for (const std::string& line : FirstLinesAndMore(lines, lang)) text += "\n" + line;
    return text;
}
