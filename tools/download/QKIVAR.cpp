// QKIVAR: ivar(type, number, i, i, buf) for records first..last (default 0..3) into QKIVAR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKIVAR, "ivar", .row = 13, .kind = qk::Kind::VatRates, .last_index = 3)
