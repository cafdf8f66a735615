// The frame as it is now: "ordenes.err" with the tool's name and the code in
// every line head; the run sequence as the tool's declaration says.
#include <cstdio>

#include "qk/log_texts.h"
#include "revision.h"

namespace qk::revision {
namespace {

const char* table_text(int code) { return log_texts::find(log_texts::kCurrent, code); }

int write_head(char* line, std::size_t size, int code, const char* tool_name) {
    if (code == 0) return 0;
    const platform::LocalTime t = platform::local_time();
    return std::snprintf(line, size, "%.64s|%d/%d/%d|%02d:%02d:%02d,%03d|Error: %02d|",
                         tool_name ? tool_name : "", t.day, t.month, t.year, t.hour, t.minute,
                         t.second, t.millisecond, code);
}

}  // namespace

const Revision kRevision{
    .log = {.file_name = "ordenes.err",
            .generic_text = log_texts::kCurrentGeneric,
            .table_text = table_text,
            .write_head = write_head,
            .reports_unopened = true,
            .described = "\"ordenes.err\", one line per non-zero code: "
                         "`NAME|d/m/yyyy|hh:mm:ss,mmm|Error: NN|text` (the final call with code 0 writes nothing)"},
    .run = {},
};

}  // namespace qk::revision
