#include "platform/DebugLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/common/DebugChannel.h"

namespace {

std::atomic<DebugSink> g_sink{nullptr};

// Longest line kept; longer ones are cut (a device name alone may take 1023 characters).
constexpr std::size_t kLineSize = 4096;

}  // namespace

void DebugOutput(const char* format, ...) {
    const DebugSink sink = g_sink.load(std::memory_order_acquire);
    if (sink == nullptr && !DebugChannelOpen()) return;

    char line[kLineSize];
    va_list args;
    va_start(args, format);
    // clang 14's analyzer takes a va_list that va_start has just started for uninitialized once
    // it is handed on to vsnprintf.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;

    if (sink != nullptr) {
        sink(std::string(line));
        return;
    }
    DebugChannelWrite(line);
}

void SetDebugSinkForTest(DebugSink sink) {
    g_sink.store(sink, std::memory_order_release);
}
