#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/DebugLog.h"

// Error codes a capture routine leaves behind when it returns 0.
inline constexpr int ERR_FINDALLDEVS = 0x2001;
inline constexpr int ERR_OPEN_LIVE = 0x2003;
inline constexpr int ERR_SLOT_IN_USE = 0x2004;
inline constexpr int ERR_SLOT_CLOSED = 0x2005;
inline constexpr int ERR_RECEIVE = 0x2006;

inline constexpr int kCaptureSlots = 10;
inline constexpr int kAdapterNameSize = 1024;
inline constexpr int kFrameBufferSize = 65536;

// Raw frame capture on up to kCaptureSlots adapters. Each routine returns 1 on success and 0 on
// failure, leaving the code for LastError() of the calling thread.
class CaptureDriver {
  public:
    virtual ~CaptureDriver() = default;
    // Lists the adapters that carry an IPv4 address into the next free entries (count is read
    // and advanced); stops storing when `capacity` entries are used.
    virtual int EnumAdapter(std::uint32_t* addresses, char (*names)[kAdapterNameSize], int& count,
                            int capacity) = 0;
    virtual int OpenAdapter(const char* name, int slot) = 0;
    virtual int CloseAdapter(int slot) = 0;
    // Takes the next frame the adapter holds without waiting; buffer holds kFrameBufferSize
    // bytes; length is 0 when nothing is waiting.
    virtual int ReadPacket(std::uint8_t* buffer, int& length, int slot) = 0;
    // One wait over the open slots among `slotList`: returns once any of them has a frame (or an
    // error) to read, or after timeoutMs. Returns how many are ready, 0 after the time-out.
    virtual int WaitForFrames(const int* slotList, int count, int timeoutMs) = 0;
    virtual int LastError() const = 0;
    // What the capture library said of the calling thread's last failure to open an adapter
    // ("socket: Operation not permitted", say); empty when it said nothing.
    virtual std::string LastOpenErrorText() const { return {}; }
};

// The libpcap adapter (one process-wide slot table).
CaptureDriver& SystemCaptureDriver();
// Another driver over the system's capture library, with its own slot table, that writes its
// debug lines to `debug`.
std::unique_ptr<CaptureDriver> MakeSystemCaptureDriver(DebugLog& debug);
