/*
 * Checks a parameter text by running it through two revisions of the tools' reader, each recorded
 * in a Reading. Two callbacks capture what each reader does: one records every relation-table
 * entry it registers, the other records where each key search landed. Checker then works from
 * those key offsets in the reader's own text to find common problems: a key read from a remark,
 * from inside a word or text value, or out of order; a wrong separator; an address that gets cut;
 * a duplicate key; an out-of-range value; text past a read limit; and values that differ between
 * the two readers. check runs these checks in a fixed order, sorts the warnings by line and
 * derives a status.
 */
#include "inicheck.h"

#include <algorithm>
#include <cstring>

#include "qk/log_texts.h"
#include "qk/parameter_text.h"

namespace qkini {
namespace {

// g_entries is a file-scope pointer because the entry callback is a plain function. It is set only
// for the length of one parse in read_with.
std::vector<Entry>* g_entries = nullptr;

int QK_STDCALL record_entry(int terminal, int section, int master, const char* ip) {
    if (g_entries != nullptr) g_entries->push_back({terminal, section, master, ip});
    return 0;
}

// The context is the Reading being filled. The first call stores the reader's text, and every
// key's offset is measured from the start of that text, with -1 when the search found nothing.
void watch_key(void* context, const char* key, const char* text, const char* found) {
    auto* r = static_cast<Reading*>(context);
    if (r->text.empty()) r->text = text;
    r->lookups.push_back({key, found == nullptr ? -1L : static_cast<long>(found - text)});
}

Reading read_with(const qk::ParameterReader& reader, const std::string& text) {
    Reading r;
    // Each revision starts from its own defaults, so a key absent for both readers can still leave
    // different values; earlier() compares these.
    if (&reader == &qk::kEarlierReader) qk::earlier_gateway_defaults(r.params);
    else qk::initial_gateway_parameters(r.params);
    g_entries = &r.entries;
    r.code = qk::parse_parameter_text(reader, text.data(), text.size(), r.params, record_entry, watch_key, &r);
    g_entries = nullptr;
    return r;
}

bool is_word(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_text_key(const std::string& key) {
    // The text keys are IP_DESTI and IPASIG followed by at least one more character, such as
    // IPASIG3. A bare IPASIG is not a text key.
    return key == "IP_DESTI" || (key.rfind("IPASIG", 0) == 0 && key.size() > 6);
}
bool is_numbered_key(const std::string& key) { return !key.empty() && is_digit(key.back()); }

std::size_t line_start(const std::string& t, std::size_t at) {
    // The search starts at at-1, so a '\n' at at belongs to the line it ends. An offset of 0 gives
    // 0.
    const std::size_t lf = at == 0 ? std::string::npos : t.rfind('\n', at - 1);
    return lf == std::string::npos ? 0 : lf + 1;
}
std::size_t line_end(const std::string& t, std::size_t at) {
    const std::size_t lf = t.find('\n', at);
    return lf == std::string::npos ? t.size() : lf;
}

// A line of the user's text, quoted; long lines are shortened.
std::string quoted_line(const std::string& original, std::size_t at) {
    const std::size_t s = line_start(original, at);
    std::string line = original.substr(s, line_end(original, at) - s);
    // The shortened form is 69 characters plus "..." for 72 in all.
    if (line.size() > 72) line = line.substr(0, 69) + "...";
    return "\"" + line + "\"";
}

// Where the value of a key found at offset begins: one character after the
// key, whatever that character is (the reader's rule).
std::size_t value_start(const std::string& t, const Lookup& l) {
    const std::size_t after = static_cast<std::size_t>(l.offset) + l.key.size();
    // A key that ends the text has no character to skip, so the value starts at the text's end.
    return after < t.size() ? after + 1 : after;
}

// The whole value of a text key in text, up to the end of its line: in the
// reader's text, what the tools read (upper-cased); in the file's, as written.
std::string text_value(const std::string& text, const std::string& t, const Lookup& l) {
    // The offsets come from t, the reader's text, but are applied to text. If the value would
    // start past the end of text, the result is empty.
    const std::size_t v = value_start(t, l);
    if (v >= text.size()) return {};
    return text.substr(v, line_end(text, v) - v);
}

std::string number_value(const std::string& t, const Lookup& l) {
    // The value is read with the reader's own number routine, so the number shown is the one the
    // tools get.
    return std::to_string(qk::read_number(t.c_str() + value_start(t, l)));
}

// A ';' earlier on the line: what follows it is meant as a remark.
bool in_remark(const std::string& t, std::size_t at) {
    const std::size_t s = line_start(t, at);
    // A ';' anywhere between the line start and at counts, including one inside a value. With no
    // ';' at all, find returns npos, which is never below at.
    return t.find(';', s) < at;
}

// A text key earlier on the line whose value therefore runs over offset.
std::string text_key_before(const std::string& t, std::size_t at) {
    const std::size_t s = line_start(t, at);
    // Only positions not preceded by a word character can start a key. IP_DESTI must end at or
    // before at, and IPASIG needs at least one digit before at. The name returned keeps its
    // digits, for example "IPASIG12".
    for (std::size_t p = s; p < at; ++p) {
        if (p > s && is_word(t[p - 1])) continue;
        if (t.compare(p, 8, "IP_DESTI") == 0 && p + 8 <= at) return "IP_DESTI";
        if (t.compare(p, 6, "IPASIG") == 0 && p + 6 < at && is_digit(t[p + 6])) {
            std::size_t e = p + 6;
            while (e < at && is_digit(t[e])) ++e;
            return t.substr(p, e - p);
        }
    }
    return {};
}

std::string message(int code) {
    for (const auto& m : qk::log_texts::kCurrent) {
        // The text's last character is dropped. An unlisted code falls back to "Number Error:
        // <code>".
        if (m.code == code) return std::string(m.text.substr(0, m.text.size() - 1));
    }
    return "Number Error: " + std::to_string(code);
}

// Why the reader ended with its code, from its last search.
std::string explain(const Reading& r, const std::string& original, int highest) {
    // Only three codes get an explanation, and each one blames the reader's last search. Any other
    // code gives an empty string.
    if (r.code == 0 || r.lookups.empty()) return {};
    const Lookup& last = r.lookups.back();
    const std::string& t = r.text;
    const std::string where =
        last.offset >= 0 ? " (line " + std::to_string(line_of(original, static_cast<std::size_t>(last.offset))) + ")" : "";
    switch (r.code) {
        case qk::kTableFormat:
            return last.key + " is absent from the text the tool reads" +
                   (last.key == "NUM_ENTRIES" ? std::string(" (the text has a [TABLE])") : std::string());
        case qk::kEntryCount:
            return "NUM_ENTRIES reads as " + number_value(t, last) + where + ": a table has 1 to 32 entries";
        case qk::kTableRange: {
            // A key beginning with MASTER may only be 0 or 1. Other keys may reach the reader's
            // highest scale.
            const bool master = last.key.rfind("MASTER", 0) == 0;
            return last.key + " reads as " + number_value(t, last) + where + ": it must be 0 to " +
                   std::to_string(master ? 1 : highest);
        }
        default:
            return {};
    }
}

// Checker holds references to the original text and the report, and each of its checks appends
// Warnings to that report.
struct Checker {
    const std::string& original;
    Report& report;

    void warn(std::size_t at, const std::string& trap, const std::string& text) {
        report.warnings.push_back({line_of(original, at), trap, text});
    }
    void warn_file(const std::string& trap, const std::string& text) { report.warnings.push_back({0, trap, text}); }

    void where_keys_were_found() {
        const Reading& r = report.current;
        const std::string& t = r.text;
        std::vector<std::string> reported_twice;
        for (const Lookup& l : r.lookups) {
            // Absent keys and the [TABLE] search have no value to judge, so they are skipped.
            if (l.offset < 0 || l.key == "[TABLE]") continue;
            const std::size_t at = static_cast<std::size_t>(l.offset);
            const std::size_t after = at + l.key.size();
            // A key that ends the text is followed by '\0', which the separator check below
            // reports as the end of the line.
            const char next = after < t.size() ? t[after] : '\0';
            // For a text key, read_as shows the first 15 characters of its value. For a number
            // key, it shows the number the reader gets.
            const std::string read_as = is_text_key(l.key) ? "\"" + text_value(t, t, l).substr(0, 15) + "\""
                                                           : number_value(t, l);
            bool misplaced = true;
            // At most one placement fault is reported per lookup, tested in this order: remark,
            // inside a word, inside a text value, order. A misplaced key skips the separator and
            // blank checks.
            if (in_remark(t, at)) {
                warn(at, "remark", l.key + " is read from a remark, " + quoted_line(original, at) + ", as " + read_as +
                                       ": keys are found anywhere in the text, so remarks must go");
            } else if (at > 0 && is_word(t[at - 1])) {
                std::size_t w = at;
                while (w > 0 && is_word(t[w - 1])) --w;
                std::size_t e = after;
                while (e < t.size() && is_word(t[e])) ++e;
                warn(at, "inside_word", l.key + " is read from inside the word " + original.substr(w, e - w) +
                                            ", as " + read_as);
            } else if (const std::string owner = text_key_before(t, at); !owner.empty()) {
                warn(at, "inside_value", l.key + " is read from inside the value of " + owner +
                                             " (a text value runs to the end of its line), " + quoted_line(original, at) +
                                             ", as " + read_as);
            } else if (is_numbered_key(l.key) && is_digit(next)) {
                // A numbered key followed by a digit was found as the prefix of a longer key. For
                // example, a search for a key ending in 1 can land on the same key ending in 12
                // when that one is written first.
                std::size_t e = after;
                while (e < t.size() && is_digit(t[e])) ++e;
                warn(at, "order", l.key + " is read from " + t.substr(at, e - at) + ", as " + read_as +
                                      ": the entries must come in ascending order, one line each, so that " + l.key +
                                      " comes before " + t.substr(at, e - at));
            } else {
                misplaced = false;
            }
            if (!misplaced) {
                // The reader skips the character after a key whatever it is, so a blank or another
                // character stands in for '='.
                if (next != '=') {
                    const std::string what = next == ' ' || next == '\t' ? std::string("a blank")
                                             : next == '\n' || next == '\0' ? std::string("the end of the line")
                                                                            : "'" + std::string(1, next) + "'";
                    warn(at, "spaces", l.key + " is followed by " + what +
                                           ", not '=': the character after a key is skipped whatever it is, so it reads as " +
                                           read_as);
                } else if (is_text_key(l.key)) {
                    const std::string v = text_value(t, t, l).substr(0, 15);
                    // Only the 15 characters the tools take are tested for a leading or trailing
                    // blank or tab.
                    if (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t')) {
                        warn(at, "spaces", "the address of " + l.key + " is read with its blanks, \"" + v +
                                               "\": the tools pass them on to the gateway");
                    }
                }
            }
            if (is_text_key(l.key)) {
                // Here the value is taken from the original text to show it as written. Anything
                // past 15 characters is cut by the tools.
                const std::string v = text_value(original, t, l);
                if (v.size() > 15) {
                    warn(at, "address_cut", "the value of " + l.key + " runs to the end of its line, \"" + v + "\" (" +
                                                std::to_string(v.size()) + " characters): the tools take the first 15, \"" +
                                                text_value(t, t, l).substr(0, 15) + "\"");
                }
            }
            // The same key again, written as a key: only the first counts.
            bool seen = false;
            // reported_twice keeps a key to one duplicate warning even when the reader searches
            // for it more than once.
            for (const auto& k : reported_twice) seen = seen || k == l.key;
            if (seen) continue;
            // The search starts after the occurrence the reader used. The first later occurrence
            // that is a whole word, outside a remark and outside a text value is reported.
            std::size_t p = t.find(l.key, after);
            while (p != std::string::npos) {
                const std::size_t end = p + l.key.size();
                const bool whole = (p == 0 || !is_word(t[p - 1])) && (end >= t.size() || !is_word(t[end]));
                if (whole && !in_remark(t, p) && text_key_before(t, p).empty()) {
                    warn(p, "duplicate", l.key + " appears again here (the one read is on line " +
                                             std::to_string(line_of(original, at)) + "): only the first counts");
                    reported_twice.push_back(l.key);
                    break;
                }
                // Restarting one character on finds overlapping occurrences too.
                p = t.find(l.key, p + 1);
            }
        }
    }

    void ranges() {
        const Reading& r = report.current;
        const qk::GatewayParams& p = r.params;
        auto at_of = [&](const char* key) -> std::size_t {
            for (const Lookup& l : r.lookups) {
                if (l.key == key && l.offset >= 0) return static_cast<std::size_t>(l.offset);
            }
            return std::string::npos;
        };
        // A key the reader never found is skipped because its value is a default. TIMEOUT's upper
        // bound of 2147483 times 1000 is 2147483000, which still fits a 32-bit int (at most
        // 2147483647).
        struct Range {
            const char* key;
            int value;
            long long low, high;
            const char* why;
        } const checks[] = {
            {"PORT_DESTI", p.port_desti, 1, 65535, "a port is 1 to 65535"},
            {"PORT_LOCAL", p.port_local, 1, 65535, "a port is 1 to 65535"},
            {"REINTENTS", p.reintents, 0, 2147483647LL, "a count of retries is not below 0"},
            {"TIMEOUT", p.timeout, 1, 2147483, "seconds from 1 on, and times 1000 they must still fit the gateway's milliseconds"},
            {"INGREDIENTS", p.ingredients, 0, 2147483647LL, "a count is not below 0"},
        };
        for (const Range& c : checks) {
            const std::size_t at = at_of(c.key);
            if (at == std::string::npos) continue;
            if (c.value < c.low || c.value > c.high) {
                warn(at, "range", std::string(c.key) + " reads as " + std::to_string(c.value) + ": " + c.why);
            }
        }
    }

    // The keys the reader looked for in vain that are written past limit.
    std::string keys_beyond(const Reading& r, std::size_t limit) const {
        // The part past limit is upper-cased like the reader's text, so keys written in lower case
        // are matched as well. The match is a plain substring search.
        std::string upper = original.size() > limit ? original.substr(limit) : std::string();
        qk::upper_case_text(upper.data());
        std::string keys;
        for (const Lookup& l : r.lookups) {
            // Only keys the reader looked for in vain and that appear past the limit are listed,
            // for example ": TIMEOUT, DEBUG".
            if (l.offset >= 0 || upper.find(l.key) == std::string::npos) continue;
            keys += (keys.empty() ? ": " : ", ") + l.key;
        }
        return keys;
    }

    void lengths() {
        const std::size_t zero = original.find('\0');
        // The length counts up to the first zero byte, because the reader stops there.
        const std::size_t length = zero == std::string::npos ? original.size() : zero;
        if (zero != std::string::npos && zero < qk::kCurrentReader.read_limit) {
            warn(zero, "zero_byte", "a zero byte at character " + std::to_string(zero + 1) +
                                        " ends the text the tools read: what follows it counts as absent");
        }
        // A text past both read limits gets only the warning for the current limit. The warning is
        // placed at the line holding that limit's offset.
        if (length > qk::kCurrentReader.read_limit) {
            warn(qk::kCurrentReader.read_limit, "past_limit",
                 "the text goes on past character " + std::to_string(qk::kCurrentReader.read_limit) +
                     " (here): no tool reads further, and keys written there count as absent" +
                     keys_beyond(report.current, qk::kCurrentReader.read_limit));
        } else if (length > qk::kEarlierReader.read_limit) {
            warn(qk::kEarlierReader.read_limit, "past_earlier_limit",
                 "the text goes on past character " + std::to_string(qk::kEarlierReader.read_limit) +
                     " (here): QKPASS reads no further, and keys written there count as absent for it" +
                     keys_beyond(report.earlier, qk::kEarlierReader.read_limit));
        }
    }

    void earlier() {
        const Reading& c = report.current;
        const Reading& e = report.earlier;
        // A refusal is reported only when the earlier reader's code differs from the current
        // one's, because an identical failure is already reflected in the status.
        if (e.code != 0 && e.code != c.code) {
            warn_file("earlier_refuses", "QKPASS (the earlier reader: 680 characters, sections and terminals 0 to 31) logs " +
                                             std::to_string(e.code) + " \"" + message(e.code) + "\" for this file: " +
                                             report.earlier_error);
        }
        // When the earlier reader failed, its parameters are not compared.
        if (e.code != 0) return;
        struct Field {
            const char* key;
            std::string now, then;
        } const fields[] = {
            {"IP_DESTI", std::string("\"") + c.params.ip_desti + "\"", std::string("\"") + e.params.ip_desti + "\""},
            {"PORT_DESTI", std::to_string(c.params.port_desti), std::to_string(e.params.port_desti)},
            {"PORT_LOCAL", std::to_string(c.params.port_local), std::to_string(e.params.port_local)},
            {"REINTENTS", std::to_string(c.params.reintents), std::to_string(e.params.reintents)},
            {"TIMEOUT", std::to_string(c.params.timeout), std::to_string(e.params.timeout)},
            {"DISPLAY", std::to_string(c.params.display), std::to_string(e.params.display)},
            {"DEBUG", std::to_string(c.params.debug), std::to_string(e.params.debug)},
        };
        for (const Field& f : fields) {
            // A value is reported only when the key is absent for the earlier reader and its
            // default differs from what the current tools take.
            if (!e.present(f.key) && f.now != f.then) {
                warn_file("earlier_differs", std::string(f.key) + " is absent for QKPASS, which then keeps " + f.then +
                                                 " where the current tools take " + f.now);
            }
        }
    }
};

}  // namespace

bool Reading::present(const std::string& key) const {
    // The first search for the key decides the result. A key never searched for counts as absent.
    for (const Lookup& l : lookups) {
        if (l.key == key) return l.offset >= 0;
    }
    return false;
}

int line_of(const std::string& text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

Report check(const std::string& file_text, Source source) {
    Report report;
    report.source = source;
    if (source == Source::not_a_file) {
        // The reader is never reached: the file neither opens nor can be
        // created in place of what bears its name.
        qk::initial_gateway_parameters(report.current.params);
        qk::earlier_gateway_defaults(report.earlier.params);
        // The codes are set without running either reader, and the status is always 2.
        report.current.code = qk::kIniCreate;
        report.earlier.code = 45;
        report.error = "the name is taken by a folder (or something else that is not a file): a tool can neither "
                       "read the file nor create it, and prints \"Can\xB4t create pargat.ini\"";
        report.earlier_error = report.error;
        report.status = 2;
        return report;
    }
    const bool found = source == Source::file;
    // A missing or unreadable file is checked as the current reader's default text.
    const std::string original =
        found ? file_text : std::string(qk::kCurrentReader.default_text, qk::kCurrentReader.default_size);
    const std::size_t zero = original.find('\0');
    report.characters = zero == std::string::npos ? original.size() : zero;
    report.current = read_with(qk::kCurrentReader, original);
    report.earlier = read_with(qk::kEarlierReader, original);
    // Each reader's highest scale bounds the range named in its explanation.
    report.error = explain(report.current, original, qk::kCurrentReader.highest_scale);
    report.earlier_error = explain(report.earlier, original, qk::kEarlierReader.highest_scale);

    Checker c{original, report};
    if (source == Source::missing) {
        c.warn_file("missing_file", "there is no file: the first tool run in this folder creates it with the default "
                                    "text shown here (QKPASS, if it runs first, with its own earlier default text)");
    } else if (source == Source::unreadable) {
        c.warn_file("unreadable_file", "the file exists but cannot be read (no permission): the tools then go on "
                                       "with the default text shown here, and write nothing");
    }
    c.lengths();
    c.where_keys_were_found();
    c.ranges();
    c.earlier();
    std::stable_sort(report.warnings.begin(), report.warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    // The status is 2 when the current reader logs a code, otherwise 1 when there are warnings,
    // otherwise 0.
    report.status = report.current.code != 0 ? 2 : report.warnings.empty() ? 0 : 1;
    return report;
}

}  // namespace qkini
