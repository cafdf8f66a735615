// QKLABELER: erases a label, label_er(type, number, label),
// label 30 by default.
#include "command/command.h"

QK_COMMAND_TOOL(QKLABELER, "label_er", .row = 5, .timeout_mode = qk::TimeoutMode::DisplayIsOne,
                .open_failure = qk::OpenFailure::LogThenClose, .call = qk::command::Call::Value, .value = 30,
                .keep_connection_after_failure = false)
