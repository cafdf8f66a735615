/*
 * Adds one hint line to a kept log line by code, built from three sources: the tool's own
 * description, the run's arguments, and PARGAT.INI read again through the frame's reader.
 * Hints::for_line picks a helper by the line's code, and each helper returns nullopt when the
 * cause cannot be seen from outside. The description is asked for at most once and then kept,
 * whether or not that worked. read_parameters and record_entry share the global g_registered,
 * which points at a live list only during one parse.
 */
#include "hints.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "qk/parameter_text.h"

namespace qkrun {
namespace {

// Strips blanks and tabs at both ends, and a trailing carriage return, so CRLF lines give the same
// keys and values as LF lines.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }


// True only for a non-empty run of ASCII digits; a sign is refused.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The entries the reader registers, in order.
struct Registered {
    int terminal, section, master;
    std::string ip;
};
// record_entry's signature has no place for a list, so the entries travel through this pointer. It
// is set only around one parse_parameter_text call, so two readings must not overlap; a call while
// it is null records nothing.
std::vector<Registered>* g_registered = nullptr;

// Always returns 0; the address text is copied into the entry.
int QK_STDCALL record_entry(int terminal, int section, int master, const char* ip) {
    if (g_registered != nullptr) g_registered->push_back({terminal, section, master, ip});
    return 0;
}

struct ParameterReading {
    int code = 0;
    qk::GatewayParams params{};
    std::vector<Registered> entries;
};

// PARGAT.INI through the reader of the tool's frame revision, from the values
// the tool starts from.
std::optional<ParameterReading> read_parameters(LogForm form, const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    ParameterReading r;
    // The pass form uses the earlier reader and earlier defaults, and every other form uses the
    // current ones. Keys absent from the file therefore keep the values that kind of tool starts
    // from.
    const qk::ParameterReader* reader = &qk::kCurrentReader;
    if (form == LogForm::pass) {
        reader = &qk::kEarlierReader;
        qk::earlier_gateway_defaults(r.params);
    } else {
        qk::initial_gateway_parameters(r.params);
    }
    g_registered = &r.entries;
    r.code = qk::parse_parameter_text(*reader, text->data(), text->size(), r.params, record_entry);
    g_registered = nullptr;
    return r;
}

// Numbers come out ascending and without repeats, because they come from a set: {30, 5} gives "5,
// 30".
std::string joined(const std::set<int>& numbers) {
    std::string s;
    for (const int n : numbers) {
        if (!s.empty()) s += ", ";
        s += std::to_string(n);
    }
    return s;
}

}  // namespace

// Splits the text into lines and each line at its first colon; lines without a colon and unknown
// keys are skipped. The key is not trimmed, but the value is. A later entry-points line replaces
// an earlier one, while argument lines add up.
ToolDescription parse_description(std::string_view facts) {
    ToolDescription d;
    // The words of a value, split at blanks.
    auto words = [](std::string_view v) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < v.size()) {
            const std::size_t end = std::min(v.find(' ', at), v.size());
            if (end > at) out.emplace_back(v.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    std::size_t pos = 0;
    while (pos < facts.size()) {
        std::size_t end = facts.find('\n', pos);
        if (end == std::string_view::npos) end = facts.size();
        const std::string_view line = facts.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = trim(line.substr(colon + 1));
        if (key == "entry-points") {
            d.entry_points = words(value);
        } else if (key == "argument") {
            // POSITION WORD [DEFAULT...]: the default is the rest of the line.
            const std::vector<std::string> w = words(value);
            // At most three digits keep stoi in range. For example, "argument: 2 file DATOS.TXT"
            // gives position 2, word "file" and default "DATOS.TXT".
            if (w.size() < 2 || !all_digits(w[0]) || w[0].size() > 3) continue;
            ToolArgument a;
            a.position = std::stoi(w[0]);
            a.word = w[1];
            // The default is everything after the second space, inner spaces included.
            const std::size_t at = value.find(' ', value.find(' ') + 1);
            if (at != std::string_view::npos) a.default_value = std::string(value.substr(at + 1));
            d.arguments.push_back(a);
        } else if (key == "argument-limit") {
            const std::vector<std::string> w = words(value);
            // A limit applies only to arguments already read, so a limit line placed before its
            // argument line has no effect. At most nine digits keep stoul in range.
            if (w.size() != 2 || !all_digits(w[0]) || !all_digits(w[1]) || w[0].size() > 3 || w[1].size() > 9) continue;
            const int position = std::stoi(w[0]);
            for (ToolArgument& a : d.arguments) {
                if (a.position == position) a.max_length = static_cast<std::size_t>(std::stoul(w[1]));
            }
        } else if (key == "data-file-mode") {
            d.data_file_mode = std::string(value);
        } else if (key == "data-file-code") {
            // Only the exact value "48" sets the flag.
            d.data_file_code = value == "48";
        }
    }
    return d;
}

// described_ is set before the probe runs, so a failing or empty probe is not asked again. A
// description without entry points counts as none.
const ToolDescription* Hints::description() {
    if (!described_) {
        described_ = true;
        if (probes_.describe) {
            if (const auto text = probes_.describe()) {
                ToolDescription d = parse_description(*text);
                if (!d.entry_points.empty()) description_ = std::move(d);
            }
        }
    }
    return description_ ? &*description_ : nullptr;
}

std::optional<std::string> Hints::for_line(const LogEntry& entry, const LogEntry* previous) {
    // A line without a code never gets a hint.
    if (!entry.code) return std::nullopt;
    switch (*entry.code) {
        case 43:
            return probes_.library_not_loaded ? probes_.library_not_loaded() : std::nullopt;
        case 44:
            // An absent code on the previous line compares unequal, so only a real 43 just above
            // leads to this text.
            if (previous != nullptr && previous->code == 43) {
                return std::string("nothing could be bound: the library itself was not loaded (43 above)");
            }
            return entry_point_hint();
        case 48:
            return file_name_hint();
        case 30:
            return destination_hint();
        case 46:
            return connection_hint();
        default:
            return std::nullopt;
    }
}

// The probe loads the library and returns the names it lacks. No hint is given when it cannot
// load, when nothing is lacking, or when there is no description. Two missing names read "entry
// points A, B".
std::optional<std::string> Hints::entry_point_hint() {
    const ToolDescription* d = description();
    if (d == nullptr || !probes_.missing_entry_points) return std::nullopt;
    std::string where;
    const auto missing = probes_.missing_entry_points(d->entry_points, where);
    if (!missing || missing->empty()) return std::nullopt;
    std::string names;
    for (const auto& n : *missing) names += (names.empty() ? "" : ", ") + n;
    return "the library " + where + " lacks the tool's entry point" + (missing->size() > 1 ? "s " : " ") + names;
}

std::optional<std::string> Hints::file_name_hint() {
    const ToolDescription* d = description();
    if (d == nullptr) return std::nullopt;
    // A text over its limit (a file name, a password) is refused before
    // anything is opened.
    for (const auto& a : d->arguments) {
        // Only arguments actually given are checked against a limit; a default is never measured.
        // The first argument over its limit decides the hint.
        if (a.max_length == 0) continue;
        if (a.position < 1 || static_cast<std::size_t>(a.position) > args_.size()) continue;
        const std::string& value = args_[static_cast<std::size_t>(a.position) - 1];
        if (value.size() > a.max_length) {
            const std::string most = std::to_string(a.max_length);
            return "argument " + std::to_string(a.position) + " (" + a.word + ") has " + std::to_string(value.size()) +
                   " characters: the tool takes at most " + most + " and refuses a longer one";
        }
    }
    // The data-file check runs only when the description says the tool logs 48 for its data file.
    if (!d->data_file_code || !probes_.file_problem) return std::nullopt;
    for (const auto& a : d->arguments) {
        // Only the first "file" argument is looked at. Its value is the given text or else its
        // default, and with neither there is no hint. A mode starting with "r", such as "rb",
        // checks reading, and any other mode checks writing.
        if (a.word != "file") continue;
        const bool given = a.position >= 1 && static_cast<std::size_t>(a.position) <= args_.size();
        const std::string name = given ? args_[static_cast<std::size_t>(a.position) - 1] : a.default_value;
        if (name.empty()) return std::nullopt;
        const bool reading = starts_with(d->data_file_mode, "r");
        return probes_.file_problem(name, reading);
    }
    return std::nullopt;
}

std::optional<std::string> Hints::destination_hint() {
    const ToolDescription* d = description();
    if (d == nullptr) return std::nullopt;
    const ToolArgument* type_arg = nullptr;
    const ToolArgument* number_arg = nullptr;
    for (const auto& a : d->arguments) {
        if (a.word == "type") type_arg = &a;
        if (a.word == "number") number_arg = &a;
    }
    if (type_arg == nullptr || number_arg == nullptr) return std::nullopt;
    auto given = [&](const ToolArgument* a) -> const std::string* {
        if (a->position < 1 || static_cast<std::size_t>(a->position) > args_.size()) return nullptr;
        return &args_[static_cast<std::size_t>(a->position) - 1];
    };
    // The tool's own reading: the first character of tTsS decides, else the
    // default stays; the number atoi-style.
    char type = type_arg->default_value.empty() ? 'S' : type_arg->default_value[0];
    if (const std::string* t = given(type_arg); t != nullptr && !t->empty()) {
        if ((*t)[0] == 't' || (*t)[0] == 'T') type = 'T';
        if ((*t)[0] == 's' || (*t)[0] == 'S') type = 'S';
    }
    const std::string* n = given(number_arg);
    const int number = qk::read_number(n != nullptr ? n->c_str() : number_arg->default_value.c_str());
    // A default starting with any other character, and no t or s given on the command line, leaves
    // no section or terminal to check.
    if (type != 'S' && type != 'T') return std::nullopt;

    // The parameter file is read with the reader of this tool's form. A file that cannot be read,
    // or a reading with no entries, gives no hint.
    const auto reading = read_parameters(form_, probes_.parameter_file ? probes_.parameter_file() : std::nullopt);
    if (!reading || reading->entries.empty()) return std::nullopt;
    std::set<int> held;
    for (const auto& e : reading->entries) held.insert(type == 'S' ? e.section : e.terminal);
    // The hint is given only when the number is missing from the held sections (type S) or
    // terminals (type T).
    if (held.count(number) != 0) return std::nullopt;
    const char* kind = type == 'S' ? "section" : "terminal";
    std::string hint = std::string("destination ") + type + " " + std::to_string(number) + ": PARGAT.INI's table has no " +
                       kind + " " + std::to_string(number) + "; its " + kind + "s are " + joined(held);
    // A single entry with master 2 is taken as the no-[TABLE] case, in which only the gateway
    // address is registered.
    if (reading->entries.size() == 1 && reading->entries[0].master == 2) {
        hint += " (there is no [TABLE]: only the gateway address is registered, as section 100, terminal 100)";
    }
    return hint;
}

std::optional<std::string> Hints::connection_hint() {
    const auto reading = read_parameters(form_, probes_.parameter_file ? probes_.parameter_file() : std::nullopt);
    // A reading with a non-zero code gives no hint. Otherwise the values are those the reader left
    // after starting from the form's defaults.
    if (!reading || reading->code != 0) return std::nullopt;
    const qk::GatewayParams& p = reading->params;
    return std::string("the connection was tried with gateway address \"") + p.ip_desti + "\", gateway port " +
           std::to_string(p.port_desti) + ", local port " + std::to_string(p.port_local) +
           " (IP_DESTI, PORT_DESTI, PORT_LOCAL of PARGAT.INI)";
}

}  // namespace qkrun
