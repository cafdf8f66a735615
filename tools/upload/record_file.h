// Record file upload: the lines of a data file that are addressed to the
// destination and record range of the command line, one data call per line.
// Each member tool is one RecordFileMember, declared with QK_RECORD_FILE_TOOL.
#pragma once

#include "declare.h"

namespace qk::upload {

enum class Call {
    Five,         // f(type, number, index, index, line)
    Four,         // f(type, number, index, line)
    SixSelector,  // f(type, number, index, index, line, selector)
};

enum class Loop {
    Standard,       // echo, then send; the first line above the range ends the reading
    ReadToEnd,      // as Standard, but the file is read to its end
    EchoAfterSend,  // send, then echo what was accepted
};

struct RecordFileMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    Kind kind = Kind::Unnamed;  // what its records are, in words
    Call call = Call::Five;
    int selector = 0;          // last argument of the six-argument form
    int last_index = 4;        // default last record index
    int no_index = -1;         // current index of a line that is not sent
    const char* open_mode = "rb";
    Loop loop = Loop::Standard;
    bool compact = false;      // blanks after the eighth character dropped
};

// 1 type, 2 number, 3 first, 4 last, 5 data file name: the arguments of
// every upload tool.
void upload_arguments(int argc, char** argv);

struct RecordFile {
    using Member = RecordFileMember;
    static void defaults(const Member& m);
    static void arguments(const Member&, int argc, char** argv) { upload_arguments(argc, argv); }
    static void transfer(const Member& m);
};

}  // namespace qk::upload

// QK_RECORD_FILE_TOOL(NAME, "function", .row = N, RecordFileMember fields...)
#define QK_RECORD_FILE_TOOL(NAME, FUNCTION, ...) \
    QK_DECLARE_TOOL(qk::upload::RecordFile, NAME, FUNCTION, __VA_ARGS__)
