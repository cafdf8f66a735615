// QKMERMR: mermr(type, number, i, i, buf) for records first..last (default
// 0..4) into QKMERMR.ASC; a record is at most 1024 bytes.
#include "download/range.h"

QK_RANGE_TOOL(QKMERMR, "mermr", .row = 16, .kind = qk::Kind::WasteRecords, .buffer = 1024)
