// QKDELPLU: deletes articles first..last (default 0..4),
// delplu(type, number, i, i, parameter), parameter 0 by default; Escape is
// checked before each call; an early stop leaves the connection open.
#include "command/command.h"

QK_COMMAND_TOOL(QKDELPLU, "delplu", .row = 6, .action = "deletes articles, one index a call",
                .timeout_mode = qk::TimeoutMode::DisplayIsOne, .call = qk::command::Call::Range, .value = 0,
                .keep_connection_after_failure = true)
