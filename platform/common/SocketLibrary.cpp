#include "platform/System.h"

namespace {

// The socket library as the window starts it: each system's start-up and clean-up calls.
class SystemSockets final : public SocketLibrary {
  public:
    int Startup(std::uint16_t requested, std::uint16_t* granted) override {
        return SocketLibraryStartup(requested, granted);
    }
    void Cleanup() override { SocketLibraryCleanup(); }
};

}  // namespace

SocketLibrary& SystemSocketLibrary() {
    static SystemSockets library;
    return library;
}
