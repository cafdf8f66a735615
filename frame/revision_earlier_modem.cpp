// The earlier revision the modem set-up tool is built on: "ORDENES.ERR" (the
// same file as "ordenes.err": names are resolved whatever their letter case)
// with English texts and the fixed head QINIMODEM for every non-zero code,
// nothing said when the log cannot be opened; only the data function bound,
// no connection, 48 for any parameter file failure.
#include <cstdio>

#include "qk/parameter_text.h"
#include "qk/log_texts.h"
#include "revision.h"

namespace qk::revision {
namespace {

const char* table_text(int code) { return log_texts::find(log_texts::kModem, code); }

int write_head(char* line, std::size_t size, int code, const char*) {
    if (code == 0) return 0;
    const platform::LocalTime t = platform::local_time();
    return std::snprintf(line, size, "|QINIMODEM|%d/%d/%d|%02d:%02d:%02d,%03d|", t.day, t.month,
                         t.year, t.hour, t.minute, t.second, t.millisecond);
}

}  // namespace

const Revision kRevision{
    .log = {.file_name = "ORDENES.ERR",
            .generic_text = log_texts::kModemGeneric,
            .table_text = table_text,
            .write_head = write_head,
            .reports_unopened = false,
            .described = "\"ORDENES.ERR\" (the same file as \"ordenes.err\"), earlier form, one line per non-zero "
                         "code: `|QINIMODEM|d/m/yyyy|hh:mm:ss,mmm|text` (English texts, no code field)"},
    .run = {.binds_data_function_only = true,
            .opens_connection = false,
            .parameter_failure_code = kFileOpen,
            .logs_final_code = true,
            .gateway_defaults = earlier_gateway_defaults},
};

}  // namespace qk::revision
