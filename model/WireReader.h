#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Reads the fields of bytes that came off the wire front to back, big-endian as networks write
// them. Every read checks the length first; a read that does not fit fails, and so does every
// read after it, so a truncated frame is refused and never read past its end.
class WireReader {
  public:
    explicit WireReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool Skip(std::size_t n) {
        if (!Fits(n)) return Fail();
        m_at += n;
        return true;
    }
    bool U8(std::uint8_t& out) {
        if (!Fits(1)) return Fail();
        out = m_bytes[m_at++];
        return true;
    }
    bool U16(std::uint16_t& out) {
        if (!Fits(2)) return Fail();
        out = static_cast<std::uint16_t>(m_bytes[m_at] << 8 | m_bytes[m_at + 1]);
        m_at += 2;
        return true;
    }
    bool U32(std::uint32_t& out) {
        if (!Fits(4)) return Fail();
        out = static_cast<std::uint32_t>(m_bytes[m_at]) << 24 |
              static_cast<std::uint32_t>(m_bytes[m_at + 1]) << 16 |
              static_cast<std::uint32_t>(m_bytes[m_at + 2]) << 8 | m_bytes[m_at + 3];
        m_at += 4;
        return true;
    }
    // A fixed-size field as it stands, such as a hardware address.
    template <std::size_t N>
    bool Bytes(std::array<std::uint8_t, N>& out) {
        if (!Fits(N)) return Fail();
        for (auto& byte : out) byte = m_bytes[m_at++];
        return true;
    }

  private:
    bool Fits(std::size_t n) const { return m_bytes.size() - m_at >= n; }
    bool Fail() {
        m_at = m_bytes.size();
        return false;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};
