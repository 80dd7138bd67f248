#include "cli/UnwiredCore.h"

#include <iostream>

namespace {

// Stands in until the search and the setting report through a sink: says so and fails.
class UnwiredCore : public CliCore {
  public:
    CliSearchOutcome Search(const SearchRequest&, CliSink&, CameraTable&) override {
        std::cerr << kCliName << ": this build cannot search yet\n";
        return CliSearchOutcome::Failed;
    }
    CliSettingOutcome Set(const SettingRequest&, CliSink&) override {
        return CliSettingOutcome::Rejected;
    }
};

}  // namespace

std::unique_ptr<CliCore> MakeProgramCore() {
    return std::make_unique<UnwiredCore>();
}
