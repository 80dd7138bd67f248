#include "discovery/NicTable.h"
