// The tool's reference entry, printed instead of a run when QK_DESCRIBE=1 is
// set. The frame's share comes from the tool's ToolInfo and the linked frame
// revision (log form, run form, parameter reader, message texts); the family step's
// share comes from the member it was handed (set_describer). Nothing here
// touches a file, the parameter file or the gateway library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qk/frame.h"
#include "qk/text.h"
#include "qk/version.h"
#include "revision.h"

namespace qk {
namespace {

Describer describer = nullptr;

// The results of the gateway that have a text of their own in the current
// table; any other code is logged with the generic text.
constexpr int kGatewayResults[] = {-1, 3, 8, 9, 14, 21, 30};

// A message text for a table cell: quoted, the line end shown as \n.
std::string quoted_text(int code) {
    // Windows-1252 in the log, UTF-8 on the Markdown page.
    const std::string utf8 = text::cp1252_to_utf8(message_text(code));
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '\n') out += "\\n";
        else if (c == '|') out += "\\|";
        else out += c;
    }
    return out + "\"";
}

struct Row {
    std::string code;
    std::string text;
    std::string when;
};

void add_code(std::vector<Row>& rows, int code, const std::string& when) {
    const std::string key = std::to_string(code);
    for (Row& r : rows) {
        if (r.code == key) {
            if (r.when.find(when) == std::string::npos) r.when += "; " + when;
            return;
        }
    }
    rows.push_back({key, quoted_text(code), when});
}

void add_gateway_codes(std::vector<Row>& rows, const std::string& when) {
    for (const int code : kGatewayResults) add_code(rows, code, when);
    // Any other code: the generic text, shown with NN for the code.
    std::string generic = quoted_text(99);
    if (const auto at = generic.find("99"); at != std::string::npos) generic.replace(at, 2, "NN");
    for (Row& r : rows) {
        if (r.code == "other") {
            if (r.when.find(when) == std::string::npos) r.when += "; " + when;
            return;
        }
    }
    rows.push_back({"other", generic, when});
}

std::string entry_points() {
    if (revision::kRevision.run.binds_data_function_only) return std::string("`") + qk_tool.data_function + "` alone";
    std::string s = "`opensocket`, `closesockets`, `" + std::string(qk_tool.data_function) +
                    "`, `settimeouts`, `setdebug`, `AddIPRelTableEntry`";
    if (qk_tool.counts_ticket_lines) s += ", `NLinVolcToRead`";
    return s;
}

std::string connection() {
    if (!revision::kRevision.run.opens_connection) return "none: the data function is called without opensocket";
    std::string s = "setdebug(1,1,1,1) when DEBUG is not 0; settimeouts(TIMEOUT x 1000, REINTENTS, -1, ";
    s += qk_tool.timeout_mode == TimeoutMode::Two ? "2" : "11 when DISPLAY is 1, else 0";
    s += "); opensocket(IP_DESTI, PORT_LOCAL, PORT_DESTI, ";
    switch (qk_tool.socket_count) {
        case SocketCount::Twelve: s += "12"; break;
        case SocketCount::Twenty: s += "20"; break;
        case SocketCount::Ingredients: s += "INGREDIENTS"; break;
    }
    s += "). If it cannot be opened: ";
    switch (qk_tool.open_failure) {
        case OpenFailure::LogSkipClose: s += "46 is logged, closesockets is not called"; break;
        case OpenFailure::LogThenClose: s += "46 is logged, closesockets is still called"; break;
    }
    s += ". closesockets after the transfer";
    return s;
}

void add_frame_codes_before(std::vector<Row>& rows) {
    add_code(rows, kLibraryLoad, "the gateway library cannot be loaded (44 follows)");
    add_code(rows, kFunctionLoad, "the library cannot be loaded, or an entry point is missing");
    if (const int code = revision::kRevision.run.parameter_failure_code; code != 0) {
        add_code(rows, code, "any failure of the parameter file PARGAT.INI");
        return;
    }
    const revision::ReaderForm& reader = revision::kReader;
    for (std::size_t i = 0; i < reader.code_count; ++i) add_code(rows, reader.codes[i], "parameter file PARGAT.INI");
}

void add_frame_codes_after(std::vector<Row>& rows) {
    if (revision::kRevision.run.opens_connection) {
        add_code(rows, kPort, "opensocket failed");
        add_code(rows, kPort, "closesockets failed");
    }
    add_code(rows, kLibraryUnload, "the library cannot be unloaded");
}

std::string usage(const Reference& r) {
    std::string s = qk_tool.name;
    for (const auto& a : r.arguments) {
        std::string word;
        for (const char c : a.meaning) {
            if (c == ' ' || c == ',' || c == '(' || c == ':') break;
            word += c;
        }
        s += " [" + word + "]";
    }
    return s;
}

// One entry of the reference, as the tool describes itself; rendered as a
// Markdown section of docs/tools.md or as the plain text of --help.
struct Entry {
    std::string usage;
    Reference reference;
    std::vector<std::pair<std::string, std::string>> facts;  // label, text
    std::vector<Row> codes;
};

Entry make_entry() {
    // The hooks that only set the run state: the defaults step, and the
    // argument step with no argument (so the defaults stay).
    set_defaults();
    char name[64];
    std::snprintf(name, sizeof name, "%s", qk_tool.name);
    char* no_arguments[] = {name, nullptr};
    parse_arguments(1, no_arguments);
    Entry e;
    e.reference = describer != nullptr ? describer() : Reference{};
    const Reference& r = e.reference;
    e.usage = usage(r);
    e.facts = {
        {"Data function", std::string("`") + qk_tool.data_function + "`: " + r.call},
        {"Entry points bound", entry_points()},
        {"Connection", connection()},
        {"Data file", r.data_file.empty() ? std::string("none") : r.data_file},
        {"Console (DISPLAY not 0)", r.console},
        {"Escape", r.escape},
        {"Log", revision::kRevision.log.described},
    };
    if (!r.notes.empty()) e.facts.emplace_back("Notes", r.notes);

    add_frame_codes_before(e.codes);
    for (const auto& c : r.codes) {
        if (c.code == kGatewayCodes) {
            add_gateway_codes(e.codes, c.when);
        } else {
            add_code(e.codes, c.code, c.when);
        }
    }
    add_frame_codes_after(e.codes);
    return e;
}

std::string markdown(const Entry& e) {
    const Reference& r = e.reference;
    std::string out = std::string("## ") + qk_tool.name + "\n\n";
    if (!r.summary.empty()) out += r.summary + "\n\n";
    out += "`" + e.usage + "`\n\n";
    if (!r.arguments.empty()) {
        out += "| position | meaning | default |\n|---|---|---|\n";
        for (const auto& a : r.arguments) {
            out += "| " + std::to_string(a.position) + " | " + a.meaning + " | " +
                   (a.default_value.empty() ? "—" : a.default_value) + " |\n";
        }
        out += "\nFurther arguments are ignored.\n\n";
    }
    for (const auto& [label, text] : e.facts) out += "- **" + label + ":** " + text + "\n";
    out += "\n| code | text logged | when |\n|---|---|---|\n";
    for (const Row& row : e.codes) out += "| " + row.code + " | " + row.text + " | " + row.when + " |\n";
    return out + "\n";
}

// Markdown's marks taken out for a console: `code` and \| lose their marks.
std::string plain(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`') continue;
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') continue;
        out += text[i];
    }
    return out;
}

// Words wrapped at width, every line after the first indented.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t width = 79) {
    std::string out, line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t word = end - start;
        if (!line.empty() && indent + line.size() + 1 + word > width) {
            out += line;
            out += '\n';
            out.append(indent, ' ');
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(text, start, word);
        start = end + 1;
    }
    out += line;
    return out;
}

// A quoted log text without its line end mark: "text\n" reads "text".
std::string without_line_end(const std::string& quoted) {
    const std::string mark = "\\n\"";
    if (quoted.size() < mark.size() || quoted.compare(quoted.size() - mark.size(), mark.size(), mark) != 0) {
        return quoted;
    }
    std::string out(quoted, 0, quoted.size() - mark.size());
    out += '"';
    return out;
}

std::string plain_text(const Entry& e) {
    const Reference& r = e.reference;
    std::string title = qk_tool.name;
    if (!r.summary.empty()) {
        title += " - ";
        title += plain(r.summary);
    }
    std::string out = wrapped(title, 2);
    out += "\n\nUsage: ";
    out += e.usage;
    out += '\n';
    if (!r.arguments.empty()) {
        out += "\nArguments (a missing one keeps its default; further ones are ignored):\n";
        for (const auto& a : r.arguments) {
            std::string line = std::to_string(a.position);
            line += "  ";
            line += plain(a.meaning);
            if (!a.default_value.empty()) {
                line += " (default ";
                line += plain(a.default_value);
                line += ')';
            }
            out += "  ";
            out += wrapped(line, 5);
            out += '\n';
        }
    }
    out += '\n';
    for (const auto& [label, value] : e.facts) {
        std::string line = label;
        line += ": ";
        line += plain(value);
        out += wrapped(line, 2);
        out += '\n';
    }
    out += "\nCodes it can log (text as stored in the log, then when):\n";
    for (const Row& row : e.codes) {
        if (row.code.size() < 5) out.append(5 - row.code.size(), ' ');
        out += row.code;
        out += "  ";
        std::string line = plain(without_line_end(row.text));
        line += ": ";
        line += plain(row.when);
        out += wrapped(line, 7);
        out += '\n';
    }
    std::string closing = "The tool ends with exit status 0 whatever happened: the outcome is in the log. ";
    closing += about::kSuite;
    closing += ' ';
    closing += about::kVersion;
    closing += '.';
    out += '\n';
    out += wrapped(closing, 0);
    out += '\n';
    return out;
}

// A console that takes UTF-8 by convention gets the text as it is; the
// Windows console gets the log's own bytes.
std::string for_console(const std::string& utf8_text) {
    if (qk::platform::consoles_take_utf8()) return utf8_text;
    std::string out;
    for (std::size_t i = 0; i < utf8_text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8_text[i]);
        if (c == 0xC2 || c == 0xC3) {
            if (i + 1 < utf8_text.size()) {
                const unsigned char next = static_cast<unsigned char>(utf8_text[++i]);
                out += static_cast<char>(c == 0xC2 ? next : next + 0x40);
            }
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '?';
        }
    }
    return out;
}

void print(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void set_describer(Describer d) { describer = d; }

bool describe_requested() {
    const char* v = std::getenv("QK_DESCRIBE");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

int describe_tool(int, char**) {
    print(markdown(make_entry()));
    return 0;
}

int print_usage() {
    print(for_console(plain_text(make_entry())));
    return 0;
}

int print_version() {
    print(std::string(qk_tool.name) + " (" + about::kSuite + ") " + about::kVersion + "\n");
    return 0;
}

}  // namespace qk
