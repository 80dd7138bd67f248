#include <unistd.h>

#include <iostream>
#include <memory>

#include "cli/PosixTerminal.h"
#include "cli/ProgramCore.h"
#include "cli/RunCli.h"
#include "platform/System.h"
#include "res/Texts.h"

int main(int argc, char* argv[]) {
    const int lang = LocaleTest(UserLanguageEnglishName());
    const std::unique_ptr<CliCore> core = MakeProgramCore(lang);
    PosixTerminal terminal;
    CliServices services{*core, terminal, std::cout, std::cerr};
    services.stdinFd = STDIN_FILENO;
    services.lang = lang;
    services.interfaceName = [&core](std::uint32_t ifIndex) {
        return core->InterfaceName(ifIndex);
    };
    return RunCli(argc, argv, services);
}
