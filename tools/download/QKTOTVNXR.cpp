// QKTOTVNXR: totvnxr(type, number, 0, 0, buf) for the header record, then
// totvnxr(type, number, i, i, buf) for i = 1..the count at offset 94 of the
// header; 113 bytes plus a line end per record, appended to QKTOTVNXR.ASC.
// Arguments: type, number, data file name.
#include "download/fixed.h"

QK_FIXED_TOOL(QKTOTVNXR, "totvnxr", .row = 25, .mode = "a", .size = 113,
              .reading = qk::download::Reading::HeaderCounted)
