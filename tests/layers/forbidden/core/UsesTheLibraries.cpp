// A core file that keeps to the C and C++ libraries and its own layer: nothing here may be
// named (the test's count holds it out).
#include <signal.h>

#include <csignal>
#include <cstdint>
#include <iomanip>
#include <version>

#include "core/CoreSession.h"
#include "core/Search.h"
#include "model/CameraInfo.h"
