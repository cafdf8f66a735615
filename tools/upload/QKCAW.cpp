// QKCAW: caw records first..last (default 0..4) from QKCAW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKCAW, "caw", .row = 2)
