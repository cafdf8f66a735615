// QKRACR: bobr(type, number, i, i, buf, 0) for records first..last (default 0..4) into QKRACR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKRACR, "bobr", .row = 3, .call = qk::download::Call::SixConst, .constant = 0,
              .table_selector = true)
