// A core file that reaches the window through "..", from its own folder and through an allowed
// one: the layer test must name both.
#include "../app/UiPort.h"
#include "discovery/../app/UiPort.h"
