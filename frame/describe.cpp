// The tool's reference entry, printed instead of a run when QK_DESCRIBE asks
// for it (Markdown, a manual page or facts for programs) and, as plain text,
// by --help: one entry, four renderings. The frame's share comes from the
// tool's ToolInfo and the linked frame revision (log form, run form,
// parameter reader, message texts); the family step's share comes from the
// member it was handed (set_describer). Nothing here touches a file, the
// parameter file or the gateway library.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qk/frame.h"
#include "qk/reference_text.h"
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
    std::string text;  // quoted, as the Markdown cell shows it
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

// The text of a code alone, without quotes and line end: "Unable to open port".
std::string bare_text(const Row& row) {
    std::string t = row.text;
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\\n") == 0) t.resize(t.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '|') continue;
        out += t[i];
    }
    return out;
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

// The names the tool binds from the library, in the order it binds them.
std::vector<std::string> entry_point_names() {
    if (revision::kRevision.run.binds_data_function_only) return {qk_tool.data_function};
    std::vector<std::string> names = {"opensocket", "closesockets", qk_tool.data_function, "settimeouts", "setdebug",
                                      "AddIPRelTableEntry"};
    if (qk_tool.counts_ticket_lines) names.emplace_back("NLinVolcToRead");
    return names;
}

std::string entry_points() {
    const std::vector<std::string> names = entry_point_names();
    if (revision::kRevision.run.binds_data_function_only) return "`" + names.front() + "` alone";
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "`" : ", `") + n + "`";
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

// The word that names an argument: its meaning up to the first ':'.
std::string argument_word(const ReferenceArgument& a) {
    std::string word;
    for (const char c : a.meaning) {
        if (c == ' ' || c == ',' || c == '(' || c == ':') break;
        word += c;
    }
    return word;
}

std::string usage(const Reference& r) {
    std::string s = qk_tool.name;
    for (const auto& a : r.arguments) s += " [" + argument_word(a) + "]";
    return s;
}

// One entry of the reference, as the tool describes itself.
struct Entry {
    std::string usage;
    Reference reference;
    std::vector<std::pair<std::string, std::string>> facts;  // label, text
    std::vector<Row> codes;
    bool data_file_code = false;  // 48 is logged when its own data file cannot be opened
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
        if (c.data_file_open) e.data_file_code = true;
    }
    add_frame_codes_after(e.codes);
    return e;
}

// The codes grouped by when they are logged, in the order they first come:
// one group per distinct "when".
struct CodeGroup {
    std::vector<std::string> codes;
    std::string when;
};

std::vector<CodeGroup> code_groups(const Entry& e) {
    std::vector<CodeGroup> groups;
    for (const Row& row : e.codes) {
        bool found = false;
        for (CodeGroup& g : groups) {
            if (g.when == row.when) {
                g.codes.push_back(row.code);
                found = true;
                break;
            }
        }
        if (!found) groups.push_back({{row.code}, row.when});
    }
    return groups;
}

const char* direction_words(Direction d, bool arrow) {
    switch (d) {
        case Direction::ScaleToFile: return arrow ? "scale \u2192 file" : "scale -> file";
        case Direction::FileToScale: return arrow ? "file \u2192 scale" : "file -> scale";
        case Direction::Command: return "command";
        case Direction::ScaleToFileOrCommand: return arrow ? "scale \u2192 file, or command" : "scale -> file, or command";
    }
    return "";
}

const char* frame_word() {
    switch (qk_tool.frame) {
        case Frame::Current: return "current";
        case Frame::EarlierModem: return "earlier-modem";
        case Frame::EarlierPass: return "earlier-pass";
    }
    return "";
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
    out += "\nCodes it can log (their texts: [code table](#codes-and-their-texts)):\n\n";
    for (const CodeGroup& g : code_groups(e)) {
        std::string codes;
        for (const std::string& c : g.codes) {
            codes += (codes.empty() ? "" : ", ") + ("[" + c + "](#" + reference::code_anchor(c) + ")");
        }
        out += "- " + codes + ": " + g.when + "\n";
    }
    return out + "\n";
}

// The manual page, section 1.
std::string man_page(const Entry& e) {
    using reference::roff;
    const Reference& r = e.reference;
    const std::string name = qk_tool.name;
    std::string out = ".\\\" Printed by " + name + " itself (QK_DESCRIBE=man): do not edit.\n";
    out += ".TH " + name + " 1 \"\" \"" + about::kSuite + " " + about::kVersion + "\" \"Scale tools\"\n";
    std::string what = r.summary;
    if (!what.empty() && what.back() == '.') what.pop_back();
    if (!what.empty()) what[0] = static_cast<char>(what[0] - 'A' + 'a');
    out += ".SH NAME\n" + name + " \\- " + roff(what) + "\n";
    out += ".SH SYNOPSIS\n.B " + name + "\n";
    for (const auto& a : r.arguments) out += ".RI [ " + argument_word(a) + " ]\n";
    out += ".br\n.B " + name + "\n.BR \\-\\-help \" | \" \\-\\-version\n";
    out += ".SH DESCRIPTION\n" + roff(r.summary) + "\n.PP\n";
    out += roff(std::string("The tool reads `PARGAT.INI` in the working folder (and creates it with a default text "
                            "when it is missing), loads the gateway library PortalLib, makes its one transfer and "
                            "ends with exit status 0 whatever happened: every outcome is a line of the log `") +
                revision::kRevision.log.file_name + "` in the working folder. A missing argument keeps its default; "
                "further arguments are ignored; numbers are read like C's atoi (no digits: 0).") + "\n";
    out += ".PP\nMoves: " + roff(r.moves) + " (" + roff(direction_words(r.direction, true)) + ").\n";
    if (!r.arguments.empty()) {
        out += ".SH ARGUMENTS\n";
        for (const auto& a : r.arguments) {
            out += ".TP\n.B " + std::to_string(a.position) + "\n" + roff(a.meaning);
            if (!a.default_value.empty()) out += ". Default: " + roff(a.default_value);
            out += ".\n";
        }
    }
    out += ".SH BEHAVIOUR\n";
    for (const auto& [label, text] : e.facts) out += ".TP\n.B " + roff(label) + "\n" + roff(text) + "\n";
    out += ".SH CODES\nThe codes it can log, and when; their texts are in\n.BR qktools (7).\n";
    for (const CodeGroup& g : code_groups(e)) {
        std::string codes;
        for (const std::string& c : g.codes) codes += (codes.empty() ? "" : ", ") + roff("`" + c + "`");
        out += ".TP\n" + codes + "\n" + roff(g.when) + "\n";
    }
    out += ".SH EXIT STATUS\n0, always: the outcome is in the log.\n.BR qkrun (1)\n"
           "runs a tool and turns what it logged into an exit status for scripts.\n";
    out += ".SH FILES\n.TP\n.B PARGAT.INI\nthe gateway parameters and the relation table, in the working folder; check it "
           "with\n.BR qkini (1).\n.TP\n.B " + std::string(revision::kRevision.log.file_name) +
           "\nthe error log, in the working folder (Windows\\-1252 text).\n";
    out += ".SH SEE ALSO\n.BR qkrun (1),\n.BR qkini (1),\n.BR qktools (7)\n";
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
    using reference::plain;
    using reference::wrapped;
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
    std::string moves = "Moves: ";
    moves += plain(r.moves);
    moves += " (";
    moves += direction_words(r.direction, false);
    moves += ')';
    out += wrapped(moves, 2);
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

// The entry as `key: value` lines for programs (docs/behaviour.md lists the
// keys). Values are one line each; summary and moves keep their Markdown
// `code` marks, the rest is plain.
std::string facts(const Entry& e) {
    using reference::plain;
    const Reference& r = e.reference;
    std::string out;
    auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += ": ";
        out += value;
        out += '\n';
    };
    line("tool", qk_tool.name);
    line("version", std::string(about::kSuite) + " " + about::kVersion);
    line("frame", frame_word());
    line("log", revision::kRevision.log.file_name);
    line("direction", r.direction == Direction::ScaleToFile        ? "scale-to-file"
                      : r.direction == Direction::FileToScale      ? "file-to-scale"
                      : r.direction == Direction::Command          ? "command"
                                                                   : "scale-to-file-or-command");
    line("summary", r.summary);
    line("moves", r.moves);
    line("data-function", qk_tool.data_function);
    line("call", plain(r.call_form));
    std::string bound;
    for (const std::string& n : entry_point_names()) {
        if (!bound.empty()) bound += ' ';
        bound += n;
    }
    line("entry-points", bound);
    for (const auto& a : r.arguments) {
        std::string v = std::to_string(a.position) + " " + argument_word(a);
        if (!a.default_value.empty()) {
            v += ' ';
            v += plain(a.default_value);
        }
        line("argument", v);
        if (a.max_length != 0) line("argument-limit", std::to_string(a.position) + " " + std::to_string(a.max_length));
    }
    line("data-file", r.data_file.empty() ? std::string() : std::string(run.file_name));
    line("data-file-mode", r.data_file_mode);
    if (e.data_file_code) line("data-file-code", std::to_string(kFileOpen));
    for (const Row& row : e.codes) line("code", row.code + " " + bare_text(row));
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

namespace {

enum class Form { none, markdown, man, facts };

Form asked_form() {
    const char* v = std::getenv("QK_DESCRIBE");
    if (v == nullptr) return Form::none;
    if (std::strcmp(v, "1") == 0) return Form::markdown;
    if (std::strcmp(v, "man") == 0) return Form::man;
    if (std::strcmp(v, "facts") == 0) return Form::facts;
    return Form::none;
}

}  // namespace

bool describe_requested() { return asked_form() != Form::none; }

int describe_tool(int, char**) {
    const Entry e = make_entry();
    switch (asked_form()) {
        case Form::man: print(man_page(e)); break;
        case Form::facts: print(facts(e)); break;
        case Form::markdown:
        case Form::none: print(markdown(e)); break;
    }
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
