// QKVOLCADOR: volcador(type, number, i, i, buf),
// records first..last (default 0..0); 112 bytes plus a line end per record, appended to QKVOLCADOR.ASC.
#include "download/fixed.h"

QK_FIXED_TOOL(QKVOLCADOR, "volcador", .row = 21, .mode = "a", .size = 112)
