// QKRACW: bobw records first..last (default 0..4) from QKRACW.ASC; bobw table 0.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKRACW, "bobw", .row = 14, .call = qk::upload::Call::SixSelector, .selector = 0)
