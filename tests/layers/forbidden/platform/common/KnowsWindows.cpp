// What every system's adapters share, reaching into the Windows adapters: the layer test must
// name it.
#include "platform/common/TcpExchange.h"
#include "platform/windows/Winsock.h"
