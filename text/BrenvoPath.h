// BrenvoPath moved to files/, beside the other file-system work; this header keeps code that
// includes it from here building.
#pragma once

#include "files/BrenvoPath.h"
