#include "hints.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "qk/parameter_text.h"

namespace qkrun {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// The cells of a Markdown table row "| a | b | c |"; an escaped bar "\|"
// stays inside its cell.
std::vector<std::string> cells(std::string_view row) {
    std::vector<std::string> out;
    row = trim(row);
    if (row.size() < 2 || row.front() != '|' || row.back() != '|') return out;
    row.remove_prefix(1);
    std::string cell;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            out.emplace_back(trim(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return out;
}

std::string without_backticks(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c != '`') out += c;
    }
    return out;
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The entries the reader registers, in order.
struct Registered {
    int terminal, section, master;
    std::string ip;
};
std::vector<Registered>* g_registered = nullptr;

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

std::string joined(const std::set<int>& numbers) {
    std::string s;
    for (const int n : numbers) {
        if (!s.empty()) s += ", ";
        s += std::to_string(n);
    }
    return s;
}

}  // namespace

ToolDescription parse_description(std::string_view markdown) {
    ToolDescription d;
    enum class Table { none, arguments, codes } table = Table::none;
    std::size_t pos = 0;
    while (pos < markdown.size()) {
        std::size_t end = markdown.find('\n', pos);
        if (end == std::string_view::npos) end = markdown.size();
        const std::string_view line = trim(markdown.substr(pos, end - pos));
        pos = end + 1;

        if (line.empty()) {
            table = Table::none;
            continue;
        }
        if (line.front() == '|') {
            const std::vector<std::string> c = cells(line);
            if (c.size() >= 3 && c[0] == "position") table = Table::arguments;
            else if (c.size() >= 3 && c[0] == "code") table = Table::codes;
            else if (c.size() >= 3 && all_digits(c[0]) && c[0].size() <= 3 && table == Table::arguments) {
                ToolArgument a;
                a.position = std::stoi(c[0]);
                a.meaning = c[1];
                a.default_value = c[2] == "\xE2\x80\x94" ? std::string() : without_backticks(c[2]);
                d.arguments.push_back(a);
            } else if (c.size() >= 3 && c[0] == "48" && table == Table::codes) {
                d.when_48 = c[2];
            }
            continue;
        }
        table = Table::none;
        constexpr std::string_view kEntry = "- **Entry points bound:**";
        constexpr std::string_view kData = "- **Data file:**";
        if (starts_with(line, kEntry)) {
            const std::string_view rest = line.substr(kEntry.size());
            std::size_t at = 0;
            while ((at = rest.find('`', at)) != std::string_view::npos) {
                const std::size_t close = rest.find('`', at + 1);
                if (close == std::string_view::npos) break;
                d.entry_points.emplace_back(rest.substr(at + 1, close - at - 1));
                at = close + 1;
            }
        } else if (starts_with(line, kData)) {
            d.data_file = std::string(trim(line.substr(kData.size())));
        }
    }
    return d;
}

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
    if (!entry.code) return std::nullopt;
    switch (*entry.code) {
        case 43:
            return probes_.library_not_loaded ? probes_.library_not_loaded() : std::nullopt;
        case 44:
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
    // A name over 49 characters is refused before anything is opened.
    for (const auto& a : d->arguments) {
        if (!contains(a.meaning, "at most 49 characters")) continue;
        if (a.position < 1 || static_cast<std::size_t>(a.position) > args_.size()) continue;
        const std::string& value = args_[static_cast<std::size_t>(a.position) - 1];
        if (value.size() > 49) {
            const std::string what = a.meaning.substr(0, a.meaning.find(':'));
            return "argument " + std::to_string(a.position) + " (" + what + ") has " + std::to_string(value.size()) +
                   " characters: the tool takes at most 49 and refuses a longer one";
        }
    }
    if (!contains(d->when_48, "the data file cannot be opened") || !probes_.file_problem) return std::nullopt;
    for (const auto& a : d->arguments) {
        if (!starts_with(a.meaning, "file:")) continue;
        const bool given = a.position >= 1 && static_cast<std::size_t>(a.position) <= args_.size();
        const std::string name = given ? args_[static_cast<std::size_t>(a.position) - 1] : a.default_value;
        if (name.empty()) return std::nullopt;
        const bool reading = contains(d->data_file, "read, ") || contains(d->data_file, " read (");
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
        if (starts_with(a.meaning, "type:")) type_arg = &a;
        if (starts_with(a.meaning, "number:")) number_arg = &a;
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
    if (type != 'S' && type != 'T') return std::nullopt;

    const auto reading = read_parameters(form_, probes_.parameter_file ? probes_.parameter_file() : std::nullopt);
    if (!reading || reading->entries.empty()) return std::nullopt;
    std::set<int> held;
    for (const auto& e : reading->entries) held.insert(type == 'S' ? e.section : e.terminal);
    if (held.count(number) != 0) return std::nullopt;
    const char* kind = type == 'S' ? "section" : "terminal";
    std::string hint = std::string("destination ") + type + " " + std::to_string(number) + ": PARGAT.INI's table has no " +
                       kind + " " + std::to_string(number) + "; its " + kind + "s are " + joined(held);
    if (reading->entries.size() == 1 && reading->entries[0].master == 2) {
        hint += " (there is no [TABLE]: only the gateway address is registered, as section 100, terminal 100)";
    }
    return hint;
}

std::optional<std::string> Hints::connection_hint() {
    const auto reading = read_parameters(form_, probes_.parameter_file ? probes_.parameter_file() : std::nullopt);
    if (!reading || reading->code != 0) return std::nullopt;
    const qk::GatewayParams& p = reading->params;
    return std::string("the connection was tried with gateway address \"") + p.ip_desti + "\", gateway port " +
           std::to_string(p.port_desti) + ", local port " + std::to_string(p.port_local) +
           " (IP_DESTI, PORT_DESTI, PORT_LOCAL of PARGAT.INI)";
}

}  // namespace qkrun
