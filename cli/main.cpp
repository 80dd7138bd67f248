#include <net/if.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "cli/PosixTerminal.h"
#include "cli/RunCli.h"
#include "cli/UnwiredCore.h"
#include "platform/System.h"
#include "res/Texts.h"

int main(int argc, char* argv[]) {
    const std::unique_ptr<CliCore> core = MakeProgramCore();
    PosixTerminal terminal;
    CliServices services{*core, terminal, std::cout, std::cerr};
    services.stdinFd = STDIN_FILENO;
    services.lang = LocaleTest(UserLanguageEnglishName());
    services.interfaceName = [](std::uint32_t ifIndex) {
        char name[IF_NAMESIZE] = {};
        return if_indextoname(ifIndex, name) != nullptr ? std::string(name) : std::string();
    };
    return RunCli(argc, argv, services);
}
