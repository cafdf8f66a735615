// The error log: one line per logged code, written with one single append so
// that tools running side by side never tear each other's lines. The texts
// are Windows-1252 and stored with CR LF line ends. The log's name, line head
// and texts are the frame revision's (revision_*.cpp).
#include <cstdio>

#include "qk/frame.h"
#include "qk/text.h"
#include "revision.h"

namespace qk {

void log_error(int code, const char* tool_name) {
    const revision::LogForm& form = revision::kRevision.log;
    // The line is composed whole, then stored as text mode stores it.
    char line[512];
    int n = form.write_head(line, sizeof line, code, tool_name);
    if (n < 0) n = 0;
    if (n >= static_cast<int>(sizeof line)) n = static_cast<int>(sizeof line) - 1;
    const char* text = form.table_text(code);
    const int m = text != nullptr ? std::snprintf(line + n, sizeof line - n, "%s", text)
                                  : std::snprintf(line + n, sizeof line - n, form.generic_text, code);
    if (m > 0) n += m;
    if (n >= static_cast<int>(sizeof line)) n = static_cast<int>(sizeof line) - 1;

    char stored[2 * sizeof line];
    const std::size_t size = text::crlf(line, static_cast<std::size_t>(n), stored);
    // A code with an empty text and no head writes no byte but still creates
    // the log when it is missing.
    if (!platform::append_whole(form.file_name, stored, size) && form.reports_unopened) {
        std::printf("Unable to open error file!\n");
    }
}

void log(int code) { log_error(code, qk_tool.name); }

std::string message_text(int code) {
    const revision::LogForm& form = revision::kRevision.log;
    if (const char* text = form.table_text(code)) return text;
    char generic[64];
    std::snprintf(generic, sizeof generic, form.generic_text, code);
    return generic;
}

}  // namespace qk
