// QKFIMR: fimr(type, number, i, i, buf) for records first..last (default 0..3) into QKFIMR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKFIMR, "fimr", .row = 14, .last_index = 3)
