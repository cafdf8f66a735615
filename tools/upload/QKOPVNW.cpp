// QKOPVNW: opvnw records first..last (default 0..0) from QKOPVNW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKOPVNW, "opvnw", .row = 12, .last_index = 0)
