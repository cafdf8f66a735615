// QKTOTVNXW: totvnxw records first..last (default 0..4) from QKTOTVNXW.ASC; the file is
// read to its end.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKTOTVNXW, "totvnxw", .row = 19, .loop = qk::upload::Loop::ReadToEnd)
