// Image and label file transfer: one call of the data function hands the
// destination and the data file name to the gateway, which opens, reads or
// writes the file itself. No loop, no console output, no keyboard check.
#pragma once

#include "declare.h"

namespace qk::transfer {

struct FileMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    TimeoutMode timeout_mode = TimeoutMode::Two;     // settimeouts' mode
    OpenFailure open_failure = OpenFailure::LogSkipClose;  // after a failed opensocket
    const char* extension = ".BMP";  // default data file name: tool name + this
    bool has_label = false;          // f(type, number, label, name) instead of f(type, number, name)
    int label_default = 0;
    // The connection stays open after a failed data call (closesockets is
    // not called then).
    bool keeps_connection_on_failure = false;
};

struct FileTransfer {
    using Member = FileMember;
    static void defaults(const Member& m);
    // 1 type, 2 number, then 3 data file name, or 3 label number and 4 data
    // file name for the label tools.
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

}  // namespace qk::transfer

// QK_FILE_TOOL(NAME, "function", .row = N, FileMember fields...)
#define QK_FILE_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::transfer::FileTransfer, NAME, FUNCTION, __VA_ARGS__)
