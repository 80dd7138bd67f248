// A core file that knows it runs on Windows, through headers named in either case: the layer
// test must name each.
#include <Windows.h>
#include <netioapi.h>
#include <shellapi.h>
