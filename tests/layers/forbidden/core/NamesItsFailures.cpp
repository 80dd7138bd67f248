// A core file that puts its facts into words itself: the words belong to the front-ends, and
// the layer test must name the include.
#include "res/Messages.h"
