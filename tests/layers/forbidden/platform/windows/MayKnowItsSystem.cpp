// An adapter may know its system, either one: none of these includes may be named (the test's
// count holds them out).
#include <dlfcn.h>
#include <ifaddrs.h>
#include <windows.h>

#include "platform/Sockets.h"
