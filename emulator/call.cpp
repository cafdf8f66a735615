/*
 * Collects one entry-point call as its arguments arrive: each arg overload appends its journal
 * form and keeps what the fault plan may act on. The adapter constructs it, calls arg once per
 * argument in order, then answered, which writes the line and applies the plan's rule.
 */
#include "call.h"

#include <algorithm>
#include <cstring>

#include "handlers.h"

namespace portallib {

namespace {
constexpr int kMaxAddedLines = 100000;
}

Call::Call(const Entry& entry) : entry_(entry) {
    g_library.start();
    journal_ = g_library.journal.on();
    if (journal_) line_ = entry.name;
}

void Call::arg(int v) {
    // Of an addressed call, the first int is the destination type and the second its number; later
    // ints only reach the journal.
    if (entry_.addressed && ints_ < 2) (ints_ == 0 ? type_ : number_) = v;
    ++ints_;
    if (!journal_) return;
    line_ += ' ';
    line_ += std::to_string(v);
}

void Call::arg(const char* text) {
    if (!journal_) return;
    if (!text) {
        line_ += " null";
    } else {
        line_ += " \"";
        line_ += escape(text);
        line_ += '"';
    }
}

void Call::buffer(void* p) {
    if (journal_) line_ += " buf";
    buf_ = p;
}

void Call::arg(int* count) {
    if (journal_) line_ += " count";
    count_ = count;
}

bool Call::answered(int& result) {
    if (journal_) {
        line_ += '\n';
        g_library.journal.write(line_);
    }
    const Rule* rule = g_library.plan.next_call(entry_.name);
    if (!rule) return false;
    // Fill bytes are capped at the entry's buffer size, so fill:5000 on a 4096-byte entry writes
    // 4096 bytes.
    const std::size_t fill = std::min(static_cast<std::size_t>(rule->value), entry_.buffer);
    switch (rule->action) {
    case Action::Code: result = rule->value; return true;
    case Action::Untouched: result = 0; return true;
    case Action::Fill:
        if (buf_) std::memset(buf_, 'X', fill);
        result = 0;
        return true;
    case Action::FillFail:
        if (buf_) std::memset(buf_, 'X', fill);
        result = rule->code;
        return true;
    case Action::Count:
        if (!count_) return false;
        *count_ = rule->value;
        result = 0;
        return true;
    case Action::Add:
        // Add answers false: the lines are added and the call still goes on to its handler.
        if (entry_.addressed) handlers::add_ticket_lines(type_, number_, std::min(rule->value, kMaxAddedLines));
        return false;
    }
    return false;
}

}  // namespace portallib
