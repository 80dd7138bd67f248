#pragma once

#include <memory>

#include "cli/CliCore.h"

// The core the program runs on: the search, the camera requests and the setting over the
// machine's own network services, in language `lang`.
std::unique_ptr<CliCore> MakeProgramCore(int lang);
