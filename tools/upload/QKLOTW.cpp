// QKLOTW: lotw records first..last (default 0..4) from QKLOTW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKLOTW, "lotw", .row = 10, .kind = qk::Kind::Lots)
