// QKPLIW: uploads pliw ingredient texts, records ended by CR, of the range
// first..last (default 0..4) from QKPLIW.ASC; INGREDIENTS sizes the records
// and is the connection's count.
#include "upload/ingredients.h"

QK_INGREDIENT_TOOL(QKPLIW, "pliw", .row = 22, .socket_count = qk::SocketCount::Ingredients)
