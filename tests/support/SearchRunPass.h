#pragma once

#include "core/Search.h"

// One completion pass of a search run alone, without a search around it: every row to the
// sink, each camera's details when asked for, the neighbour check, the status. A search runs it
// itself at its end; a test or a benchmark runs it on a table it filled.
struct SearchRunPass {
    static void Complete(SearchRun& run, bool withDetails) { run.CompleteSearch(withDetails); }
};
