// A core file that knows its system: the layer test must name it.
#include <winsock2.h>
