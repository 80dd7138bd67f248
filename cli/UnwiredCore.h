#pragma once

#include <memory>

#include "cli/CliCore.h"

// The core the program runs on.
std::unique_ptr<CliCore> MakeProgramCore();
