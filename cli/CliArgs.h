#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of nalder-tarvex-cli, read into values without touching anything else.

enum class CliCommand { Help, Version, Search, Set, Interfaces };
// Plan: the found cameras as a plan file for set --plan (search only).
enum class OutputFormat { Table, Csv, Json, Plan };

struct CliOptions {
    CliCommand command = CliCommand::Help;
    // search
    bool details = false;
    OutputFormat format = OutputFormat::Table;
    std::vector<std::string> interfaces;
    bool require = false;
    // Cameras on a subnet the PC has no address in are asked as the routes say, without a
    // temporary address.
    bool noTemporaryAddress = false;
    // set: the camera's MAC in the list's form ("02-00-00-aa-bb-cc") and its new values in host
    // order; with several cameras, `mac` is the first of `macs`, which get consecutive addresses
    // from `address` on
    std::string mac;
    std::vector<std::string> macs;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    bool assumeYes = false;
    // set: the plan file, instead of --mac, --ip, --mask and --gateway
    std::string planFile;
    // set: every check and no write
    bool dryRun = false;
    // both
    bool passwordStdin = false;
};

// True when the setting is a batch: a plan file, several cameras, or a dry run; one camera set
// without a dry run goes as a single setting.
inline bool IsBatch(const CliOptions& options) {
    return !options.planFile.empty() || options.macs.size() > 1 || options.dryRun;
}

// Either the options or a one-line reason the command line is wrong (never holding a password).
struct ParsedArgs {
    bool ok = false;
    CliOptions options;
    std::string error;
};

// The arguments after the program's name.
ParsedArgs ParseCliArgs(const std::vector<std::string>& args);

// The --help text.
std::string CliUsageText(int lang);
