#include <iostream>
#include <memory>

#include "cli/CliTerminal.h"
#include "cli/EndSignals.h"
#include "cli/ProgramCore.h"
#include "cli/RunCli.h"
#include "platform/System.h"
#include "res/Texts.h"

int main(int argc, char* argv[]) {
    // Also keeps a standard error whose reader has gone from ending the tool between writes.
    const EndSignals endSignals;
    const int lang = LocaleTest(UserLanguageEnglishName());
    std::unique_ptr<CliCore> core = MakeProgramCore(lang);
    const std::unique_ptr<CliTerminal> terminal = MakeSystemTerminal();
    CliServices services{*core, *terminal, std::cout, std::cerr};
    services.stdinFd = 0;  // standard input
    services.lang = lang;
    services.charset = LocaleCharacterSet();
    services.interfaceName = [&core](std::uint32_t ifIndex) {
        return core->InterfaceName(ifIndex);
    };
    const int exitCode = RunCli(argc, argv, services);
    // The session goes first: it takes back the neighbour entries it added.
    core.reset();
    if (const int signal = EndSignals::Received(); signal != 0) DieOfSignal(signal);
    return exitCode;
}
