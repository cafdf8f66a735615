// QKTOTVNR: totvnr(type, number, i, i, buf),
// records first..last (default 0..0); 113 bytes plus a line end per record, appended to QKTOTVNR.ASC.
#include "download/fixed.h"

QK_FIXED_TOOL(QKTOTVNR, "totvnr", .row = 22, .mode = "a", .size = 113)
