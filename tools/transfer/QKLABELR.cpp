// QKLABELR: label number (default 0) into QKLABELR.BIN: labelr(type, number,
// label, file name). After a failed call the connection is left open.
#include "transfer/file_transfer.h"

QK_FILE_TOOL(QKLABELR, "labelr", .row = 4, .timeout_mode = qk::TimeoutMode::DisplayIsOne, .extension = ".BIN",
             .has_label = true, .label_default = 0, .keeps_connection_on_failure = true)
