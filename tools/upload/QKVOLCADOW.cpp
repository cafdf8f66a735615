// QKVOLCADOW: volcadow records first..last (default 0..0) from QKVOLCADOW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKVOLCADOW, "volcadow", .row = 21, .last_index = 0)
