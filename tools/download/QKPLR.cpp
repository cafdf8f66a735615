// QKPLR: plr(type, number, i, i, buf, 0) for records first..last (default 0..4) into QKPLR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKPLR, "plr", .row = 2, .call = qk::download::Call::SixConst, .constant = 0)
