/*
 * Downloads fixed-size records from a scale into a text data file, driven by a FixedMember
 * declaration. Fixed::defaults stores the member in the shared state and installs describe_member,
 * which reads that state, so defaults must run before the description is built. Fixed::arguments
 * picks the argument layout from the member's Reading, and Fixed::transfer opens the file in the
 * member's mode and calls read_record for a first..last range, for record 0 once, or for a header
 * record followed by the count it holds at kCountOffset. read_record clears the buffer, calls the
 * data function, echoes the result and stores m.size bytes.
 */
#include "download/fixed.h"

#include <cstdio>
#include <cstring>

#include "describe/common.h"
#include "download/record.h"

namespace qk::download {
namespace {

using FourFn = gateway::ReadIndex;
using FiveFn = gateway::ReadRange;

// Both forms fetch one record: the four-argument form passes the index once, the five-argument
// form passes it as both ends of the range.
int call_for(const FixedMember& m, int index, char* buf) {
    if (m.call == FixedCall::Four) {
        return data_function<FourFn>()(run.dest_type, run.dest_number, index, buf);
    }
    return data_function<FiveFn>()(run.dest_type, run.dest_number, index, index, buf);
}

// One record: cleared buffer, the call, the echo (also of a failed call),
// then the record stored. false when the call failed (its code is logged).
bool read_record(const FixedMember& m, int index, char* buf, platform::File* f) {
    // The caller's buffer must hold kRecordSize bytes; transfer's buf does.
    std::memset(buf, 0, kRecordSize);
    const int rc = call_for(m, index, buf);
    // The echo comes before the result check, so a failed call's buffer is still shown.
    if (run.params.display != 0) echo_record(buf, kRecordSize);
    if (rc != 0) {
        log(rc);
        return false;
    }
    // Exactly m.size bytes are written, so a shorter text is padded with the zeros left by the
    // clearing above.
    store_record(f, buf, m.size, m.newline);
    return true;
}

// The count of the header record: the number at its offset 94, read like a
// number of the command line, never past the buffer.
int header_count(const char* buf) {
    // Room for every byte from offset 94 to the end of the buffer plus a terminator, so a count
    // field without a zero byte still fits.
    char text[kRecordSize - kCountOffset + 1];
    // Example: header bytes "12" then a zero at offset 94 give n = 2, the text "12" and a count of
    // 12, so records 1 to 12 follow.
    const std::size_t n = text_length(buf + kCountOffset, kRecordSize - kCountOffset);
    std::memcpy(text, buf + kCountOffset, n);
    text[n] = '\0';
    return read_number(text);
}

// The family's run state.
struct FixedState {
    // Set by Fixed::defaults. describe_member dereferences it without a check.
    const FixedMember* member = nullptr;  // the member run, and described
};
FixedState state;

Reference describe_member() {
    namespace d = qk::describe;
    const FixedMember& m = *state.member;
    Reference r;
    r.summary = "Downloads fixed-size records (" + d::code(qk_tool.data_function) + ", " + std::to_string(m.size) +
                " bytes each) from a scale or a section into a text data file.";
    r.direction = Direction::ScaleToFile;
    const std::string size = ", " + std::to_string(m.size) + " bytes each";
    switch (m.reading) {
        case Reading::Range: r.moves = d::code(qk_tool.data_function) + " records" + size; break;
        case Reading::Single: r.moves = "one " + d::code(qk_tool.data_function) + " record (record 0)" + ", " +
                                        std::to_string(m.size) + " bytes"; break;
        case Reading::HeaderCounted:
            r.moves = d::code(qk_tool.data_function) + " records" + size + ": a header, then the records it counts";
            break;
    }
    r.arguments = {d::type_argument(), d::number_argument()};
    // Shown in both the call form and each reading's call text, so the description matches what
    // call_for passes.
    const std::string form = m.call == FixedCall::Four ? "type, number, i, buf" : "type, number, i, i, buf";
    r.call_form = d::call(form);
    switch (m.reading) {
        case Reading::Range:
            r.arguments.insert(r.arguments.end(), {d::first_argument(), d::last_argument(), d::file_argument(5)});
            r.call = d::call(form) + " for every index i from first to last";
            r.escape = "checked before every record: 27 is logged and the loop ends";
            break;
        case Reading::Single:
            // Single takes the same five arguments as Range; transfer ignores first and last.
            r.arguments.insert(r.arguments.end(), {d::first_argument(), d::last_argument(), d::file_argument(5)});
            r.call = d::call(form) + " once, for record 0 (first and last are read but not used)";
            r.escape = "checked once, before the call: 27 is logged and nothing is read";
            break;
        case Reading::HeaderCounted:
            // The header reading has no range, so the file name moves to argument 3.
            r.arguments.push_back(d::file_argument(3));
            r.call = d::call(form) + " for the header record 0, then for records 1 to the count written at offset " +
                     std::to_string(kCountOffset) + " of the header";
            r.escape = "checked before every record after the header: 27 is logged and the loop ends";
            break;
    }
    r.call += "; buf (4096 bytes) is zero-filled before every call";
    const std::string mode = m.mode;
    // Any mode other than "a" (here "wt") is described as starting the file afresh.
    r.data_file = d::file_name() + (mode == "a" ? " added to" : " created afresh") + ", text mode (\"" + mode +
                  "\", every LF byte stored as CR LF): each record as exactly " + std::to_string(m.size) + " bytes (zero bytes included)" +
                  (m.newline ? ", then a line end" : "");
    r.data_file_mode = mode;
    r.console = "each record's text up to its first zero byte, also after a failed call";
    r.codes = {d::file_open_code(), {kGatewayCodes, "the data function's result: the transfer ends"}};
    r.codes.push_back(d::cancel_code());
    r.codes.push_back(d::file_close_code());
    return r;
}

}  // namespace

void echo_record(const char* buf, std::size_t buffer_size) {
    // Writes up to the first zero byte, or buffer_size bytes when there is none.
    std::fwrite(buf, 1, text_length(buf, buffer_size), stdout);
}

void store_record(platform::File* f, const char* buf, std::size_t size, bool newline) {
    // Writes size bytes whatever they hold; the single "\n" becomes CR LF in a text-mode file.
    platform::write_file(f, buf, size);
    if (newline) platform::write_file(f, "\n", 1);
}

void Fixed::defaults(const FixedMember& m) {
    // Only the pointer is kept, so the member must outlive the run.
    state.member = &m;
    set_describer(describe_member);
    qk::range_defaults(0);
}

void Fixed::arguments(const FixedMember& m, int argc, char** argv) {
    // The header reading takes no first and last; its count comes from the scale.
    if (m.reading == Reading::HeaderCounted) {
        read_rangeless_arguments(argc, argv);
    } else {
        read_range_arguments(argc, argv);
    }
}

void Fixed::transfer(const FixedMember& m) {
    platform::File* f = open_data_file(m.mode);
    if (f == nullptr) return;
    // Left uninitialised here; read_record clears it before every call.
    char buf[kRecordSize];
    switch (m.reading) {
        case Reading::Range:
            // Signed comparison; the wider index ends a range up to INT_MAX.
            for (long long i = run.first_index; i <= run.last_index; ++i) {
                // Checked before each record, so a cancel keeps the records already stored and
                // ends the loop.
                if (escape_pressed()) {
                    log(kUserCancel);
                    break;
                }
                // A failed call ends the range; its code is already logged by read_record.
                if (!read_record(m, static_cast<int>(i), buf, f)) break;
            }
            break;
        case Reading::Single:
            // The first and last index of the command line are not used.
            if (escape_pressed()) {
                log(kUserCancel);
            } else {
                // Always record 0, whatever first and last the command line gave.
                read_record(m, 0, buf, f);
            }
            break;
        case Reading::HeaderCounted:
            // A failed header call ends the transfer before any counted record; a successful
            // header is stored like any record.
            if (!read_record(m, 0, buf, f)) break;
            // buf still holds the header here, since the next clearing happens only in the next
            // read_record. A count of 0 or less reads nothing more; a count of 3 reads records 1,
            // 2 and 3.
            for (long long i = 1, count = header_count(buf); i <= count; ++i) {
                if (escape_pressed()) {
                    log(kUserCancel);
                    break;
                }
                if (!read_record(m, static_cast<int>(i), buf, f)) break;
            }
            break;
    }
    // Reached on every path after a successful open, including cancels and failed calls.
    close_data_file(f);
}

}  // namespace qk::download
