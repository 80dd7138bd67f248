// A core file that knows it runs on Linux: the layer test must name each header.
#include <dlfcn.h>
#include <ifaddrs.h>
#include <netpacket/packet.h>
