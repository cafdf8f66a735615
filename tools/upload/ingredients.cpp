/*
 * Uploads the CR-ended ingredient records of a data file through the range write function.
 * transfer opens the file, feeds it byte by byte into a RecordReader that fills the shared record
 * buffer, and checks each complete record with check_line against the command line's destination
 * and range. Only records whose index falls in first..last are sent; range_end is ignored, so the
 * file is read until it ends, a read fails, a call fails or escape is pressed.
 */
#include "upload/ingredients.h"

#include <cstdio>

#include "qk/frame.h"
#include "describe/common.h"
#include "upload/lines.h"
#include "upload/record_file.h"

namespace qk::upload {
namespace {

using PliwFn = gateway::WriteRange;

// The current index check_line writes for a record outside first..last; such a record is not sent.
constexpr int kNoIndex = -1;

// The family's run state.
struct IngredientState {
    // One byte larger than the largest stored record, so a zero always follows the text; the
    // reader clears what the previous record left.
    unsigned char record[kIngredientBuffer];  // the record in hand
};
IngredientState state;

Reference describe_family() {
    namespace d = qk::describe;
    Reference r;
    r.summary = "Uploads the ingredient texts (" + d::code(qk_tool.data_function) + ") of a data file that are "
                "addressed to the destination and lie in the record range, one CR-ended record per text.";
    r.direction = Direction::FileToScale;
    r.moves = d::kind_words(Kind::IngredientTexts);
    r.arguments = {d::type_argument(), d::number_argument(), d::first_argument(), d::last_argument(),
                   d::file_argument(5)};
    r.call_form = d::call("type, number, first, last, record");
    r.call = r.call_form +
             " once for every record addressed to the destination whose index lies from first to last "
             "(the command line's first and last are passed, not the record's index)";
    r.data_file = d::file_name() + " read, binary (\"rb\"), byte by byte: records ended by a CR (the byte after "
                  "the CR is skipped), each opened by the line header (type letter at character 0, destination "
                  "number from character 2, record index from character 5) and cut to INGREDIENTS x 24 + 14 "
                  "characters (at most " + std::to_string(kIngredientBuffer - 1) + "); a last record without its "
                  "CR is not sent; the file is always read to its end";
    r.data_file_mode = "rb";
    r.console = "first + the count of records sent so far, and a CR, after each record sent";
    r.escape = "checked after every record: 27 is logged and the upload ends";
    r.codes = {d::file_open_code(), {kGatewayCodes, "the data function's result: the upload ends"},
               d::cancel_code(), d::file_close_code()};
    return r;
}

}  // namespace

void Ingredients::defaults(const IngredientMember&) {
    set_describer(describe_family);
    qk::range_defaults(4);
}

void Ingredients::arguments(const IngredientMember&, int argc, char** argv) { upload_arguments(argc, argv); }

void Ingredients::transfer(const IngredientMember&) {
    platform::File* f = open_data_file("rb");
    if (f == nullptr) return;

    const Target target{run.dest_type, run.dest_number, run.first_index, run.last_index, kNoIndex};
    CheckState check{kNoIndex};
    // Example: INGREDIENTS 10 stores 10 x 24 + 14 = 254 characters of each record, and the rest is
    // read and dropped; 200 would give 4814 and is capped at 4109.
    const std::size_t limit = ingredient_limit(run.params.ingredients);
    // Maps the platform read onto the reader's protocol: a byte 0..255, kByteFailed when the read
    // reports an error, and kByteEnd otherwise.
    auto next = [f] {
        const int b = platform::read_byte(f);
        if (b >= 0) return b;
        return platform::read_failed(f) ? kByteFailed : kByteEnd;
    };
    RecordReader reader;
    unsigned progress = 0;  // accepted records, shown after first record index

    for (;;) {
        // Called once per pass: the reader keeps the byte read after the last CR, so the calls
        // must follow one another over the same stream.
        const RecordEnd end = reader.read(next, state.record, limit);
        const bool complete = end == RecordEnd::Complete || end == RecordEnd::CompleteAtEnd;
        // Records outside the range are passed over; the file is always read
        // to its end.
        if (complete && check_line(state.record, sizeof state.record, target, check) == 0 &&
            check.current_index != kNoIndex) {
            // The gateway receives the command line's first and last, not the record's own index.
            const int rc = data_function<PliwFn>()(run.dest_type, run.dest_number, run.first_index,
                                                   run.last_index, reinterpret_cast<char*>(state.record));
            if (rc != 0) {
                log(rc);
                break;
            }
            if (run.params.display != 0) {
                // Wraps like the 32-bit sum it is.
                std::printf("%d\r", static_cast<int>(static_cast<unsigned>(run.first_index) + progress));
                ++progress;
            }
        }
        // The keyboard is looked at once the record in hand has been handled.
        if (escape_pressed()) {
            log(kUserCancel);
            break;
        }
        // Only Complete goes on: CompleteAtEnd, Unterminated and Failed all end the loop, each
        // after the escape check above.
        if (end != RecordEnd::Complete) break;
    }
    close_data_file(f);
}

}  // namespace qk::upload
