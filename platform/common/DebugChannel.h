#pragma once

// The system's debug channel under DebugOutput (platform/common/DebugLog.cpp, the same on every
// system), given by each system's DebugLog.cpp.

// False while nobody can read the channel: the line is then not even formatted.
bool DebugChannelOpen();
// One formatted line, with its own "\n" if it has one.
void DebugChannelWrite(const char* line);
