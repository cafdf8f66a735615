// QKCBW: cbw records first..last (default 0..4) from QKCBW.ASC; blanks after the eighth
// character dropped before the check.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKCBW, "cbw", .row = 3, .compact = true)
