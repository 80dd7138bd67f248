#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where the help file may be, in the order it is looked for. The file is named after the program
// (its file name without extension + "Readme.txt") and lies either beside the program, as in a
// build tree, or in the documentation folder of the installation the program belongs to
// (<prefix>/bin/nalder-tarvex finds <prefix>/share/doc/nalder-tarvex/nalder-tarvexReadme.txt).
std::vector<std::string> HelpFileCandidates(const std::string& programPath);

// The first candidate that exists, or nothing when none does.
std::optional<std::string> FindHelpFile(const std::string& programPath,
                                        const std::function<bool(const std::string&)>& exists);
