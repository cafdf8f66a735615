// Scale command tools: one command per run (or, for the article delete, one
// per index of a record range), no data file, nothing on the console.
#pragma once

#include "declare.h"

namespace qk::command {

enum class Call {
    Value,     // f(type, number, value): command parameter or label number
    NoValue,   // f(type, number)
    Range,     // f(type, number, i, i, value) for each index i of the range
    Password,  // f(type, number, password text)
};

struct CommandMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    const char* action = "";  // what the command does, in words (the tool reference)
    TimeoutMode timeout_mode = TimeoutMode::Two;           // settimeouts' mode
    OpenFailure open_failure = OpenFailure::LogSkipClose;  // after a failed opensocket
    Call call = Call::Value;
    int value = 0;  // default of the command parameter or label number
    bool label_number = false;  // the value is a label number, not a command parameter
    // A failed command (or, for the range, an early stop) leaves the
    // connection as it is: closesockets is not called.
    bool keep_connection_after_failure = false;
};

struct Command {
    using Member = CommandMember;
    // Destination S 0, the member's value, the range 0 to 4, password "590817".
    static void defaults(const Member& m);
    // 1 type, 2 number; then 3 value (Value), 3 password (Password),
    // or 3 first, 4 last, 5 value (Range).
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

}  // namespace qk::command

// QK_COMMAND_TOOL(NAME, "function", .row = N, CommandMember fields...)
#define QK_COMMAND_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::command::Command, NAME, FUNCTION, __VA_ARGS__)
