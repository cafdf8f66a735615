// QKFAMW: famw records first..last (default 0..4) from QKFAMW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKFAMW, "famw", .row = 7, .kind = qk::Kind::Families)
