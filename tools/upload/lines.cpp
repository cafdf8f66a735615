/*
 * Implements the line-header checks over record buffers. check_line is the common core: judge_line
 * calls it and then re-reads the record index only to tell apart why a line is not sent. Both read
 * header numbers through header_number, which never reads at or past size; compact_line stands
 * apart from them.
 */
#include "upload/lines.h"

#include <cstring>

#include "qk/text.h"

namespace qk::upload {
namespace {

unsigned char at(const unsigned char* buf, std::size_t size, std::size_t pos) {
    // A byte at or past size reads as zero, like the rest of a cleared record buffer.
    return pos < size ? buf[pos] : 0;
}

}  // namespace

int header_number(const unsigned char* buf, std::size_t size, std::size_t pos) {
    if (pos >= size) return 0;
    const char* const text = reinterpret_cast<const char*>(buf);
    return text::read_number(text + pos, text + size);
}

int check_line(const unsigned char* buf, std::size_t size, const Target& target, CheckState& state) {
    unsigned char letter = at(buf, size, 0);
    // Only a..z are folded, so "s" matches a destination type of S.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<unsigned char>(letter - 'a' + 'A');
    if (letter != target.dest_type) return kOtherType;
    // The type is checked before the number, and either mismatch returns before state is written.
    if (header_number(buf, size, 2) != target.dest_number) return kOtherNumber;
    // Example with destination S 12 and range 0..4: "S 12 7" has 12 at character 2 and 7 at
    // character 5, so current_index becomes no_index and range_end is set.
    const int index = header_number(buf, size, 5);
    const bool in_range = target.first_index <= index && index <= target.last_index;
    state.current_index = in_range ? index : target.no_index;
    // range_end is set here and never cleared, so one line above last marks every later line.
    if (index > target.last_index) state.range_end = true;
    return 0;
}

Verdict judge_line(const unsigned char* buf, std::size_t size, const Target& target, CheckState& state,
                   bool read_to_end) {
    const int result = check_line(buf, size, target, state);
    if (result == kOtherType) return Verdict::OtherType;
    if (result == kOtherNumber) return Verdict::OtherNumber;
    // check_line stores no_index both for an index outside first..last and for an in-range index
    // equal to no_index; re-reading the index tells them apart, so no_index 39 with range 0..50
    // gives NeverSent.
    if (state.current_index == target.no_index) {
        const int index = header_number(buf, size, 5);
        const bool in_range = target.first_index <= index && index <= target.last_index;
        return in_range ? Verdict::NeverSent : Verdict::OutOfRange;
    }
    if (state.range_end && read_to_end) return Verdict::AfterRangeEnd;
    return Verdict::Send;
}

std::size_t compact_line(const unsigned char* in, std::size_t in_size, unsigned char* out,
                         std::size_t out_size) {
    constexpr std::size_t kKept = 8;
    if (out_size <= kKept) return 0;
    const std::size_t head = in_size < kKept ? in_size : kKept;
    // An empty line may come without any buffer at all: nothing to copy or
    // search then.
    if (head > 0) std::memcpy(out, in, head);
    const void* zero = in_size > 0 ? std::memchr(in, 0, in_size) : nullptr;
    const std::size_t text = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - in)
                                  : in_size;
    // Output resumes at 8 even when the input is shorter, leaving out's zeros in the gap; "T 03 01
    // A B" keeps "T 03 01 ", appends "AB" and returns 10.
    std::size_t o = kKept;
    // The bound o < out_size - 1 keeps the last byte of out free for the terminating zero.
    for (std::size_t i = kKept; i < text && o < out_size - 1; ++i) {
        if (in[i] != ' ') out[o++] = in[i];
    }
    return o;
}

}  // namespace qk::upload
