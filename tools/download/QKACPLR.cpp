// QKACPLR: acplr(type, number, i, i, buf) for records first..last (default 0..4) into QKACPLR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKACPLR, "acplr", .row = 8)
