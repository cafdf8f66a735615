// Record range download: one record per call of the data function, for
// every index of the range, appended as text to the data file.
#pragma once

#include <cstddef>

#include "declare.h"

namespace qk::download {

enum class Call {
    Five,      // f(type, number, i, i, buf)
    SixConst,  // f(type, number, i, i, buf, constant)
    Single,    // f(type, number, buf): one record, no range, no keyboard check
};

// The data file: created afresh, binary, the records' texts concatenated.
inline constexpr const char* kRangeFileMode = "wb";

struct RangeMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    Kind kind = Kind::Unnamed;                       // what its records are, in words
    SocketCount socket_count = SocketCount::Twelve;  // opensocket's count
    Call call = Call::Five;
    int constant = 0;                  // sixth argument of the six-argument form
    bool table_selector = false;       // the constant is the table selector that tells the
                                       // records of the tools sharing the data function apart
    int last_index = 4;                // default last record index
    std::size_t buffer = kRecordSize;  // bound of one record's text
    bool clear_every_call = false;     // buffer zero-filled before every call
    bool private_buffer = false;       // the transfer step's own buffer, not the run's
    bool keyboard_cancel = true;       // Escape ends the loop (logged 27)
    bool echo_counter = false;         // DISPLAY shows "%d\r" per record, not the text
    bool keep_open_after_failure = false;  // no closesockets after a failed call
};

struct Range {
    using Member = RangeMember;
    static void defaults(const Member& m);
    // 1 type, 2 number, 3 first, 4 last, 5 data file name; the single-call
    // form reads 1 type, 2 number, 3 data file name.
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

}  // namespace qk::download

// QK_RANGE_TOOL(NAME, "function", .row = N, RangeMember fields...)
#define QK_RANGE_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::download::Range, NAME, FUNCTION, __VA_ARGS__)
