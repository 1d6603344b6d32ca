#pragma once
// Includes the rest, all named.
#include "high/High.h"
#include "high/core/Core.h"
#include "mid/Mid.h"
