// QKLOTFILTR: lotfiltr(type, number, i, buf),
// records first..last (default 0..0); 39 bytes plus a line end per record, replacing QKLOTFILTR.ASC.
#include "download/fixed.h"

QK_FIXED_TOOL(QKLOTFILTR, "lotfiltr", .row = 20, .call = qk::download::FixedCall::Four, .mode = "wt",
              .size = 39)
