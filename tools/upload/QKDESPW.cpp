// QKDESPW: bobw records first..last (default 0..4) from QKDESPW.ASC; bobw table 3.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKDESPW, "bobw", .row = 5, .call = qk::upload::Call::SixSelector, .selector = 3)
