// QKTLOTR: tlotr(type, number, i, i, buf) for records first..last (default 0..4) into QKTLOTR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKTLOTR, "tlotr", .row = 7)
