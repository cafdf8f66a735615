// QKOPVNR: opvnr(type, number, i, i, buf),
// records first..last (default 0..0); 67 bytes plus a line end per record, appended to QKOPVNR.ASC.
#include "download/fixed.h"

QK_FIXED_TOOL(QKOPVNR, "opvnr", .row = 23, .mode = "a", .size = 67)
