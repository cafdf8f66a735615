// QKBLOQ: the lock command, bloq(type, number).
#include "command/command.h"

QK_COMMAND_TOOL(QKBLOQ, "bloq", .row = 4, .action = "sends the lock command",
                .open_failure = qk::OpenFailure::LogThenClose, .call = qk::command::Call::NoValue, .value = 0,
                .keep_connection_after_failure = false)
