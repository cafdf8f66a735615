// QKMERMW: mermw records first..last (default 0..4) from QKMERMW.ASC; the file is read
// to its end.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKMERMW, "mermw", .row = 11, .kind = qk::Kind::WasteRecords, .loop = qk::upload::Loop::ReadToEnd)
