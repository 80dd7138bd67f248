#include "cli/CliTerminal.h"

#include <cctype>

std::string YesNoPrompt(const std::string& question) {
    return question + (question.find('\n') == std::string::npos ? " [y/N] " : "\n[y/N] ");
}

bool IsYesAnswer(const std::string& answer) {
    std::string lower;
    for (const char c : answer)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == "y" || lower == "yes";
}
