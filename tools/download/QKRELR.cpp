// QKRELR: one call relr(type, number, buf) into QKRELR.ASC; arguments type,
// number, data file name; no keyboard check.
#include "download/range.h"

QK_RANGE_TOOL(QKRELR, "relr", .row = 18, .call = qk::download::Call::Single)
