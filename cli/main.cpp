#include <iostream>
#include <memory>

#include "cli/CliTerminal.h"
#include "cli/ProgramCore.h"
#include "cli/RunCli.h"
#include "platform/System.h"
#include "res/Texts.h"

int main(int argc, char* argv[]) {
    const int lang = LocaleTest(UserLanguageEnglishName());
    const std::unique_ptr<CliCore> core = MakeProgramCore(lang);
    const std::unique_ptr<CliTerminal> terminal = MakeSystemTerminal();
    CliServices services{*core, *terminal, std::cout, std::cerr};
    services.stdinFd = 0;  // standard input
    services.lang = lang;
    services.interfaceName = [&core](std::uint32_t ifIndex) {
        return core->InterfaceName(ifIndex);
    };
    return RunCli(argc, argv, services);
}
