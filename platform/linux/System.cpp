#include "platform/System.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QLocale>
#include <atomic>
#include <cstdlib>

namespace {

constexpr int kWsaVerNotSupported = 10092;
constexpr std::uint16_t kHighestVersion = 0x0202;

}  // namespace

std::string UserLanguageEnglishName() {
    return QLocale::languageToString(QLocale::system().language()).toStdString();
}

std::string LocaleCharacterSet() {
    // The user's locale for character types only, without changing the program's own.
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        // A locale the system does not have: the terminal still takes the character set its
        // name gives ("ja_JP.eucJP"); without one, the C locale's.
        const char* name = nullptr;
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            name = std::getenv(variable);
            if (name != nullptr && name[0] != '\0') break;
            name = nullptr;
        }
        std::string codeset = name != nullptr ? name : "";
        const std::size_t dot = codeset.find('.');
        if (dot == std::string::npos) return "ANSI_X3.4-1968";
        codeset = codeset.substr(dot + 1);
        return codeset.substr(0, codeset.find('@'));
    }
    const char* codeset = ::nl_langinfo_l(CODESET, user);
    std::string name = codeset != nullptr ? codeset : "";
    ::freelocale(user);
    return name;
}

OsVersion GetOsVersion() {
    OsVersion version{0, 0};
    utsname names{};
    if (::uname(&names) == 0) {
        version.major = static_cast<unsigned>(std::strtoul(names.release, nullptr, 10));
    }
    return version;
}

std::string ProgramFilePath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    return std::string(path, static_cast<std::size_t>(n));
}

int SocketLibraryStartup(std::uint16_t requested, std::uint16_t* granted) {
    // Versions compare major (low byte) first; nothing above 2.2 is granted.
    const auto major = static_cast<unsigned>(requested & 0xFF);
    const auto minor = static_cast<unsigned>(requested >> 8);
    if (major == 0) return kWsaVerNotSupported;
    const bool aboveHighest = major > 2 || (major == 2 && minor > 2);
    if (granted != nullptr) *granted = aboveHighest ? kHighestVersion : requested;
    return 0;
}

void SocketLibraryCleanup() {}
