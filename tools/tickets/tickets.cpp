/*
 * Runs the totals ticket download for one tool of the family. defaults records the member and
 * resets the mode. arguments fills in the run's destination, range, file name and ticket mode.
 * transfer opens the data file and drives a Reader through the calls of the chosen mode. Reader
 * asks the gateway for the count of waiting lines, reads lines one index at a time into its
 * buffer, echoes and appends each, and may end with a closing call. The file-level state holds the
 * member and mode so that describe_member, registered in defaults, can report them.
 */
#include "tickets/tickets.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "describe/common.h"

namespace qk::tickets {
namespace {

using TicketFn = gateway::ReadRangeWith;

// read_line writes line_length bytes out of this buffer, so a member's line_length must not exceed
// it; the declared lengths are 112 and 151.
constexpr std::size_t kLineBuffer = 4096;

// The family's run state.
struct TicketState {
    const TicketMember* member = nullptr;  // the member run, and described
    int mode = 0;                          // ticket mode of the command line
};
// Written by defaults and arguments, and read by describe_member and transfer. defaults must come
// first, because describe_member dereferences member.
TicketState state;

struct Reader {
    const TicketMember& member;
    platform::File* file;
    char line[kLineBuffer] = {};
    int count = 0;           // lines waiting, as the gateway last said
    bool cancelled = false;  // Escape read: no further line is read

    // The gateway's result code is returned, and the callers use count only after a zero result.
    int ask_count() { return run.nlin_volc_to_read(run.dest_type, run.dest_number, &count); }

    // The same index is passed as first and last, so each call asks for one line. The index is
    // narrowed to int: read_range stays below count, and read_passes caps its indexes at INT_MAX.
    int call(long long index, int closing) {
        const int i = static_cast<int>(index);
        return data_function<TicketFn>()(run.dest_type, run.dest_number, i, i, line, closing);
    }

    // One line: keyboard, zero-fill, call, echo (also after a failed call),
    // store. false when the reading of lines ends here.
    bool read_line(long long index) {
        if (escape_pressed()) {
            log(kUserCancel);
            cancelled = true;
            return false;
        }
        // Zero-filling first makes every byte past the text zero, both for the echo's length and
        // for the fixed block that is stored.
        std::memset(line, 0, sizeof line);
        const int rc = call(index, 0);
        if (run.params.display != 0) {
            // The text up to its zero byte, never past the buffer.
            const std::size_t n = text::length(line, sizeof line);
            std::fwrite(line, 1, n, stdout);
        }
        // A failed call is logged and ends the reading. Its line, already echoed, is not stored.
        if (rc != 0) {
            log(rc);
            return false;
        }
        // Exactly line_length bytes are stored whatever the text's length, zero bytes included,
        // followed by an LF.
        platform::write_file(file, line, member.line_length);
        platform::write_file(file, "\n", 1);
        return true;
    }

    void closing_call() {
        // Index 0 with closing set to 1; a failure is only logged.
        if (const int rc = call(0, 1); rc != 0) log(rc);
    }

    // Modes 0 and 3: the lines first..last that lie below the count.
    void read_range() {
        if (const int rc = ask_count(); rc != 0) {
            log(rc);
            return;
        }
        // Example: first 2, last 10 and a count of 5 read indexes 2, 3 and 4, and a count of 0
        // reads nothing. Modes 0 and 3 make no closing call.
        const long long last = run.last_index;
        for (long long i = run.first_index; i < count && i <= last; ++i) {
            if (!read_line(i)) break;
        }
    }

    // Mode 1: passes while the gateway reports more lines than the pass base,
    // then the closing call.
    void read_passes() {
        if (const int rc = ask_count(); rc != 0) {
            log(rc);
            return;
        }
        // With no lines waiting the function returns before the closing call. A negative count
        // skips the passes but still reaches the closing call.
        if (count == 0) return;
        long long base = 0;  // wider than the count: adding never overflows
        if (count > 0) {
            for (;;) {
                // No index beyond the largest one the gateway can be given.
                const long long end = std::min(base + count, static_cast<long long>(INT_MAX) + 1);
                for (long long i = base; i < end; ++i) {
                    if (!read_line(i)) break;
                }
                // A failed read ends only the current pass, and base still moves to end; only
                // Escape, a failing count or a count not above base stops the passes. Example: a
                // count of 3 reads 0 to 2 and sets base to 3; a new count of 5 reads 3 and 4, base
                // 5; a count of 5 again ends the passes, then the closing call is made.
                base = end;
                if (cancelled) break;
                if (const int rc = ask_count(); rc != 0) {
                    log(rc);
                    break;
                }
                if (count <= base) break;
            }
        }
        closing_call();
    }

    // Mode 2: the closing call alone, when lines wait.
    void close_only() {
        if (const int rc = ask_count(); rc != 0) {
            log(rc);
            return;
        }
        // The closing call is given a zeroed buffer; nothing is read or stored in this mode.
        std::memset(line, 0, sizeof line);
        if (count >= 1) closing_call();
    }
};

// Builds the reference from the member's data function and line length and from the ticket mode
// currently held in state, so state.member must already be set.
Reference describe_member() {
    namespace d = qk::describe;
    Reference r;
    r.summary = "Downloads the totals ticket lines (" + d::code(qk_tool.data_function) + ") that a scale holds "
                "ready and adds them to a data file, in one of four ticket modes.";
    r.direction = Direction::ScaleToFile;
    r.moves = "the totals ticket lines a scale holds ready, " + std::to_string(state.member->line_length) +
              " bytes each, by ticket mode";
    r.arguments = {d::type_argument(), d::number_argument(), d::first_argument(), d::last_argument(),
                   d::file_argument(5),
                   {6, "mode: ticket mode. 0 or 3: reads the waiting lines from first to last and adds them to the "
                       "file; they stay on the scale. 1: reads every waiting line, in passes until no new line "
                       "comes, then makes the closing call. 2: makes the closing call alone (when lines wait) and "
                       "reads nothing. The closing call releases the scale's lines whether or not they reached the "
                       "file: in mode 1 a line not stored (a failed read, Escape, a full disk) is lost, in mode 2 "
                       "every waiting line is. Another mode reads nothing",
                    std::to_string(state.mode)}};
    r.call_form = d::call("type, number, i, i, line, closing");
    r.call = "`NLinVolcToRead(type, number, &count)` for the count of waiting lines, then " +
             d::call("type, number, i, i, line, 0") + " per line; " + d::call("type, number, 0, 0, line, 1") +
             " is the closing call. Mode 0 and 3: lines first to last that lie below the count. Mode 1: passes of "
             "the lines base to base + count - 1 (base 0, then the end of the previous pass), asking the count "
             "again after each pass, while it is above the base; then the closing call (also after Escape). Mode 2: the closing call alone, when lines wait";
    r.data_file = d::file_name() + " added to, text mode (\"a\", every LF byte stored as CR LF): each line as "
                  "exactly " + std::to_string(state.member->line_length) + " bytes of the line buffer (zero bytes "
                  "included), then a line end";
    r.data_file_mode = kTicketFileMode;
    r.console = "each line's text up to its first zero byte, also after a failed call";
    r.escape = "checked before every line: 27 is logged and no further line is read";
    r.codes = {d::file_open_code(),
               {kGatewayCodes, "the result of NLinVolcToRead or of the data function: the reading ends"},
               d::cancel_code(), d::file_close_code()};
    return r;
}

}  // namespace

void Tickets::defaults(const TicketMember& m) {
    state.member = &m;
    set_describer(describe_member);
    qk::range_defaults(0);
    // An absent argument 6 therefore leaves mode 0, which selects read_range.
    state.mode = 0;
}

// Each numbered argument replaces its value only when present. A mode outside 0 to 3 is kept as
// given, and transfer then reads nothing.
void Tickets::arguments(const TicketMember&, int argc, char** argv) {
    read_destination(argc, argv);
    if (const char* a = argument(argc, argv, 3)) run.first_index = read_number(a);
    if (const char* a = argument(argc, argv, 4)) run.last_index = read_number(a);
    read_file_name(argument(argc, argv, 5));
    if (const char* a = argument(argc, argv, 6)) state.mode = read_number(a);
}

void Tickets::transfer(const TicketMember& m) {
    platform::File* f = open_data_file(kTicketFileMode);
    // Nothing is read and no gateway call is made when the file cannot be opened.
    if (f == nullptr) return;
    Reader r{m, f};
    switch (state.mode) {
        case 0: case 3: r.read_range(); break;
        case 1: r.read_passes(); break;
        case 2: r.close_only(); break;
        // An unknown mode still opens and closes the data file, but makes no gateway call.
        default: break;
    }
    close_data_file(f);
    // Pushes out the line text echoed with fwrite before returning.
    std::fflush(stdout);
}

}  // namespace qk::tickets
