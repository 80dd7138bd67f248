// A core file that reaches up into the window: the layer test must name it.
#include "app/UiPort.h"
