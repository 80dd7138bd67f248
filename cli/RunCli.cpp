#include "cli/RunCli.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/BatchOutput.h"
#include "cli/CliArgs.h"
#include "cli/EndSignals.h"
#include "cli/Password.h"
#include "cli/PlanFile.h"
#include "core/NetworkSetting.h"
#include "res/Messages.h"
#include "res/Version.h"
#include "result_list/ListText.h"

namespace {

void Message(CliServices& services, std::string_view text) {
    services.err << kCliName << ": " << text << '\n';
    services.err.flush();
}

int UsageError(CliServices& services, std::string_view text) {
    Message(services, text);
    services.err << "Try '" << kCliName << " --help'.\n";
    services.err.flush();
    return kExitUsage;
}

// The password for the command, or the exit status it ends with. `needed`: the command cannot
// do without one.
struct PasswordOrExit {
    std::optional<std::string> password;
    int exitCode = kExitDone;
};

// Why a password line is refused for what it holds, wherever it was read; "" for a line that
// is not.
std::string RefusedLineText(PasswordStatus status) {
    switch (status) {
        case PasswordStatus::NulByte:
            return "the password holds a NUL byte, which cannot be sent to a camera";
        case PasswordStatus::TooLong:
            return "the password is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
        case PasswordStatus::Ok:
        case PasswordStatus::NoInput:
        case PasswordStatus::Failed:
            break;
    }
    return {};
}

PasswordOrExit GetPassword(const CliOptions& options, CliServices& services, bool needed,
                           std::string_view whatNeedsIt) {
    PasswordOrExit result;
    if (options.passwordStdin) {
        PasswordResult read = ReadPasswordLine(services.stdinFd);
        switch (read.status) {
            case PasswordStatus::Ok:
                // An empty line is a mistake in the script that feeds it, not a wish to search
                // without details.
                if (read.password.empty()) {
                    result.exitCode =
                        UsageError(services, "--password-stdin: the password line is empty");
                    return result;
                }
                result.password = std::move(read.password);
                return result;
            case PasswordStatus::NulByte:
            case PasswordStatus::TooLong:
                result.exitCode =
                    UsageError(services, "--password-stdin: " + RefusedLineText(read.status));
                return result;
            case PasswordStatus::NoInput:
                result.exitCode = UsageError(services, "--password-stdin: standard input is empty");
                return result;
            case PasswordStatus::Failed:
                Message(services, "--password-stdin: standard input could not be read");
                result.exitCode = kExitFailed;
                return result;
        }
    }
    if (!needed) {
        result.password = std::string();
        return result;
    }
    if (!services.terminal.StdinIsTerminal()) {
        result.exitCode =
            UsageError(services, std::string(whatNeedsIt) +
                                     " the admin password: type it at a terminal or give it with "
                                     "--password-stdin");
        return result;
    }
    PasswordResult typed = services.terminal.PromptPassword("Password: ");
    switch (typed.status) {
        case PasswordStatus::Ok:
            result.password = std::move(typed.password);
            return result;
        // Refused as the same line on standard input is.
        case PasswordStatus::NulByte:
        case PasswordStatus::TooLong:
            result.exitCode = UsageError(services, RefusedLineText(typed.status));
            return result;
        case PasswordStatus::NoInput:
        case PasswordStatus::Failed:
            break;
    }
    Message(services, "the password could not be read from the terminal");
    result.exitCode = kExitFailed;
    return result;
}

int CountShownRows(const CameraTable& table) {
    int shown = 0;
    ForEachShownRow(table, [&](int, const CAMERA_INFO&) { ++shown; });
    return shown;
}

// One search, with the no-interface case told as the window tells it (as Failed).
// UTF-8, or ASCII (the C locale's), which the English texts keep to; in any spelling
// ("UTF-8", "utf8").
bool WritesInLocale(const std::string& charset) {
    std::string name;
    for (const char c : charset) {
        if (c == '-' || c == '_') continue;
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return name == "utf8" || name == "ansix3.41968" || name == "ascii" || name == "usascii";
}

SearchOutcome RunSearch(CliServices& services, CliSink& sink, const SearchRequest& request,
                        CameraTable& table) {
    const SearchOutcome outcome = services.core.Search(request, sink, table);
    sink.EndProgressLine();
    if (sink.LastStatus() == StatusCode::NoInterface) {
        Message(services, StatusText({StatusCode::NoInterface, 0, {}}, services.lang));
        return SearchOutcome::Failed;
    }
    return outcome;
}

// Each name given with --interface that no interface of the PC has, told by name; true when
// every name is one (or the names cannot be read, and the search tells what it finds).
bool InterfacesNamedExist(const CliOptions& options, CliServices& services) {
    if (options.interfaces.empty()) return true;
    const std::optional<std::vector<std::string>> names = services.core.InterfaceNames();
    if (!names) return true;
    bool all = true;
    for (const std::string& wanted : options.interfaces) {
        if (std::find(names->begin(), names->end(), wanted) != names->end()) continue;
        Message(services, NoSuchInterfaceText(wanted, services.lang));
        all = false;
    }
    return all;
}

int Search(const CliOptions& options, CliServices& services) {
    if (!InterfacesNamedExist(options, services)) {
        services.err << "Try '" << kCliName << " --help'.\n";
        services.err.flush();
        return kExitUsage;
    }
    const PasswordOrExit password =
        GetPassword(options, services, options.details, "--details needs");
    if (!password.password) return password.exitCode;

    CliSink sink(services.err, services.terminal, services.lang, false);
    const auto table = std::make_unique<CameraTable>();
    const SearchRequest request{*password.password, options.interfaces,
                                !options.noTemporaryAddress};
    // Ended by a signal, the search stops at once and the tool ends of the signal once the
    // session has taken back what it added to the neighbour table.
    const SignalHold hold([&services](int) { services.core.Stop(); });
    const SearchOutcome outcome = RunSearch(services, sink, request, *table);
    if (EndSignals::Received() != 0) return kExitFailed;
    if (outcome == SearchOutcome::Failed) return kExitFailed;

    // A table on a terminal fits its width.
    const int columns = services.terminal.StdoutColumns();
    services.out << FormatCameras(options.format, *table, services.lang, services.interfaceName,
                                  columns > 0 ? static_cast<std::size_t>(columns) : 0);
    services.out.flush();
    if (!services.out) {
        Message(services, "the list could not be written to standard output");
        return kExitFailed;
    }
    if (options.require && CountShownRows(*table) == 0) {
        Message(services, StatusText({StatusCode::CamerasDetected, 0, {}}, services.lang));
        return kExitFailed;
    }
    // After the whole list: each camera whose details could not be read, one line each, with
    // the reason its questions met (the password refused, no answer, the connection, the
    // answer, the camera's bound). A model that never reports a version is no such camera.
    // Failures outside the final pass were printed when they came.
    const std::vector<CoreFailure> failures = sink.HeldFailures();
    for (const std::string& line : SearchFailureLines(failures, services.lang, kCameraRows))
        Message(services, line);
    if (!request.password.empty() &&
        (!failures.empty() || sink.LastStatus() == StatusCode::VersionFailed))
        return kExitFailed;
    // What was found is listed, but an interface went unsearched (its reason is on stderr): a
    // script must not take the list for the whole network.
    return outcome == SearchOutcome::Partial ? kExitFailed : kExitDone;
}

// One camera a line of text: CR LF and tabs as the terminal shows them, on one line.
std::string OneLine(const std::string& text) {
    std::string line = ReadableText(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

// The row of the table that holds the camera with this MAC (the list's form), or -1.
int RowOfMac(const CameraTable& table, const std::string& mac) {
    for (int k = 0; k < table.m_nCameraCount && k < kCameraRows; ++k) {
        const CAMERA_INFO& camera = table.m_cameraTable[k];
        if (camera.IsValid() && std::string_view(camera.szMac) == mac) return k;
    }
    return -1;
}

// A batch line's camera as the tool shows it, with its present values from the search.
BatchRow ShownLine(const CameraTable& table, const BatchLine& line, const std::string& mac,
                   int lang) {
    BatchRow shown;
    shown.line = line.sourceLine;
    shown.mac = mac;
    if (line.row >= 0 && line.row < kCameraRows) {
        const CAMERA_INFO& camera = table.m_cameraTable[line.row];
        shown.model = CellText(camera, 1, lang);
        shown.oldAddress = CellText(camera, 2, lang);
    }
    shown.newAddress = line.address != 0 ? Ipv4Text(line.address) : std::string();
    shown.mask = Ipv4Text(line.mask);
    shown.gateway = Ipv4Text(line.gateway);
    return shown;
}

// Another line of the plan as a reason names it: "line 7 (02-00-..)" or the camera alone.
std::string OtherLineText(const std::vector<BatchRow>& shown, int index) {
    if (index < 0 || index >= static_cast<int>(shown.size())) return "another line";
    const BatchRow& other = shown[static_cast<std::size_t>(index)];
    if (other.line > 0) return "line " + std::to_string(other.line) + " (" + other.mac + ")";
    return "the camera " + other.mac;
}

// Why a line of a checked batch cannot go; "" when it can.
std::string VerdictReason(const BatchPlan& plan, std::size_t index,
                          const std::vector<BatchRow>& shown, const CameraTable& table, int lang) {
    const BatchVerdict& verdict = plan.verdicts[index];
    const std::string address = shown[index].newAddress;
    switch (verdict.check) {
        case BatchCheck::Ok:
            return {};
        case BatchCheck::LineRefused: {
            CoreFailure failure;
            failure.code = verdict.failure;
            failure.address = address;
            return OneLine(FailureText(failure, lang));
        }
        case BatchCheck::SameCamera:
            return "the same camera is on " + OtherLineText(shown, verdict.otherLine);
        case BatchCheck::SameNewAddress:
            return OtherLineText(shown, verdict.otherLine) + " gets " + address + " too";
        case BatchCheck::HeldByPc:
            return "the PC holds " + address;
        case BatchCheck::HeldByCamera: {
            std::string holder = "a camera of the list";
            if (verdict.holderRow >= 0 && verdict.holderRow < kCameraRows)
                holder = "the camera " + FieldText(table.m_cameraTable[verdict.holderRow].szMac);
            return holder + " holds " + address + " and is not moved by the plan";
        }
        case BatchCheck::HeldByDevice:
            return "the device " + MacText(verdict.holderMac) + " answers for " + address;
        case BatchCheck::NotProbed:
            return address + " could not be checked on the camera's network interface";
        case BatchCheck::Cycle:
            return "it takes the address of " + OtherLineText(shown, verdict.otherLine) +
                   ", which takes its own (or one further along a cycle)";
        case BatchCheck::PastSubnet:
            return "the range runs past the subnet before this camera gets an address";
    }
    return "refused";
}

// The word of a batch camera's outcome in the report.
std::string OutcomeWord(const BatchCameraResult& result) {
    if (!result.started) return "not_started";
    switch (result.outcome) {
        case SettingOutcome::Verified:
            return "verified";
        case SettingOutcome::NotBack:
            return "not_back";
        case SettingOutcome::NotWatched:
            return "not_watched";
        case SettingOutcome::WaitStopped:
            return "wait_stopped";
        case SettingOutcome::WriteRefused:
            return "write_refused";
        case SettingOutcome::WriteFailed:
            return "write_failed";
        case SettingOutcome::NotReached:
            return "not_reached";
        case SettingOutcome::AddressInUse:
            return "address_in_use";
        case SettingOutcome::AddressNotChecked:
            return "address_not_checked";
        case SettingOutcome::Rejected:
            return "rejected";
        case SettingOutcome::Declined:
            return "declined";
        case SettingOutcome::Abandoned:
            return "abandoned";
    }
    return "failed";
}

// The whole plan in one question: per camera its model, MAC and present -> new address; the
// mask and the gateway once when the plan gives every camera the same.
std::string BatchQuestion(const std::vector<BatchRow>& rows, int lang) {
    char head[256];
    std::snprintf(head, sizeof head, Text(TXT_CLI_BATCH_CONFIRM, lang),
                  static_cast<int>(rows.size()));
    std::string text = std::string(head) + "\n\n";
    std::size_t modelWidth = 0;
    std::size_t oldWidth = 0;
    for (const BatchRow& row : rows) {
        modelWidth = std::max(modelWidth, DisplayWidth(TerminalText(row.model)));
        oldWidth = std::max(oldWidth, row.oldAddress.size());
    }
    bool sameValues = true;
    for (const BatchRow& row : rows)
        sameValues =
            sameValues && row.mask == rows.front().mask && row.gateway == rows.front().gateway;
    for (const BatchRow& row : rows) {
        const std::string model = TerminalText(row.model);
        std::string line = "  " + model;
        line.append(modelWidth - DisplayWidth(model), ' ');
        line += "  " + row.mac + "  " + row.oldAddress;
        line.append(oldWidth - row.oldAddress.size(), ' ');
        line += " -> " + row.newAddress;
        if (!sameValues) line += "  " + row.mask + "  " + row.gateway;
        text += line + "\n";
    }
    text += "\n";
    if (sameValues) {
        text += "  " + std::string(Text(TXT_SUBNET_MASK, lang)) + ": " + rows.front().mask + "\n";
        text += "  " + std::string(Text(TXT_DEFAULT_GATEWAY, lang)) + ": " + rows.front().gateway +
                "\n";
    }
    text += "  " + std::string(Text(TXT_IP_SETTING, lang)) + ": " + Text(TXT_DHCP_DISABLE, lang);
    return text;
}

// Several cameras in one go: from a plan file or from consecutive addresses. A plan refused
// (by the file, by the search or by the checks) writes nothing and ends with kExitUsage.
int SetBatch(const CliOptions& options, CliServices& services) {
    const bool fromPlan = !options.planFile.empty();
    const auto refusePlan = [&services](const std::vector<std::string>& reasons) {
        for (const std::string& reason : reasons) Message(services, reason);
        Message(services, "the plan is refused: nothing was written to any camera");
        return kExitUsage;
    };
    // The plan's own faults, before the password is asked and the network searched.
    PlanParse parsed;
    if (fromPlan) {
        parsed = ReadPlanFile(options.planFile);
        if (!parsed.Accepted()) {
            std::vector<std::string> reasons;
            for (const PlanRefusal& refusal : parsed.refusals)
                reasons.push_back(options.planFile + ": " + PlanRefusalText(refusal));
            return refusePlan(reasons);
        }
    } else if (const auto refusal =
                   CheckSettingAddresses(options.address, options.mask, options.gateway)) {
        CoreFailure failure;
        failure.code = *refusal;
        return refusePlan({OneLine(FailureText(failure, services.lang))});
    }
    // The dry run writes nothing and needs no password.
    const PasswordOrExit password = GetPassword(options, services, !options.dryRun, "set needs");
    if (!password.password) return password.exitCode;

    CliSink sink(services.err, services.terminal, services.lang, options.assumeYes);
    const auto table = std::make_unique<CameraTable>();
    // From the batch's start to its end (the signal watcher's thread reads it).
    std::atomic<bool> writing{false};
    const SignalHold hold([&services, &sink, &writing](int signal) {
        if (writing.load())
            sink.Note(std::string(EndSignalName(signal)) +
                      " received while cameras are being written: no camera starts after it, "
                      "and the tool ends once each camera under way has had its last write, so "
                      "that none is left half set");
        services.terminal.EndQuestions();
        services.core.Stop();
    });
    if (RunSearch(services, sink, {std::string(), {}, !options.noTemporaryAddress}, *table) ==
            SearchOutcome::Failed ||
        EndSignals::Received() != 0)
        return kExitFailed;

    // Every camera of the plan must be one the search found.
    std::vector<std::string> macs;
    std::vector<std::string> missing;
    std::vector<BatchLine> lines;
    BatchRange range;
    if (fromPlan) {
        for (const PlanEntry& entry : parsed.entries) {
            const int row = RowOfMac(*table, entry.mac);
            if (row < 0)
                missing.push_back(options.planFile + ": line " + std::to_string(entry.line) +
                                  ": no camera with the MAC address " + entry.mac + " was found");
            lines.push_back({row, entry.address, entry.mask, entry.gateway, entry.line});
            macs.push_back(entry.mac);
        }
    } else {
        range.first = options.address;
        range.mask = options.mask;
        range.gateway = options.gateway;
        for (const std::string& mac : options.macs) {
            const int row = RowOfMac(*table, mac);
            if (row < 0) missing.push_back("no camera with the MAC address " + mac + " was found");
            range.rows.push_back(row);
        }
    }
    // The dry run of a plan shows every line, those of cameras not found among them.
    const bool showMissing = options.dryRun && fromPlan;
    if (!missing.empty() && !showMissing) return refusePlan(missing);

    BatchPlan plan;
    if (fromPlan) {
        plan = services.core.CheckBatch(lines);
    } else {
        plan = services.core.PlanRange(range);
    }
    if (EndSignals::Received() != 0) return kExitFailed;
    // The checked plan, each line with the camera it names.
    std::vector<BatchRow> shown;
    for (std::size_t i = 0; i < plan.lines.size(); ++i) {
        const BatchLine& line = plan.lines[i];
        std::string mac;
        if (line.row >= 0 && line.row < kCameraRows)
            mac = FieldText(table->m_cameraTable[line.row].szMac);
        else if (i < macs.size())
            mac = macs[i];
        shown.push_back(ShownLine(*table, line, mac, services.lang));
    }
    const bool checksComplete = plan.verdicts.size() == plan.lines.size() && !plan.lines.empty();
    std::vector<std::string> refusals;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        std::string reason =
            checksComplete ? VerdictReason(plan, i, shown, *table, services.lang) : "not checked";
        if (plan.lines[i].row < 0)
            reason = "no camera with the MAC address " + shown[i].mac + " was found";
        shown[i].outcome = reason.empty() ? "ok" : "refused";
        shown[i].reason = reason;
        if (reason.empty()) continue;
        refusals.push_back((shown[i].line > 0
                                ? options.planFile + ": line " + std::to_string(shown[i].line) +
                                      " (" + shown[i].mac + ")"
                                : "the camera " + shown[i].mac) +
                           ": " + reason);
    }
    if (!checksComplete && refusals.empty()) refusals.push_back("the plan could not be checked");

    if (options.dryRun) {
        services.out << FormatBatchCheck(options.format, shown, fromPlan);
        services.out.flush();
        if (!services.out) {
            Message(services, "the plan could not be written to standard output");
            return kExitFailed;
        }
        for (const std::string& refusal : refusals) Message(services, refusal);
        return plan.Accepted() && missing.empty() ? kExitDone : kExitUsage;
    }
    if (!plan.Accepted()) return refusePlan(refusals);

    if (!options.assumeYes) {
        const std::optional<bool> answer =
            services.terminal.AskYesNo(BatchQuestion(shown, services.lang));
        if (!answer) {
            Message(services,
                    "the setting must be confirmed and there is no terminal to ask on; give "
                    "--yes to confirm it in advance");
            return kExitFailed;
        }
        if (!*answer || EndSignals::Received() != 0) return kExitFailed;
    }

    writing.store(true);
    const BatchReport report = services.core.Batch(plan, *password.password, sink);
    writing.store(false);
    sink.EndProgressLine();
    std::vector<BatchRow> reported;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        BatchRow row = shown[i];
        if (i < report.cameras.size()) {
            const BatchCameraResult& result = report.cameras[i];
            row.outcome = OutcomeWord(result);
            if (result.hasFailure)
                row.reason = OneLine(FailureText(result.failure, services.lang));
            else if (!result.started)
                row.reason = "the batch ended before this camera was started";
        } else {
            row.outcome = "not_started";
            row.reason = "the batch ended before this camera was started";
        }
        reported.push_back(std::move(row));
    }
    services.out << FormatBatchReport(options.format, reported);
    services.out.flush();
    if (!services.out) Message(services, "the report could not be written to standard output");
    if (EndSignals::Received() != 0) return kExitFailed;
    // No camera begun and none failed: the checks the core runs once more before the writes
    // refused the plan (a device took one of its addresses since), and nothing was written.
    const bool noneBegun = std::none_of(
        report.cameras.begin(), report.cameras.end(),
        [](const BatchCameraResult& camera) { return camera.started || camera.hasFailure; });
    if (noneBegun) {
        Message(services,
                "the plan is refused by its checks just before the writes (an address may have "
                "been taken since): nothing was written to any camera; --dry-run tells why");
        return kExitUsage;
    }
    const bool allVerified = report.cameras.size() == plan.lines.size() && report.AllVerified();
    std::size_t verified = 0;
    for (const BatchCameraResult& result : report.cameras)
        if (result.outcome == SettingOutcome::Verified) ++verified;
    Message(services, std::to_string(verified) + " of " + std::to_string(plan.lines.size()) +
                          " cameras answer at their new addresses");
    return allVerified && services.out ? kExitDone : kExitFailed;
}

int Set(const CliOptions& options, CliServices& services) {
    if (IsBatch(options)) return SetBatch(options, services);
    // The address rules, before the password is asked and the network searched: the refusal
    // the setting would give after the search, at once.
    if (const auto refusal =
            CheckSettingAddresses(options.address, options.mask, options.gateway)) {
        CoreFailure failure;
        failure.code = *refusal;
        Message(services, FailureText(failure, services.lang));
        return kExitFailed;
    }
    const PasswordOrExit password = GetPassword(options, services, true, "set needs");
    if (!password.password) return password.exitCode;

    CliSink sink(services.err, services.terminal, services.lang, options.assumeYes);
    const auto table = std::make_unique<CameraTable>();
    // Once the first write has gone out, a signal waits for the last write's answer: a camera
    // with DHCP off and no restart is worse off than one that got all five.
    // The user hears why before the core is stopped, so the word comes ahead of the writes
    // still to go. At the question, the signal answers it no.
    const SignalHold hold([&services, &sink](int signal) {
        if (sink.WritesUnderway())
            sink.Note(std::string(EndSignalName(signal)) +
                      " received while the camera is being written: the tool ends after the "
                      "last write's answer, so that the camera is not left half set");
        services.terminal.EndQuestions();
        services.core.Stop();
    });
    // The camera is looked for by its MAC alone; its details are not needed for the setting.
    // A camera found on the interfaces that were searched can be set all the same.
    if (RunSearch(services, sink, {std::string(), {}, !options.noTemporaryAddress}, *table) ==
            SearchOutcome::Failed ||
        EndSignals::Received() != 0)
        return kExitFailed;

    int row = -1;
    for (int k = 0; k < table->m_nCameraCount && k < kCameraRows; ++k) {
        const CAMERA_INFO& camera = table->m_cameraTable[k];
        if (camera.IsValid() && std::string_view(camera.szMac) == options.mac) {
            row = k;
            break;
        }
    }
    if (row < 0) {
        Message(services, "no camera with the MAC address " + options.mac + " was found");
        return kExitFailed;
    }

    const SettingRequest request{row, options.address, options.mask, options.gateway,
                                 *password.password};
    return ExitCodeFor(services.core.Set(request, sink));
}

}  // namespace

int ExitCodeFor(SettingOutcome outcome) {
    switch (outcome) {
        case SettingOutcome::Verified:
        case SettingOutcome::NotWatched:
        case SettingOutcome::WaitStopped:
            return kExitDone;
        case SettingOutcome::Rejected:
        case SettingOutcome::Declined:
        case SettingOutcome::AddressInUse:
        case SettingOutcome::AddressNotChecked:
        case SettingOutcome::Abandoned:
        case SettingOutcome::NotReached:
        case SettingOutcome::WriteRefused:
        case SettingOutcome::WriteFailed:
        case SettingOutcome::NotBack:
            return kExitFailed;
    }
    return kExitFailed;
}

int RunCli(int argc, char** argv, CliServices& services) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const ParsedArgs parsed = ParseCliArgs(args);
    if (!parsed.ok) return UsageError(services, parsed.error);

    const CliOptions& options = parsed.options;
    // The tool writes UTF-8 (plain ASCII in English); a terminal of another character set would
    // show its Japanese texts and the cameras' names as garbage. Said in ASCII, which every
    // terminal shows.
    if (options.command != CliCommand::Help && options.command != CliCommand::Version &&
        !WritesInLocale(services.charset)) {
        Message(services, "the locale's character set is " + services.charset +
                              ", but the tool writes UTF-8 only: run it under a UTF-8 locale "
                              "(LANG=ja_JP.UTF-8 or LANG=en_US.UTF-8, say)");
        return kExitUsage;
    }
    switch (options.command) {
        case CliCommand::Help:
            services.out << CliUsageText(services.lang);
            return kExitDone;
        case CliCommand::Version:
            services.out << kCliName << ' ' << kProgramVersion << '\n';
            return kExitDone;
        case CliCommand::Search:
            return Search(options, services);
        case CliCommand::Set:
            return Set(options, services);
        case CliCommand::Interfaces: {
            const auto reports = services.core.Interfaces();
            if (!reports) {
                Message(services, "the interfaces could not be read from the kernel");
                return kExitFailed;
            }
            services.out << FormatInterfaces(options.format, *reports);
            services.out.flush();
            return kExitDone;
        }
    }
    return kExitUsage;
}
