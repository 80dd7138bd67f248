#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of nalder-tarvex-cli, read into values without touching anything else.

enum class CliCommand { Help, Version, Search, Set, Interfaces };
enum class OutputFormat { Table, Csv, Json };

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
    // order
    std::string mac;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    bool assumeYes = false;
    // both
    bool passwordStdin = false;
};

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
