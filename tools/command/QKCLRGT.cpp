// QKCLRGT: clears the totals, clrgt(type, number, parameter),
// parameter 2 by default; a failed command leaves the connection open.
#include "command/command.h"

QK_COMMAND_TOOL(QKCLRGT, "clrgt", .row = 1, .action = "clears the totals", .call = qk::command::Call::Value,
                .value = 2, .keep_connection_after_failure = true)
