#include "platform/DebugLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/common/DebugChannel.h"

namespace {

// Longest line kept; longer ones are cut (a device name alone may take 1023 characters).
constexpr std::size_t kLineSize = 4096;

class SystemDebugChannel final : public DebugLog {
  public:
    bool Open() const override { return DebugChannelOpen(); }
    void Write(const std::string& line) override { DebugChannelWrite(line.c_str()); }
};

}  // namespace

DebugLog& SystemDebugLog() {
    static SystemDebugChannel channel;
    return channel;
}

void DebugOutput(DebugLog& log, const char* format, ...) {
    if (!log.Open()) return;

    char line[kLineSize];
    va_list args;
    va_start(args, format);
    // clang 14's analyzer takes a va_list that va_start has just started for uninitialized once
    // it is handed on to vsnprintf.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    log.Write(line);
}
