#include "platform/DebugLog.h"

#include <QLoggingCategory>
#include <atomic>
#include <cstdarg>
#include <cstdio>

// Off unless switched on with QT_LOGGING_RULES="nalder.debug=true": only warnings and above
// pass by default, and the channel writes debug messages only. Qt reads a rule's last ".debug"
// as the message type, so that rule names the category "nalder" and its debug messages; a
// category called "nalder.debug" would need "nalder.debug.debug=true" instead.
Q_LOGGING_CATEGORY(lcNalderDebug, "nalder", QtWarningMsg)

namespace {

std::atomic<DebugSink> g_sink{nullptr};

// Longest line kept; longer ones are cut (a device name alone may take 1023 characters).
constexpr std::size_t kLineSize = 4096;

}  // namespace

void DebugOutput(const char* format, ...) {
    const DebugSink sink = g_sink.load(std::memory_order_acquire);
    if (sink == nullptr && !lcNalderDebug().isDebugEnabled()) return;

    char line[kLineSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;

    if (sink != nullptr) {
        sink(std::string(line));
        return;
    }
    // Qt ends every message with its own newline.
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    qCDebug(lcNalderDebug).noquote()
        << QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

void SetDebugSinkForTest(DebugSink sink) {
    g_sink.store(sink, std::memory_order_release);
}
