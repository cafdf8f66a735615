// QKSLAR: bobr(type, number, i, i, buf, 2) for records first..last (default 0..4) into QKSLAR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKSLAR, "bobr", .row = 5, .call = qk::download::Call::SixConst, .constant = 2,
              .table_selector = true)
