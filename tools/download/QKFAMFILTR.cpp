// QKFAMFILTR: famfiltr(type, number, 0, 0, buf),
// record 0 once (positions 3 and 4 are read and not used); 39 bytes, no line end per record, replacing QKFAMFILTR.ASC.
#include "download/fixed.h"

QK_FIXED_TOOL(QKFAMFILTR, "famfiltr", .row = 24, .mode = "wt", .size = 39, .newline = false,
              .reading = qk::download::Reading::Single)
