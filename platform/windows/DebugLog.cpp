#include <windows.h>

#include "platform/common/DebugChannel.h"

// The system's debug channel, read by a debugger or a viewer of debug output; writing to it
// costs next to nothing when nobody listens, and nothing tells whether anybody does.
bool DebugChannelOpen() {
    return true;
}

void DebugChannelWrite(const char* line) {
    OutputDebugStringA(line);
}
