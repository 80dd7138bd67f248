#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/CliArgs.h"
#include "model/CameraInfo.h"

// The camera table as the command-line tool prints it. Only rows 0..m_nCameraCount-1 that are
// in use are printed, each under the number the list gives it.

// The kernel's name of an interface index ("eth0"); "" when it has none.
using InterfaceNamer = std::function<std::string(std::uint32_t ifIndex)>;

// Columns a terminal gives `text` (UTF-8): 2 for East Asian wide and fullwidth characters, 0
// for combining marks, 1 for everything else, an invalid byte included.
std::size_t DisplayWidth(std::string_view text);

// `text` made safe to show on a terminal: control characters (a camera could send escape
// sequences) as "?", bytes that are not UTF-8 as U+FFFD.
std::string TerminalText(std::string_view text);

// `text` as a JSON string with its quotes: '"', '\' and control characters escaped, valid
// UTF-8 passed through, any other byte as U+FFFD, so the result is always valid JSON.
std::string JsonString(std::string_view text);

// The list's eight columns, headers in language `lang`, padded to the widest cell by display
// width, two spaces between columns and none after the last. With `maxWidth` (a terminal's
// columns; 0: no limit) a table wider than that keeps No., Model, IP Address and MAC Address on
// each camera's line and as many of the other columns as fit there; the rest follow on lines
// of their own below it, indented, as "Header: value", whole values only.
std::string FormatTable(const CameraTable& table, int lang, std::size_t maxWidth = 0);

// Exactly the CSV the window copies (BuildCsv).
std::string FormatCsv(const CameraTable& table, int lang);

// One JSON array of one object per camera (keys: model, ip, prefix, mask, mac, gateway, dhcp,
// version, revisions, neighbour_mismatch, interface, reached_from), one object a line, a newline at
// the end. A detail not known is null: an empty field, and every detail of a camera whose address
// the neighbour table gives to another device.
std::string FormatJson(const CameraTable& table, const InterfaceNamer& interfaceName);

// Plan: FormatPlan. `terminalColumns`: the width of the terminal standard output is, 0 when it is
// none.
std::string FormatCameras(OutputFormat format, const CameraTable& table, int lang,
                          const InterfaceNamer& interfaceName, std::size_t terminalColumns = 0);
