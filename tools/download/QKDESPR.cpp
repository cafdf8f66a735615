// QKDESPR: bobr(type, number, i, i, buf, 3) for records first..last (default 0..4) into QKDESPR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKDESPR, "bobr", .row = 6, .call = qk::download::Call::SixConst, .constant = 3,
              .table_selector = true)
