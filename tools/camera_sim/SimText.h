#pragma once

// The simulator's small text and address helpers. Addresses as numbers are in host order.

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>

// Raw bytes in a record line: readable, on one line and unambiguous. The data= field is always
// the last one of a line, so it may hold blanks.
std::string Escape(std::string_view bytes);

bool Contains(std::string_view haystack, std::string_view needle);
std::string PercentDecode(std::string_view s);
// The decoded bytes, or empty when s holds a character outside the alphabet.
std::string DecodeBase64(std::string_view s);
std::string ToLower(std::string_view s);
// Without the blanks and tabs at both ends.
std::string Trim(std::string_view s);

bool IsIpv4(const std::string& s);
// The dotted mask of a prefix length.
std::string MaskText(int prefix);
// The prefix length the camera takes from a written mask: its number of one bits (the
// camera does not insist on contiguous masks), or -1 when the text is no address.
int PrefixOfMask(const std::string& text);
// "a.b.c.d:port".
std::string AddrText(const sockaddr_in& a);
// The address of a dotted text, 0 when it is none.
std::uint32_t HostAddress(const std::string& text);
std::string AddressString(std::uint32_t host);
std::uint32_t MaskOfPrefix(int prefix);
