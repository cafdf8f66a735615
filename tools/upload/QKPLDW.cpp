// QKPLDW: pldw records first..last (default 0..4) from QKPLDW.ASC; index 1000 is never
// sent.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKPLDW, "pldw", .row = 13, .no_index = 1000)
