#include <QLoggingCategory>
#include <string>

#include "platform/common/DebugChannel.h"

// Off unless switched on with QT_LOGGING_RULES="nalder.debug=true": only warnings and above
// pass by default, and the channel writes debug messages only. Qt reads a rule's last ".debug"
// as the message type, so that rule names the category "nalder" and its debug messages; a
// category called "nalder.debug" would need "nalder.debug.debug=true" instead.
Q_LOGGING_CATEGORY(lcNalderDebug, "nalder", QtWarningMsg)

bool DebugChannelOpen() {
    return lcNalderDebug().isDebugEnabled();
}

void DebugChannelWrite(const char* line) {
    // Qt ends every message with its own newline.
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    qCDebug(lcNalderDebug).noquote()
        << QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}
