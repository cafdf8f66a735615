/*
 * Downloads records from a scale or section into a data file, one gateway call per index.
 * Range::defaults stores the member in the shared state and registers describe_member, which
 * builds the tool's reference text from the same member fields that drive the transfer.
 * Range::arguments reads either the range form or the type-number-file form. Range::transfer opens
 * the file, runs read_record for each index (or once at index 0 for the single-call form), and
 * closes the file whenever it was opened.
 */
#include "download/range.h"

#include <cstdio>
#include <cstring>

#include "describe/common.h"
#include "download/record.h"

namespace qk::download {
namespace {

using FiveFn = gateway::ReadRange;
using SixFn = gateway::ReadRangeWith;
using SingleFn = gateway::ReadOne;

// The family's run state.
struct RangeState {
    const RangeMember* member = nullptr;  // the member run, and described
    // The private buffer of the members that do not use the run's record
    // buffer. It is as large as the run's, whatever the member's bound, so
    // that a record longer than the bound never lands outside the tool's own
    // memory.
    unsigned char private_record[kRecordSize];
};
// Shared by defaults, describe_member and transfer; each call of defaults replaces the member.
RangeState state;

// The index is passed as both first and last, so each call asks for exactly one record: index 7
// gives f(type, number, 7, 7, buf). The Single form ignores the index, and Five is reached by
// leaving the switch.
int call_for(const RangeMember& m, int index, char* buf) {
    switch (m.call) {
        case Call::SixConst:
            return data_function<SixFn>()(run.dest_type, run.dest_number, index, index, buf, m.constant);
        case Call::Single:
            return data_function<SingleFn>()(run.dest_type, run.dest_number, buf);
        case Call::Five: break;
    }
    return data_function<FiveFn>()(run.dest_type, run.dest_number, index, index, buf);
}

// One record: the call, then the echo and the file. false when the call
// failed (its code is logged, nothing is written).
bool read_record(const RangeMember& m, int index, char* buf, platform::File* f) {
    // Without this step, nothing in this file clears the bytes the previous call left before the
    // next call.
    if (m.clear_every_call) std::memset(buf, 0, kRecordSize);
    const int rc = call_for(m, index, buf);
    if (rc != 0) {
        log(rc);
        // The flag is set only on a failed call, and only for members that ask for it; the false
        // result then stops the caller's loop.
        if (m.keep_open_after_failure) run.skip_closesockets = true;
        return false;
    }
    const std::size_t n = platform::write_until_zero(f, buf, m.buffer);
    const bool display = run.params.display != 0;
    // DISPLAY shows either the same n bytes that went to the file or the index with a carriage
    // return, never both.
    if (display && !m.echo_counter) std::fwrite(buf, 1, n, stdout);
    if (display && m.echo_counter) std::printf("%d\r", index);
    return true;
}

Reference describe_member() {
    namespace d = qk::describe;
    // Dereferences the pointer that defaults stored, so the describer is only usable after
    // defaults.
    const RangeMember& m = *state.member;
    Reference r;
    const std::string kind = d::kind_words(m.kind);
    const std::string what = kind.empty() ? std::string("the records") : kind;
    r.summary = m.call == Call::Single
        ? "Downloads one record (" + d::code(qk_tool.data_function) + ") from a scale or a section into a data file."
        : "Downloads " + what + " (" + d::code(qk_tool.data_function) + ") of a range of indexes from a scale or a "
          "section into a data file, one record per index.";
    r.direction = Direction::ScaleToFile;
    r.moves = m.call == Call::Single ? "one " + d::code(qk_tool.data_function) + " record" : d::records_of(m.kind);
    if (m.table_selector) r.moves += " of table selector " + std::to_string(m.constant);
    r.arguments = {d::type_argument(), d::number_argument()};
    const std::string buffer = m.private_buffer ? "its own buffer" : "the record buffer";
    if (m.call == Call::Single) {
        r.arguments.push_back(d::file_argument(3));
        r.call_form = d::call("type, number, buf");
        r.call = r.call_form + " once, for one record";
    } else {
        r.arguments.insert(r.arguments.end(), {d::first_argument(), d::last_argument(), d::file_argument(5)});
        r.call_form = d::call(m.call == Call::SixConst ? "type, number, i, i, buf, " + std::to_string(m.constant)
                                                       : std::string("type, number, i, i, buf"));
        r.call = r.call_form + " for every index i from first to last, one record a call";
        if (m.table_selector) {
            r.call += " (" + std::to_string(m.constant) + ": the table selector that tells the records of the "
                      "tools sharing " + d::code(qk_tool.data_function) + " apart)";
        }
    }
    r.call += "; buf is " + buffer + ", " +
              (m.clear_every_call ? "zero-filled before every call" : "zero-filled once, before the connection") +
              "; a record's text is read up to its first zero byte, at most " + std::to_string(m.buffer) + " bytes";
    r.data_file = d::file_name() + " created afresh, binary (\"wb\"): the records' texts as returned, "
                  "concatenated, nothing added or translated";
    r.data_file_mode = kRangeFileMode;
    r.console = m.echo_counter ? "the record index and a CR after each record" : "each record's text as stored";
    // This matches transfer, where the single-call form never checks the keyboard, whatever
    // keyboard_cancel holds.
    const bool escape = m.keyboard_cancel && m.call != Call::Single;
    r.escape = escape ? "checked before every record: 27 is logged and the loop ends" : "not checked";
    r.codes.push_back(d::file_open_code());
    std::string failed = "the data function's result: the transfer ends";
    if (m.keep_open_after_failure) failed += ", the connection is left open (no closesockets)";
    r.codes.push_back({kGatewayCodes, failed});
    if (escape) r.codes.push_back(d::cancel_code());
    r.codes.push_back(d::file_close_code());
    return r;
}

}  // namespace

void Range::defaults(const RangeMember& m) {
    state.member = &m;
    set_describer(describe_member);
    qk::range_defaults(m.last_index);
}

void Range::arguments(const RangeMember& m, int argc, char** argv) {
    if (m.call == Call::Single) {
        read_rangeless_arguments(argc, argv);
    } else {
        read_range_arguments(argc, argv);
    }
}

void Range::transfer(const RangeMember& m) {
    platform::File* f = open_data_file(kRangeFileMode);
    if (f == nullptr) return;
    // Chosen once, so every record of the range reuses the same buffer.
    char* buf = reinterpret_cast<char*>(m.private_buffer ? state.private_record : run.record);
    if (m.call == Call::Single) {
        // The result is not needed here: a failure is already logged, and the file is closed
        // either way.
        read_record(m, 0, buf, f);
        close_data_file(f);
        return;
    }
    // The upper bound is compared as a signed 32-bit value; the index is kept
    // wider so that a range ending at the largest int still ends.
    for (long long i = run.first_index; i <= run.last_index; ++i) {
        // The check comes before the call, so a cancel leaves every earlier record already in the
        // file.
        if (m.keyboard_cancel && escape_pressed()) {
            log(kUserCancel);
            break;
        }
        // The cast stays in range because i never exceeds run.last_index, an int. A failed call
        // ends the range: for 3 to 5 failing at 4, only record 3 is written.
        if (!read_record(m, static_cast<int>(i), buf, f)) break;
    }
    // Reached alike after a cancel, a failed call or the whole range.
    close_data_file(f);
}

}  // namespace qk::download
