/*
 * Uploads the lines of a data file that are addressed to the command line's destination and record
 * range, one data call per line, for any tool declared as a RecordFileMember. defaults must run
 * first: it stores the member that describe_member later dereferences and sets the default range
 * from the member's last index. upload_arguments then overrides the destination, range and file
 * name from the command line. transfer reads the file line by line, optionally compacts each line
 * into a second buffer, lets judge_line decide whether to send it, and calls send, which picks the
 * argument form from the member's Call value.
 */
#include "upload/record_file.h"

#include <cstring>

#include "describe/common.h"
#include "upload/lines.h"

namespace qk::upload {
namespace {

using FiveFn = gateway::WriteRange;
using FourFn = gateway::WriteIndex;
using SixFn = gateway::WriteRangeWith;

// The current index is passed as both first and last of a one-record range, except in the Four
// form. Five is left to the call after the switch, so any value not handled above also gets the
// five-argument form. A nonzero result is returned as is, and the caller ends the upload on it.
int send(const RecordFileMember& m, int index, char* line) {
    switch (m.call) {
        case Call::Four:
            return data_function<FourFn>()(run.dest_type, run.dest_number, index, line);
        case Call::SixSelector:
            return data_function<SixFn>()(run.dest_type, run.dest_number, index, index, line, m.selector);
        case Call::Five: break;
    }
    return data_function<FiveFn>()(run.dest_type, run.dest_number, index, index, line);
}

// The family's run state.
struct RecordFileState {
    // Set by defaults and dereferenced without a check by describe_member, so defaults must run
    // before the describer is used.
    const RecordFileMember* member = nullptr;  // the member run, and described
    // A second buffer for the compacted line, so run.record keeps the line as read. transfer
    // clears only the bytes the previous compaction used.
    unsigned char compacted[kRecordSize];      // second buffer of the compacted line
};
RecordFileState state;

Reference describe_member() {
    namespace d = qk::describe;
    const RecordFileMember& m = *state.member;
    Reference r;
    const std::string kind = d::kind_words(m.kind);
    r.summary = "Uploads " + (kind.empty() ? std::string("the records") : kind) + " (" +
                d::code(qk_tool.data_function) + ") of a data file that are addressed to the destination and lie "
                "in the record range, one line per record.";
    r.direction = Direction::FileToScale;
    r.moves = d::records_of(m.kind);
    if (m.call == Call::SixSelector) r.moves += " of table selector " + std::to_string(m.selector);
    r.arguments = {d::type_argument(), d::number_argument(), d::first_argument(), d::last_argument(),
                   d::file_argument(5)};
    // The form strings follow the argument order in send: Four drops the second index, and
    // SixSelector appends the selector.
    std::string form = "type, number, index, index, line";
    if (m.call == Call::Four) form = "type, number, index, line";
    if (m.call == Call::SixSelector) form += ", " + std::to_string(m.selector);
    r.call_form = d::call(form);
    r.call = r.call_form + " once for every line addressed to the destination whose record index lies "
             "from first to last";
    if (m.call == Call::SixSelector) {
        r.call += " (" + std::to_string(m.selector) + ": the table selector that tells the records of the tools "
                  "sharing " + d::code(qk_tool.data_function) + " apart)";
    }
    // -1 means no excluded index, so the note appears only when a member sets one.
    if (m.no_index != -1) r.call += " (index " + std::to_string(m.no_index) + " is never sent)";
    const std::string mode = m.open_mode;
    // Only the exact mode "rt" is described as text mode; every other mode string is described as
    // binary.
    r.data_file = d::file_name() + " read, " +
                  (mode == "rt" ? std::string("text mode (\"rt\": CR LF read as LF, 0x1A ends the file)")
                                : "binary (\"" + mode + "\")") +
                  ": one record per line, each opened by the line header: type letter at character 0, "
                  "destination number from character 2, record index from character 5 (`S 01 003 ...`); lines "
                  "of other destinations are passed over; ";
    r.data_file += m.loop == Loop::ReadToEnd ? "the file is read to its end"
                                             : "the first line of the destination above last ends the reading";
    if (m.compact) r.data_file += "; blanks after the eighth character are dropped before the check and the send";
    r.data_file_mode = mode;
    r.console = m.loop == Loop::EchoAfterSend ? "each line once it was accepted" : "each line, before it is sent";
    r.escape = "checked before every line: 27 is logged and the upload ends";
    r.codes = {d::file_open_code(), {kGatewayCodes, "the data function's result: the upload ends"},
               d::cancel_code(), d::file_close_code()};
    return r;
}

}  // namespace

void RecordFile::defaults(const RecordFileMember& m) {
    state.member = &m;
    set_describer(describe_member);
    qk::range_defaults(m.last_index);
}

// The first and last indices are replaced only when arguments 3 and 4 are given. Otherwise the
// values set through range_defaults stay in place.
void upload_arguments(int argc, char** argv) {
    read_destination(argc, argv);
    if (const char* a = argument(argc, argv, 3)) run.first_index = read_number(a);
    if (const char* a = argument(argc, argv, 4)) run.last_index = read_number(a);
    read_file_name(argument(argc, argv, 5));
}

void RecordFile::transfer(const RecordFileMember& m) {
    platform::File* f = open_data_file(m.open_mode);
    if (f == nullptr) return;

    const Target target{run.dest_type, run.dest_number, run.first_index, run.last_index, m.no_index};
    CheckState check{m.no_index};
    char* const buf = reinterpret_cast<char*>(run.record);
    // Each line is read into a buffer that is zero beyond it, as if the whole
    // buffer had been cleared before the read: only the bytes the previous
    // line used can be other than zero, so only those are cleared.
    std::size_t used = 0;
    // Tracks the compacted buffer in the same way as used tracks run.record, so that
    // state.compacted is also zero beyond its current line.
    std::size_t compacted_used = 0;

    for (;;) {
        std::memset(buf, 0, used);
        // Reading at most kRecordSize - 1 bytes leaves the final byte of the buffer zero, which
        // keeps the line terminated.
        used = platform::read_line(f, buf, kRecordSize - 1);
        // A failed read ends the upload as the end of the file does; the line
        // it cut short is not sent. A last line without a line end is sent
        // like any other.
        if (used == 0 || platform::read_failed(f)) break;
        // Once check shows the range has ended, Standard and EchoAfterSend stop before handling
        // the next line, while ReadToEnd reads on.
        if (check.range_end && m.loop != Loop::ReadToEnd) break;
        if (escape_pressed()) {
            log(kUserCancel);
            break;
        }
        unsigned char* line = run.record;
        if (m.compact) {
            std::memset(state.compacted, 0, compacted_used);
            compacted_used = compact_line(run.record, kRecordSize, state.compacted, sizeof state.compacted);
            line = state.compacted;
        }
        // The last argument tells judge_line whether reading continues past the range. Any verdict
        // other than Send skips the line without ending the loop.
        if (judge_line(line, kRecordSize, target, check, m.loop == Loop::ReadToEnd) != Verdict::Send) continue;

        char* const text = reinterpret_cast<char*>(line);
        const bool display = run.params.display != 0;
        // Standard and ReadToEnd echo before sending, so a line that fails is still shown.
        // EchoAfterSend shows only the lines that were accepted.
        if (display && m.loop != Loop::EchoAfterSend) echo(text);
        if (const int rc = send(m, check.current_index, text); rc != 0) {
            log(rc);
            break;
        }
        if (display && m.loop == Loop::EchoAfterSend) echo(text);
    }
    close_data_file(f);
}

}  // namespace qk::upload
