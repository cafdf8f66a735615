// QKLOGOR: the scale's logo into QKLOGOR.BMP: logor(type, number, file name).
// A connection that cannot be opened is logged (46) and closed all the same.
#include "transfer/file_transfer.h"

QK_FILE_TOOL(QKLOGOR, "logor", .row = 1, .timeout_mode = qk::TimeoutMode::DisplayIsOne,
             .open_failure = qk::OpenFailure::LogThenClose, .extension = ".BMP")
