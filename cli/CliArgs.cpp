#include "cli/CliArgs.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "model/AddressText.h"
#include "res/Texts.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A password on the command line is readable by every user of the machine (ps, /proc), so the
// tool takes none, however it is spelled.
bool IsPasswordArgument(std::string_view arg) {
    if (arg == "--password-stdin") return false;
    return StartsWith(arg, "--password") || StartsWith(arg, "--passwd") || StartsWith(arg, "-p");
}

// The option's name alone: an unknown "--name=value" is reported without its value.
std::string OptionName(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    return std::string(equals == std::string_view::npos ? arg : arg.substr(0, equals));
}

class ArgReader {
  public:
    explicit ArgReader(const std::vector<std::string>& args) : m_args(args) {}

    bool Done() const { return m_next >= m_args.size(); }
    const std::string& Take() { return m_args[m_next++]; }

    // For an option that needs a value: "--name value" or "--name=value". False when the
    // value is missing.
    bool TakeValue(const std::string& arg, const std::string& name, std::string& value) {
        if (arg.size() > name.size() && arg[name.size()] == '=') {
            value = arg.substr(name.size() + 1);
            return true;
        }
        if (Done()) return false;
        value = Take();
        return true;
    }

  private:
    const std::vector<std::string>& m_args;
    std::size_t m_next = 0;
};

// True when `arg` is option `name`, alone or as "name=value".
bool IsOption(const std::string& arg, std::string_view name) {
    return arg == name ||
           (StartsWith(arg, name) && arg.size() > name.size() && arg[name.size()] == '=');
}

ParsedArgs Fail(std::string error) {
    ParsedArgs parsed;
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

ParsedArgs ParseCliArgs(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    CliOptions& options = parsed.options;

    // --help and --version answer whatever else is given, the first one deciding.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            options.command = CliCommand::Help;
            parsed.ok = true;
            return parsed;
        }
        if (arg == "--version") {
            options.command = CliCommand::Version;
            parsed.ok = true;
            return parsed;
        }
    }
    for (const std::string& arg : args)
        if (IsPasswordArgument(arg))
            return Fail(
                "a password is not taken as an argument, where other users can read it; type it "
                "at the prompt or give it with --password-stdin");

    ArgReader reader(args);
    if (reader.Done()) return Fail("no command given (search, set or interfaces)");
    const std::string& command = reader.Take();
    if (command == "search")
        options.command = CliCommand::Search;
    else if (command == "set")
        options.command = CliCommand::Set;
    else if (command == "interfaces")
        options.command = CliCommand::Interfaces;
    else if (StartsWith(command, "-"))
        return Fail("'" + OptionName(command) + "' comes after a command (search or set)");
    else
        return Fail("unknown command '" + command + "'");
    const bool search = options.command == CliCommand::Search;
    const bool interfaces = options.command == CliCommand::Interfaces;

    bool haveMac = false;
    bool haveAddress = false;
    bool haveMask = false;
    bool haveGateway = false;
    bool haveFormat = false;
    while (!reader.Done()) {
        const std::string& arg = reader.Take();
        std::string value;
        const auto needValue = [&](std::string_view name) {
            return "option '" + std::string(name) + "' needs a value";
        };
        // --format and its value: table or json, and csv where the command prints a list; plan
        // for the search alone.
        const auto takeFormat = [&](const std::string& option,
                                    bool csv) -> std::optional<std::string> {
            std::string format;
            if (!reader.TakeValue(option, "--format", format)) return needValue("--format");
            if (haveFormat) return "option '--format' is given twice";
            haveFormat = true;
            if (format == "table")
                options.format = OutputFormat::Table;
            else if (csv && format == "csv")
                options.format = OutputFormat::Csv;
            else if (format == "json")
                options.format = OutputFormat::Json;
            else if (search && format == "plan")
                options.format = OutputFormat::Plan;
            else
                return "unknown format '" + format +
                       (search ? "' (table, csv, json or plan)"
                        : csv  ? "' (table, csv or json)"
                               : "' (table or json)");
            return std::nullopt;
        };
        if (interfaces) {
            // The interfaces command takes its format and nothing else.
            if (!IsOption(arg, "--format")) {
                if (StartsWith(arg, "-"))
                    return Fail("unknown option '" + OptionName(arg) + "' for " + command);
                return Fail("unexpected argument '" + arg + "'");
            }
            if (auto error = takeFormat(arg, false)) return Fail(*error);
        } else if (arg == "--password-stdin") {
            options.passwordStdin = true;
        } else if (search && arg == "--details") {
            options.details = true;
        } else if (search && arg == "--require") {
            options.require = true;
        } else if (arg == "--no-temporary-address") {
            options.noTemporaryAddress = true;
        } else if (search && IsOption(arg, "--format")) {
            if (auto error = takeFormat(arg, true)) return Fail(*error);
        } else if (search && IsOption(arg, "--interface")) {
            if (!reader.TakeValue(arg, "--interface", value)) return Fail(needValue("--interface"));
            if (value.empty()) return Fail("option '--interface' needs an interface name");
            options.interfaces.push_back(value);
        } else if (!search && arg == "--yes") {
            options.assumeYes = true;
        } else if (!search && arg == "--dry-run") {
            options.dryRun = true;
        } else if (!search && IsOption(arg, "--format")) {
            if (auto error = takeFormat(arg, true)) return Fail(*error);
        } else if (!search && IsOption(arg, "--plan")) {
            if (!reader.TakeValue(arg, "--plan", value)) return Fail(needValue("--plan"));
            if (!options.planFile.empty()) return Fail("option '--plan' is given twice");
            if (value.empty()) return Fail("option '--plan' needs a file name");
            options.planFile = value;
        } else if (!search && IsOption(arg, "--mac")) {
            if (!reader.TakeValue(arg, "--mac", value)) return Fail(needValue("--mac"));
            const std::optional<MacAddress> mac = ParseMac(value);
            if (!mac) return Fail("'" + value + "' is no MAC address (aa:bb:cc:dd:ee:ff)");
            // The form the camera table holds.
            const std::string text = MacText(*mac);
            if (std::find(options.macs.begin(), options.macs.end(), text) != options.macs.end())
                return Fail("the MAC address " + text + " is given twice");
            options.macs.push_back(text);
            options.mac = options.macs.front();
            haveMac = true;
        } else if (!search && (IsOption(arg, "--ip") || IsOption(arg, "--mask") ||
                               IsOption(arg, "--gateway"))) {
            const std::string name = OptionName(arg);
            if (!reader.TakeValue(arg, name, value)) return Fail(needValue(name));
            const std::optional<std::uint32_t> address = ParseIpv4(value);
            if (!address) {
                std::string error = "'" + value + "' given to ";
                error.append(name).append(" is no dotted address (192.168.0.20)");
                return Fail(error);
            }
            bool& have = name == "--ip" ? haveAddress : name == "--mask" ? haveMask : haveGateway;
            std::uint32_t& field = name == "--ip"     ? options.address
                                   : name == "--mask" ? options.mask
                                                      : options.gateway;
            if (have) return Fail("option '" + name + "' is given twice");
            field = *address;
            have = true;
        } else if (StartsWith(arg, "-")) {
            return Fail("unknown option '" + OptionName(arg) + "' for " + command);
        } else {
            return Fail("unexpected argument '" + arg + "'");
        }
    }

    if (!search && !interfaces && !options.planFile.empty()) {
        // The plan gives every camera and its values.
        if (haveMac || haveAddress || haveMask || haveGateway)
            return Fail(
                "set --plan takes no --mac, --ip, --mask or --gateway: the plan gives them");
    } else if (!search && !interfaces) {
        constexpr std::array<const char*, 4> kNames = {"--mac", "--ip", "--mask", "--gateway"};
        const std::array<bool, 4> have = {haveMac, haveAddress, haveMask, haveGateway};
        for (std::size_t i = 0; i < kNames.size(); ++i)
            if (!have[i]) return Fail(std::string("set needs ") + kNames[i]);
        // One camera set prints no report: its output is what it always was.
        if (haveFormat && !IsBatch(options))
            return Fail(
                "option '--format' is for the report of several cameras, --plan or --dry-run");
    }
    parsed.ok = true;
    return parsed;
}

std::string CliUsageText(int lang) {
    return Text(TXT_CLI_USAGE, lang);
}
