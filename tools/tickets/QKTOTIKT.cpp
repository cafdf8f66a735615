// QKTOTIKT: the waiting totals ticket lines through totikt, 151 bytes a line,
// appended to QKTOTIKT.ASC; ticket mode 0 to 3 (argument 6). Closes the
// connection even when it could not be opened.
#include "tickets/tickets.h"

QK_TICKET_TOOL(QKTOTIKT, "totikt", .row = 2, .open_failure = qk::OpenFailure::LogThenClose, .line_length = 151)
