// QKCATW: bobw records first..last (default 0..4) from QKCATW.ASC; bobw table 1.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKCATW, "bobw", .row = 1, .call = qk::upload::Call::SixSelector, .selector = 1)
