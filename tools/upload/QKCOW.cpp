// QKCOW: cow records first..last (default 0..4) from QKCOW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKCOW, "cow", .row = 4)
