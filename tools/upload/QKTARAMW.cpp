// QKTARAMW: taramw records first..last (default 0..0) from QKTARAMW.ASC; four-argument
// call, the file is read to its end.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKTARAMW, "taramw", .row = 16, .call = qk::upload::Call::Four, .last_index = 0,
                    .loop = qk::upload::Loop::ReadToEnd)
