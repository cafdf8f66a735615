// The earlier revision the password tool is built on: "ORDENES.ERR" with
// Spanish texts and a head without any name for every code, 0 included,
// nothing said when the log cannot be opened; no closing log call with code
// 0. Its parameter reader is params_earlier.cpp.
#include <cstdio>

#include "qk/parameter_text.h"
#include "qk/log_texts.h"
#include "revision.h"

namespace qk::revision {
namespace {

const char* table_text(int code) { return log_texts::find(log_texts::kPass, code); }

int write_head(char* line, std::size_t size, int, const char*) {
    const platform::LocalTime t = platform::local_time();
    return std::snprintf(line, size, "|%d/%d/%d|%02d:%02d:%02d,%03d|", t.day, t.month, t.year,
                         t.hour, t.minute, t.second, t.millisecond);
}

}  // namespace

const Revision kRevision{
    .log = {.file_name = "ORDENES.ERR",
            .generic_text = log_texts::kPassGeneric,
            .table_text = table_text,
            .write_head = write_head,
            .reports_unopened = false,
            .described = "\"ORDENES.ERR\" (the same file as \"ordenes.err\"), earlier form, one line per code: "
                         "`|d/m/yyyy|hh:mm:ss,mmm|text` (Spanish texts, no tool name, no code field; no final call)"},
    .run = {.logs_final_code = false, .gateway_defaults = earlier_gateway_defaults},
};

}  // namespace qk::revision
