// QKFAMR: famr(type, number, i, i, buf) for records first..last (default 0..4) into QKFAMR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKFAMR, "famr", .row = 11, .kind = qk::Kind::Families)
