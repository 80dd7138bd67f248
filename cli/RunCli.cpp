#include "cli/RunCli.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/EndSignals.h"
#include "cli/Password.h"
#include "core/NetworkSetting.h"
#include "res/Messages.h"
#include "res/Version.h"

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

int Set(const CliOptions& options, CliServices& services) {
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
