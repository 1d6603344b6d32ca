// Named: mid. Not named: low, and highcore (the longest folder that holds the file, not high itself). Left
// alone: a header that is no file below src/ (a generated one) and a system header.
#include "high/High.h"
#include "high/core/Core.h"
#include "low/Low.h"
#include "mid/Mid.h"
#include "top/Made.gen.h"

#include <vector>
