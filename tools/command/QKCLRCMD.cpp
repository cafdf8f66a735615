// QKCLRCMD: clears the commands,
// clrcmd(type, number, parameter), parameter 0 by default.
#include "command/command.h"

QK_COMMAND_TOOL(QKCLRCMD, "clrcmd", .row = 3, .action = "clears the commands",
                .timeout_mode = qk::TimeoutMode::DisplayIsOne, .open_failure = qk::OpenFailure::LogThenClose,
                .call = qk::command::Call::Value, .value = 0, .keep_connection_after_failure = false)
