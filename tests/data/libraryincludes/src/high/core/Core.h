#pragma once
// A library inside high's folder: its include of top is its own, not high's, and not named.
#include "mid/Mid.h"
#include "top/Top.h"
