// QKTARAMR: taramr(type, number, i, buf),
// records first..last (default 0..0); 16 bytes plus a line end per record, replacing QKTARAMR.ASC.
#include "download/fixed.h"

QK_FIXED_TOOL(QKTARAMR, "taramr", .row = 19, .call = qk::download::FixedCall::Four, .mode = "wt", .size = 16)
