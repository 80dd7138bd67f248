// A core file that reaches past the platform's interfaces into each system's adapters: the layer
// test must name both adapter headers, and not the interface (the test's count holds it out).
#include "platform/Sockets.h"
#include "platform/linux/RouteSocket.h"
#include "platform/windows/WinText.h"
