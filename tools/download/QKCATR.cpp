// QKCATR: bobr(type, number, i, i, buf, 1) for records first..last (default 0..4) into QKCATR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKCATR, "bobr", .row = 4, .call = qk::download::Call::SixConst, .constant = 1,
              .table_selector = true)
