// QKTOTVNW: totvnw records first..last (default 0..0) from QKTOTVNW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKTOTVNW, "totvnw", .row = 18, .last_index = 0)
