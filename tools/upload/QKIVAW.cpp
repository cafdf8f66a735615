// QKIVAW: ivaw records first..last (default 0..3) from QKIVAW.ASC.
#include "upload/record_file.h"

QK_RECORD_FILE_TOOL(QKIVAW, "ivaw", .row = 8, .kind = qk::Kind::VatRates, .last_index = 3)
