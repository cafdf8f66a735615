// QKPASS: sends a password, pass(type, number, text), "590817" by default.
// Built on the earlier frame: Spanish log lines without the tool's name, the
// earlier parameter reader, and no closing log call with code 0.
#include "command/command.h"

QK_COMMAND_TOOL(QKPASS, "pass", .row = 7, .frame = qk::Frame::EarlierPass, .action = "sends a password",
                .call = qk::command::Call::Password)
