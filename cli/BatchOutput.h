#pragma once

#include <string>
#include <vector>

#include "cli/CliArgs.h"

// A batch as the command-line tool prints it on standard output: the dry run's plan with each
// line's verdict, or the report with each camera's outcome. One camera a line.
struct BatchRow {
    int line = 0;  // the plan file's line; 0 when the cameras came from the command line
    std::string mac;
    std::string model;
    std::string oldAddress;  // the present address, as the search found it
    std::string newAddress;
    std::string mask;
    std::string gateway;
    // The dry run: "ok" or "refused"; the report: the outcome's word ("verified", "not_back",
    // "write_failed", "not_started", ...).
    std::string outcome;
    std::string reason;  // "" when there is none
};

// The dry run's columns: line (with a plan file), mac, model, ip, new_ip, mask, gateway,
// verdict, reason.
std::string FormatBatchCheck(OutputFormat format, const std::vector<BatchRow>& rows,
                             bool withLines);

// The report's columns: mac, model, old_ip, new_ip, outcome, reason.
std::string FormatBatchReport(OutputFormat format, const std::vector<BatchRow>& rows);
