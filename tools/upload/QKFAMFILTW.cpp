// QKFAMFILTW: famfiltw records first..last (default 0..4) from QKFAMFILTW.ASC; index 39
// is never sent.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKFAMFILTW, "famfiltw", .row = 6, .no_index = 39)
