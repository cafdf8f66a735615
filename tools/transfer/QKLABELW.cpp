// QKLABELW: QKLABELW.BIN sent as label number (default 30): labelw(type,
// number, label, file name). After a failed call the connection is left open.
#include "transfer/file_transfer.h"

QK_FILE_TOOL(QKLABELW, "labelw", .row = 5, .timeout_mode = qk::TimeoutMode::DisplayIsOne, .extension = ".BIN",
             .has_label = true, .label_default = 30, .keeps_connection_on_failure = true)
