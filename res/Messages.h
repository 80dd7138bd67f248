#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/AddressText.h"
#include "model/CoreSink.h"

// The words for what the core reports, in one language: the status line, the text of a
// failure's box and the setting's question. The window and the command-line tool show the same.

// A text of the table with its placeholders ("%s", "%d") replaced by the values in order, and
// "%%" by "%". A placeholder without a value, or of another kind, stays as it stands.
std::string FillText(std::string_view text, std::span<const std::string> values);

// The Winsock constant name of a socket error code, "UNKNOWN" for codes outside the table.
const char* WinsockErrorName(int code);

// The status line; "" for Clear and Restore (the front-end decides what those bring back). A
// search's notes follow its status.
std::string StatusText(const CoreStatus& status, int lang);

// A search's notes alone: the list full, interfaces left out; "" for none.
std::string StatusNotes(const CoreStatus& status, int lang);

// The name given to search on that no interface of the PC has.
std::string NoSuchInterfaceText(const std::string& name, int lang);

// The whole text of the box a failure shows.
std::string FailureText(const CoreFailure& failure, int lang);

// The lines of a search's failures shown at once when its questions are over: what concerns no
// single camera first, then one line per camera (its first failure) in the order they came, at
// most `maxLines` of them, then "and N more" for the rest.
std::vector<std::string> SearchFailureLines(const std::vector<CoreFailure>& failures, int lang,
                                            int maxLines = 10);
// One camera's line of such a box: "No. 003  TR-Y81  192.168.0.90  " and what befell it; the
// camera is named by the failure's row, model and ip.
std::string CameraLine(const CoreFailure& camera, const std::string& what, int lang);
// A camera's line with its failure's own text.
std::string CameraFailureLine(const CoreFailure& failure, int lang);
// The first `maxLines` of the lines, then "and N more" for the rest.
std::vector<std::string> FirstLinesAndMore(const std::vector<std::string>& lines, int lang,
                                           int maxLines = 10);
// The one box's text: a heading and those lines. Empty when there is nothing to show.
std::string SearchFailuresText(const std::vector<CoreFailure>& failures, int lang);

// The confirmation before a setting's writes.
std::string QuestionText(const SettingQuestion& question, int lang);
