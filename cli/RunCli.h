#pragma once

#include <ostream>
#include <string>

#include "cli/CliCore.h"
#include "cli/CliTerminal.h"
#include "cli/OutputFormats.h"
#include "res/Texts.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Everything RunCli reaches outside itself.
struct CliServices {
    CliServices(CliCore& core_, CliTerminal& terminal_, std::ostream& out_, std::ostream& err_)
        : core(core_), terminal(terminal_), out(out_), err(err_) {}

    CliCore& core;
    CliTerminal& terminal;
    std::ostream& out;  // the listing
    std::ostream& err;  // progress, failures, usage errors
    int stdinFd = 0;    // read by --password-stdin
    int lang = LANG_ENGLISH;
    // The character set of the user's locale, as the system names it ("UTF-8", "EUC-JP", ...).
    std::string charset = "UTF-8";
    InterfaceNamer interfaceName;
};

// 0 when the setting took (also when the camera's return could not be watched), 1 otherwise.
int ExitCodeFor(SettingOutcome outcome);

// The whole tool: reads the command line, gets the password, runs the command and returns the
// exit status (kExitDone, kExitFailed, kExitUsage). Under an EndSignals, a signal during a command
// stops it and leaves EndSignals::Received() set: the caller tidies up and ends of the signal.
int RunCli(int argc, char** argv, CliServices& services);
