// QKLOTFILTW: lotfiltw records first..last (default 0..4) from QKLOTFILTW.ASC;
// four-argument call, text mode, index 39 is never sent.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKLOTFILTW, "lotfiltw", .row = 9, .call = qk::upload::Call::Four, .no_index = 39,
                    .open_mode = "rt")
