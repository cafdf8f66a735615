// QKCMDR: cmdr(type, number, i, i, buf) for records first..last (default 0..4) into QKCMDR.ASC.
#include "download/range.h"

QK_RANGE_TOOL(QKCMDR, "cmdr", .row = 15, .kind = qk::Kind::Commands)
