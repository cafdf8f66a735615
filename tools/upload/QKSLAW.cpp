// QKSLAW: bobw records first..last (default 0..4) from QKSLAW.ASC; bobw table 2.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKSLAW, "bobw", .row = 15, .call = qk::upload::Call::SixSelector, .selector = 2)
