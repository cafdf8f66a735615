// Memory dump: a range of a scale's memory read in 16-byte blocks through
// the data function into a raw file, and listed on the console as dump
// lines when DISPLAY is set.
#pragma once

#include "declare.h"

namespace qk::transfer {

// The data file: created afresh, the bytes as read (binary), from the
// start address on.
inline constexpr const char* kDumpFileMode = "wb";

struct DumpMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    SocketCount socket_count = SocketCount::Twelve;        // opensocket's count
    OpenFailure open_failure = OpenFailure::LogSkipClose;  // after a failed opensocket
};

struct Dump {
    using Member = DumpMember;
    static void defaults(const Member& m);
    // 1 type, 2 number, 3 start address, 4 end address (hexadecimal), 5 data
    // file name.
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

}  // namespace qk::transfer

// QK_DUMP_TOOL(NAME, "function", .row = N, DumpMember fields...)
#define QK_DUMP_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::transfer::Dump, NAME, FUNCTION, __VA_ARGS__)
