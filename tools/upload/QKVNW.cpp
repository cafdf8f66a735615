// QKVNW: vnw records first..last (default 0..4) from QKVNW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKVNW, "vnw", .row = 20)
