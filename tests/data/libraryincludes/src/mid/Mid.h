#pragma once
// Named: mid names low.
#include "low/Low.h"
