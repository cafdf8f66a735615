// QKLOGOW: QKLOGOW.BMP sent to the scales as their logo: logow(type, number,
// file name).
#include "transfer/file_transfer.h"

QK_FILE_TOOL(QKLOGOW, "logow", .row = 3, .timeout_mode = qk::TimeoutMode::DisplayIsOne, .extension = ".BMP")
