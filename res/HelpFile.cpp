#include "res/HelpFile.h"

#include <filesystem>

namespace {

// The documentation folder is the package's, whatever the program file is called.
constexpr const char* kDocFolder = "../share/doc/nalder-tarvex";

}  // namespace

std::vector<std::string> HelpFileCandidates(const std::string& programPath) {
    const std::filesystem::path program(programPath);
    const std::filesystem::path folder = program.parent_path();
    const std::string name = program.stem().string() + "Readme.txt";
    return {(folder / name).string(), (folder / kDocFolder / name).lexically_normal().string()};
}

std::optional<std::string> FindHelpFile(const std::string& programPath,
                                        const std::function<bool(const std::string&)>& exists) {
    for (const std::string& candidate : HelpFileCandidates(programPath)) {
        if (exists(candidate)) return candidate;
    }
    return std::nullopt;
}
