#pragma once

#include <cstdint>
#include <string>

// The English name of the language of the user's locale ("Japanese", "English", ...).
std::string UserLanguageEnglishName();

// The character set of the user's locale as the system names it ("UTF-8", "EUC-JP",
// "ANSI_X3.4-1968" for plain ASCII); "UTF-8" where the console takes UTF-8 whatever the locale.
std::string LocaleCharacterSet();

struct OsVersion {
    unsigned platformId;  // 2 = the NT family; Linux reports 0
    unsigned major;
};
OsVersion GetOsVersion();

// The full path of the running program's own file.
std::string ProgramFilePath();

// Socket library start-up. Returns 0 and the granted version, or an error code. On Linux the
// sockets need no start-up.
int SocketLibraryStartup(std::uint16_t requested, std::uint16_t* granted);
void SocketLibraryCleanup();

// The socket library's start-up and clean-up as a service, for the window to be given: the
// system's (the two calls above), or a test's that fails or grants another version.
class SocketLibrary {
  public:
    virtual ~SocketLibrary() = default;
    // 0 and the granted version, or an error code.
    virtual int Startup(std::uint16_t requested, std::uint16_t* granted) = 0;
    virtual void Cleanup() = 0;
};
SocketLibrary& SystemSocketLibrary();
