/*
 * Recognises, in the bytes a run added to the error log, the lines that belong to one tool, and
 * splits each into time, code and text. It also formats those fields for a UTF-8 JSON report.
 * form_of picks one of three line forms from the tool's file name. select_lines cuts the bytes
 * into whole lines and hands each to parse_line, which reads the head with a Cursor and
 * date_and_time. For the two forms without a code field, code_from_text finds the code again by
 * matching the text against a message table or a generic message. text_as_utf8, json_string and
 * iso_time then turn an entry's fields into report text.
 */
#include "runlog.h"

#include "qk/log_texts.h"
#include "qk/text.h"

#include <cstdio>

namespace qkrun {
namespace {

// ASCII only: bytes outside A to Z, including Windows-1252 accented letters, pass unchanged, so
// the comparisons below ignore case only for ASCII letters.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over one line; every reader consumes only on success.
struct Cursor {
    std::string_view s;
    std::size_t pos = 0;

    // pos never passes the end of s, so substr only clamps: near the end of a line it gives a
    // shorter view, which fails the comparison instead of throwing.
    bool literal(std::string_view what) {
        if (s.substr(pos, what.size()) != what) return false;
        pos += what.size();
        return true;
    }
    // MIN to MAX decimal digits, no sign.
    bool digits(std::size_t min, std::size_t max, int& value) {
        // Reads at most MAX digits, then fails if yet another digit follows, so a field that is
        // too long is refused rather than split. With min 1 and max 2, "20/" gives 20, "123/"
        // fails, and "/" fails because it has no digit.
        std::size_t n = 0;
        long long v = 0;
        while (pos + n < s.size() && n < max && is_digit(s[pos + n])) {
            v = v * 10 + (s[pos + n] - '0');
            ++n;
        }
        if (n < min || (pos + n < s.size() && is_digit(s[pos + n]))) return false;
        pos += n;
        value = static_cast<int>(v);
        return true;
    }
    // An optional minus and 1 to 10 digits that fit a 32-bit int.
    bool signed_int(int& value) {
        // Works on a copy p of the position, so a failure such as a lone "-" or an eleventh digit
        // leaves pos untouched.
        std::size_t p = pos;
        const bool negative = p < s.size() && s[p] == '-';
        if (negative) ++p;
        std::size_t n = 0;
        long long v = 0;
        while (p + n < s.size() && is_digit(s[p + n])) {
            // Reading stops at 11 digits, so v stays below 10^11 and cannot overflow before the
            // range test. "2147483648" is read whole and then refused by that test, while
            // "-2147483648" is accepted.
            if (++n > 10) return false;
            v = v * 10 + (s[p + n - 1] - '0');
        }
        if (n == 0) return false;
        if (negative) v = -v;
        if (v < -2147483648LL || v > 2147483647LL) return false;
        pos = p + n;
        value = static_cast<int>(v);
        return true;
    }
    std::string_view rest() const { return s.substr(pos); }
};

// "d/m/yyyy|hh:mm:ss,mmm|"
bool date_and_time(Cursor& c, LogTime& t) {
    // Parses into the copy k and hands it back to C only when both the shape and the ranges pass,
    // so a rejected head leaves C where it was. Fields of T may already have been written when it
    // fails.
    Cursor k = c;
    if (!k.digits(1, 2, t.day) || !k.literal("/") || !k.digits(1, 2, t.month) || !k.literal("/") ||
        !k.digits(4, 4, t.year) || !k.literal("|") || !k.digits(2, 2, t.hour) || !k.literal(":") ||
        !k.digits(2, 2, t.minute) || !k.literal(":") || !k.digits(2, 2, t.second) || !k.literal(",") ||
        !k.digits(3, 3, t.millisecond) || !k.literal("|")) {
        return false;
    }
    // Only day, month, hour, minute and second are range-checked: day 31 passes in any month and
    // second 60 is accepted. Year and milliseconds are bounded only by their fixed digit counts.
    if (t.day < 1 || t.day > 31 || t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59 ||
        t.second > 60) {
        return false;
    }
    c = k;
    return true;
}

// Removes one LF, then one CR, so both "x\r\n" and "x\n" give "x"; a lone trailing CR is removed
// too.
std::string_view without_line_end(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The code of a generic text "<prefix><code>" (the code as "%02d" writes it).
std::optional<int> generic_code(std::string_view text, std::string_view prefix) {
    // The whole text must be the prefix followed by an integer. With "Number Error: ", the text
    // "Number Error: 07" gives 7, while "Number Error: 07 x" gives nullopt because rest() is not
    // empty.
    Cursor c{text};
    int code = 0;
    if (!c.literal(prefix) || !c.signed_int(code) || !c.rest().empty()) return std::nullopt;
    return code;
}

// A strict check. Lead bytes C0, C1 and F5 to FF, as well as stray continuation bytes, fail at
// once. Of the decoded value, overlong 3- and 4-byte forms, values above 10FFFF and the surrogates
// D800 to DFFF are also refused. For example, E0 80 80 decodes to 0 and fails the 0x800 bound.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned cp;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07u;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text fails.
        if (s.size() - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cb & 0x3Fu);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

}  // namespace

std::string base_name(std::string_view tool) {
    // Both separators count, so "C:\bin\QKPASS.EXE" gives "QKPASS" and "bin/qkpass.exe" gives
    // "qkpass".
    const std::size_t slash = tool.find_last_of("/\\");
    if (slash != std::string_view::npos) tool.remove_prefix(slash + 1);
    // The size test keeps a name that is only ".exe" as it is.
    if (tool.size() > 4 && equal_ignoring_case(tool.substr(tool.size() - 4), ".exe")) {
        tool.remove_suffix(4);
    }
    return std::string(tool);
}

LogForm form_of(std::string_view tool) {
    const std::string name = base_name(tool);
    if (equal_ignoring_case(name, "QKINIMODEM")) return LogForm::modem;
    if (equal_ignoring_case(name, "QKPASS")) return LogForm::pass;
    return LogForm::current;
}

const char* log_name(LogForm form) { return form == LogForm::current ? "ordenes.err" : "ORDENES.ERR"; }

std::optional<int> code_from_text(LogForm form, std::string_view text) {
    switch (form) {
        case LogForm::current: return std::nullopt;
        case LogForm::modem:
            // Table texts are compared without their stored line end, because TEXT reaches here
            // already stripped by parse_line. A modem entry whose code is 0 is passed over, so its
            // text goes on to the later entries and then to the generic form.
            for (const auto& m : qk::log_texts::kModem) {
                if (without_line_end(m.text) == text && m.code != 0) return m.code;
            }
            return generic_code(text, "Number Error: ");
        case LogForm::pass:
            for (const auto& m : qk::log_texts::kPass) {
                // No code is excluded here; the first entry with an equal text decides.
                if (without_line_end(m.text) == text) return m.code;
            }
            return generic_code(text, "Numero de error: ");
    }
    return std::nullopt;
}

std::optional<LogEntry> parse_line(std::string_view line, LogForm form, std::string_view tool_name) {
    // The cursor reads the line without its end, while e.line, set after the switch, keeps the
    // bytes exactly as given.
    Cursor c{without_line_end(line)};
    LogEntry e;
    switch (form) {
        case LogForm::current: {
            // Example: "QKLOTR|20/7/2004|13:14:27,045|Error: 48|Can´t open file function" with
            // tool_name "qklotr" gives code 48 and the last field as text. An empty name before
            // the first bar is refused.
            const std::size_t bar = c.s.find('|');
            if (bar == std::string_view::npos || bar == 0 || !equal_ignoring_case(c.s.substr(0, bar), tool_name)) {
                return std::nullopt;
            }
            c.pos = bar + 1;
            int code = 0;
            if (!date_and_time(c, e.time) || !c.literal("Error: ") || !c.signed_int(code) || !c.literal("|")) {
                return std::nullopt;
            }
            e.code = code;
            e.text = std::string(c.rest());
            break;
        }
        case LogForm::modem:
            // This head carries no tool name, so no tool_name check is made: any line with this
            // head is kept.
            if (!c.literal("|QINIMODEM|") || !date_and_time(c, e.time)) return std::nullopt;
            e.text = std::string(c.rest());
            // The code stays nullopt when the text is in no table and not in the generic form.
            e.code = code_from_text(form, e.text);
            break;
        case LogForm::pass:
            if (!c.literal("|") || !date_and_time(c, e.time)) return std::nullopt;
            e.text = std::string(c.rest());
            e.code = code_from_text(form, e.text);
            break;
    }
    e.line = std::string(line);
    return e;
}

std::vector<LogEntry> select_lines(std::string_view appended, bool at_line_start, LogForm form,
                                   std::string_view tool_name) {
    std::vector<LogEntry> kept;
    std::size_t pos = 0;
    // When the bytes begin inside a line, everything up to and including the first LF is dropped.
    // With no LF at all, the whole piece belongs to one unfinished line and nothing is kept.
    // Example: "ine\nQKLOTR|...\nQK" can keep only the middle line.
    if (!at_line_start) {
        const std::size_t lf = appended.find('\n');
        if (lf == std::string_view::npos) return kept;
        pos = lf + 1;
    }
    while (pos < appended.size()) {
        const std::size_t lf = appended.find('\n', pos);
        if (lf == std::string_view::npos) break;  // a line still being written
        // The LF is passed along so that e.line holds the full line. Lines of other tools or forms
        // come back as nullopt and are dropped.
        if (auto e = parse_line(appended.substr(pos, lf + 1 - pos), form, tool_name)) {
            kept.push_back(std::move(*e));
        }
        pos = lf + 1;
    }
    return kept;
}

std::string text_as_utf8(std::string_view bytes) {
    // Bytes that happen to be valid UTF-8 are kept as they are. A single invalid byte sends the
    // whole string through the Windows-1252 conversion.
    return valid_utf8(bytes) ? std::string(bytes) : qk::text::cp1252_to_utf8(bytes);
}

std::string json_string(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char esc[8];
        switch (b) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            default: break;
        }
        if (b < 0x20 || b == 0x7F) {
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            out += esc;
        } else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
            // The C1 controls, written out so that they stay visible.
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(utf8[i + 1]));
            out += esc;
            ++i;
        } else {
            out += static_cast<char>(b);
        }
    }
    out += '"';
    return out;
}

std::string iso_time(const LogTime& t) {
    char buf[64];
    // Each field is zero-padded to its width, so year 2004, month 7, day 20 gives "2004-07-20".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return buf;
}

}  // namespace qkrun
