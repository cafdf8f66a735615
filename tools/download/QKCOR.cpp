// QKCOR: cor(type, number, i, i, buf) for records first..last (default 0..4) into QKCOR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKCOR, "cor", .row = 1)
