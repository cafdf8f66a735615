// QKLOTR: lotr(type, number, i, i, buf) for records first..last (default 0..4) into QKLOTR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKLOTR, "lotr", .row = 9, .kind = qk::Kind::Lots)
