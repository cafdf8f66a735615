// QKLABELER: erases a label, label_er(type, number, label),
// label 30 by default.
#include "command/command.h"

QK_COMMAND_TOOL(QKLABELER, "label_er", .row = 5, .action = "erases a label",
                .timeout_mode = qk::TimeoutMode::DisplayIsOne, .open_failure = qk::OpenFailure::LogThenClose,
                .call = qk::command::Call::Value, .value = 30, .label_number = true,
                .keep_connection_after_failure = false)
