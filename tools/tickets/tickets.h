// Totals ticket download: ask the gateway how many ticket lines wait, read
// them one per call in one of four ticket modes, and append each as a line
// of fixed length to the data file.
#pragma once

#include <cstddef>

#include "declare.h"

namespace qk::tickets {

// The data file: lines are added to it, in text mode.
inline constexpr const char* kTicketFileMode = "a";

struct TicketMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    OpenFailure open_failure = OpenFailure::LogSkipClose;  // after a failed opensocket
    std::size_t line_length = 112;  // bytes of the line buffer stored per line
};

struct Tickets {
    using Member = TicketMember;
    // Every member also binds NLinVolcToRead, for the count of waiting lines.
    static constexpr bool kCountsTicketLines = true;
    static void defaults(const Member& m);
    // 1 type, 2 number, 3 first, 4 last, 5 data file name, 6 ticket mode.
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

}  // namespace qk::tickets

// QK_TICKET_TOOL(NAME, "function", .row = N, TicketMember fields...)
#define QK_TICKET_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::tickets::Tickets, NAME, FUNCTION, __VA_ARGS__)
