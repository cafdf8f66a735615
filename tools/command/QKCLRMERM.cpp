// QKCLRMERM: clears the waste records,
// clrmerm(type, number, parameter), parameter 0 by default.
#include "command/command.h"

QK_COMMAND_TOOL(QKCLRMERM, "clrmerm", .row = 2, .action = "clears the waste records",
                .timeout_mode = qk::TimeoutMode::DisplayIsOne, .open_failure = qk::OpenFailure::LogThenClose,
                .call = qk::command::Call::Value, .value = 0, .keep_connection_after_failure = false)
