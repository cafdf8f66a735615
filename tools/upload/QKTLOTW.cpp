// QKTLOTW: tlotw records first..last (default 0..4) from QKTLOTW.ASC; echoed once
// accepted.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKTLOTW, "tlotw", .row = 17, .loop = qk::upload::Loop::EchoAfterSend)
