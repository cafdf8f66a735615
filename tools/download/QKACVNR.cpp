// QKACVNR: acvnr(type, number, i, i, buf) for records first..last (default 0..4) into QKACVNR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKACVNR, "acvnr", .row = 12)
