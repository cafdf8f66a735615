// QKTOTIK: the waiting totals ticket lines through totik, 112 bytes a line,
// appended to QKTOTIK.ASC; ticket mode 0 to 3 (argument 6).
#include "tickets/tickets.h"

QK_TICKET_TOOL(QKTOTIK, "totik", .row = 1, .line_length = 112)
