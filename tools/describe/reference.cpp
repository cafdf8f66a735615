// qk_reference: assembles the user's reference from what the programs say
// about themselves, so that no description is written twice:
//
//   docs/tools.md            the index (one row per tool, by family), the one
//                            table of the codes and their texts, then every
//                            tool's entry (QK_DESCRIBE=1)
//   docs/tools.txt           the same entries as plain text (TOOL --help), for
//                            platforms without manual pages
//   docs/man/man1/TOOL.1     every tool's manual page (QK_DESCRIBE=man)
//   docs/man/man1/qkrun.1, qkini.1, portalemu.1
//                            the companions' pages, from their --help
//   docs/man/man7/qktools.7  the overview: the tools by family and the codes
//
// The index and the code table come from each tool's facts
// (QK_DESCRIBE=facts). Run by the build (target tools_reference) to rewrite
// the files, and by the test tools_reference_current with --check, which
// fails while a committed file differs from what the programs say.
//
//   qk_reference BIN DOCS SCRATCH [--check] TITLES family/TOOL...
//
// BIN holds the programs, DOCS is the docs/ folder, SCRATCH a folder of the
// build's (with --check it receives the texts that differ). TITLES is
// "family=Title|family=Title..." in the order of the sections.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qk/reference_text.h"
#include "qk/version.h"

namespace fs = std::filesystem;
using qk::reference::roff;

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "qk_reference: " << why << "\n";
    std::exit(1);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) fail("cannot write " + p.string());
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// What a program prints on standard output, run with the environment
// setting `environment` (empty: none) and the arguments given.
std::string output_of(const fs::path& scratch, const std::string& environment, const fs::path& program,
                      const std::string& arguments = "") {
    const fs::path out = scratch / "output.txt";
    std::string command = environment.empty() ? std::string() : environment + " ";
    command += quoted(program.string());
    if (!arguments.empty()) command += " " + arguments;
    command += " </dev/null >" + quoted(out.string());
    const int rc = std::system(command.c_str());
    if (rc != 0) fail(command + " ended with status " + std::to_string(rc));
    return read_file(out);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// ---- One tool, as it describes itself -----------------------------------------------

struct Tool {
    std::string family;
    std::string name;
    std::string entry;  // Markdown
    std::string man;    // manual page
    std::string help;   // --help
    std::multimap<std::string, std::string> facts;
    std::vector<std::pair<std::string, std::string>> codes;  // code, text

    std::string fact(const std::string& key) const {
        const auto it = facts.find(key);
        if (it == facts.end()) fail(name + " states no " + key);
        return it->second;
    }
};

Tool describe(const fs::path& bin, const fs::path& scratch, const std::string& family, const std::string& name) {
    Tool t{family, name, {}, {}, {}, {}, {}};
    const fs::path program = bin / name;
    t.entry = output_of(scratch, "QK_DESCRIBE=1", program);
    t.man = output_of(scratch, "QK_DESCRIBE=man", program);
    t.help = output_of(scratch, "", program, "--help");
    for (const std::string& line : lines_of(output_of(scratch, "QK_DESCRIBE=facts", program))) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos) {
            if (!line.empty() && line.back() == ':') t.facts.emplace(line.substr(0, line.size() - 1), "");
            continue;
        }
        const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
        if (key == "code") {
            const auto space = value.find(' ');
            t.codes.emplace_back(value.substr(0, space), space == std::string::npos ? "" : value.substr(space + 1));
        } else {
            t.facts.emplace(key, value);
        }
    }
    if (!starts_with(t.entry, "## " + name + "\n")) fail(name + " gave no reference entry");
    if (t.fact("tool") != name) fail(name + " calls itself " + t.fact("tool"));
    return t;
}

std::string anchor(const std::string& heading) {
    std::string out;
    for (const char c : heading) {
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out += c;
        else if (c == ' ') out += '-';
    }
    return out;
}

std::string direction_words(const std::string& fact, bool arrow) {
    const std::string to = arrow ? " \u2192 " : " -> ";
    if (fact == "scale-to-file") return "scale" + to + "file";
    if (fact == "file-to-scale") return "file" + to + "scale";
    if (fact == "scale-to-file-or-command") return "scale" + to + "file, or command";
    return fact;
}

// ---- The code table -------------------------------------------------------------------
// One row per code that any tool can log; one text column per form of the
// log (the current frame's, and each earlier revision's with its tools).

struct CodeTable {
    std::vector<std::string> forms;                         // frame words, current first
    std::map<std::string, std::vector<std::string>> tools;  // form -> its tools
    std::map<std::string, std::map<std::string, std::string>> text;  // code -> form -> text

    static long order(const std::string& code) { return code == "other" ? 1L << 40 : std::stol(code); }

    std::vector<std::string> codes() const {
        std::vector<std::string> c;
        for (const auto& [code, by_form] : text) c.push_back(code);
        std::sort(c.begin(), c.end(), [](const std::string& a, const std::string& b) { return order(a) < order(b); });
        return c;
    }

    std::string heading(const std::string& form) const {
        if (form == "current") return "every other tool";
        std::string names;
        for (const auto& n : tools.at(form)) names += (names.empty() ? "" : ", ") + n;
        return names;
    }
};

CodeTable code_table(const std::vector<Tool>& all) {
    CodeTable t;
    t.forms.push_back("current");
    for (const Tool& tool : all) {
        const std::string form = tool.fact("frame");
        if (std::find(t.forms.begin(), t.forms.end(), form) == t.forms.end()) t.forms.push_back(form);
        t.tools[form].push_back(tool.name);
        for (const auto& [code, text] : tool.codes) {
            auto& cell = t.text[code][form];
            if (!cell.empty() && cell != text) fail(tool.name + " logs " + code + " as \"" + text + "\", others as \"" + cell + "\"");
            cell = text;
        }
    }
    return t;
}

std::string md_cell(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

// ---- docs/tools.md ----------------------------------------------------------------------

using Titles = std::vector<std::pair<std::string, std::string>>;

std::string tools_md(const std::vector<Tool>& all, const Titles& titles, const CodeTable& codes) {
    std::string out = "# Tool reference\n\n";
    out += "<!-- Generated from the tools themselves: do not edit. Regenerate with\n"
           "     cmake --build <build folder> --target tools_reference -->\n\n";
    out += "The " + std::to_string(all.size()) + " tools by family: what each moves, which way, its default data "
           "file and its gateway call. A name leads to the tool's entry; [the codes](#codes-and-their-texts) "
           "they log are below the index. Run a tool through [qkrun](qkrun.md) in scripts; check PARGAT.INI with "
           "[qkini](qkini.md).\n\n";
    for (const auto& [family, title] : titles) {
        out += "**" + title + "**\n\n| tool | direction | what it moves | default data file | gateway call |\n"
               "|---|---|---|---|---|\n";
        for (const Tool& t : all) {
            if (t.family != family) continue;
            const std::string file = t.fact("data-file");
            out += "| [" + t.name + "](#" + anchor(t.name) + ") | " + direction_words(t.fact("direction"), true) +
                   " | " + md_cell(t.fact("moves")) + " | " + (file.empty() ? "—" : "`" + file + "`") + " | `" +
                   md_cell(t.fact("call")) + "` |\n";
        }
        out += "\n";
    }
    out += "# Codes and their texts\n\n"
           "Every line of the log carries one of these codes and its text (Windows-1252 in the log, each line "
           "ended by CR LF). The tools on the earlier frame write their own texts into the same log. Which codes "
           "a tool can log, and when, is in its entry; a dash: no tool of that column logs the code.\n\n";
    out += "| code |";
    for (const auto& form : codes.forms) out += " text logged by " + codes.heading(form) + " |";
    out += "\n|---|";
    for (std::size_t i = 0; i < codes.forms.size(); ++i) out += "---|";
    out += "\n";
    for (const std::string& code : codes.codes()) {
        out += "| <a id=\"" + qk::reference::code_anchor(code) + "\"></a>" + code + " |";
        const auto& by_form = codes.text.at(code);
        for (const auto& form : codes.forms) {
            const auto it = by_form.find(form);
            out += " " + (it == by_form.end() ? std::string("—") : "\"" + md_cell(it->second) + "\"") + " |";
        }
        out += "\n";
    }
    out += "\n\"other\" stands for any code without a text of its own; NN is the code.\n\n";
    out += "# How to read an entry\n\n"
           "Every tool reads PARGAT.INI in the working folder, loads the gateway library PortalLib, logs to "
           "\"ordenes.err\" and ends with exit status 0; [qkrun](qkrun.md) runs a tool and turns what it logged "
           "into an exit status for scripts. Numbers are read like C's atoi (no digits: 0); a missing argument "
           "keeps its default. `TOOL --help` prints the same entry as plain text, and `man TOOL` shows it as a "
           "manual page.\n\n";
    for (const auto& [family, title] : titles) {
        out += "# " + title + "\n\n";
        for (const Tool& t : all) {
            if (t.family == family) out += t.entry;
        }
    }
    while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
    return out;
}

// ---- docs/tools.txt ---------------------------------------------------------------------

std::string tools_txt(const std::vector<Tool>& all, const Titles& titles) {
    std::string out = "Scale tools " + std::string(qk::about::kVersion) +
                      ": the reference of every tool, as TOOL --help prints it.\n"
                      "Generated from the tools themselves; tools.md holds the same with the code table.\n";
    for (const auto& [family, title] : titles) {
        out += "\n" + title + "\n" + std::string(title.size(), '=') + "\n";
        for (const Tool& t : all) {
            if (t.family != family) continue;
            out += "  " + t.name + std::string(t.name.size() < 12 ? 12 - t.name.size() : 1, ' ') +
                   direction_words(t.fact("direction"), false) + ": " + qk::reference::plain(t.fact("moves")) + "\n";
        }
    }
    for (const Tool& t : all) out += "\n" + std::string(79, '-') + "\n" + t.help;
    return out;
}

// ---- qktools(7) -------------------------------------------------------------------------

std::string man_head(const std::string& name, int section) {
    std::string upper;
    for (const char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return ".TH " + upper + " " + std::to_string(section) + " \"\" \"" + qk::about::kSuite + " " +
           qk::about::kVersion + "\" \"Scale tools\"\n";
}

std::string overview(const std::vector<Tool>& all, const Titles& titles, const CodeTable& codes) {
    std::string out = ".\\\" Generated from the tools themselves by qk_reference: do not edit.\n";
    out += man_head("qktools", 7);
    out += ".SH NAME\nqktools \\- console tools that move data between a back\\-office PC and retail weighing scales\n";
    out += ".SH DESCRIPTION\n" +
           roff("Each of the " + std::to_string(all.size()) + " tools does one command and ends: it downloads the "
                "records of one kind from a scale or the scales of a section into a data file, uploads a data "
                "file's records, transfers a logo, format image or label, copies scale memory, reads the totals "
                "tickets, sends a command, or reads or sends the modem configuration. All traffic goes through the "
                "gateway library PortalLib, loaded from the tools' own folder first. Every tool reads `PARGAT.INI` "
                "in the working folder and reports every outcome as a line of the log `ordenes.err` there; its "
                "exit status is always 0.") +
           "\n.PP\n" +
           roff("Arguments are positional; a missing one keeps its default, further ones are ignored. Most tools "
                "start with the destination: `S` and a section number (every scale of the section; a download "
                "reads the section's master) or `T` and a terminal number (one scale). Each tool's page gives its "
                "arguments, its data file, its gateway call and the codes it can log; `TOOL --help` prints the "
                "same.") +
           "\n";
    out += ".SH TOOLS\n";
    for (const auto& [family, title] : titles) {
        out += ".SS " + roff(title) + "\n";
        for (const Tool& t : all) {
            if (t.family != family) continue;
            const std::string file = t.fact("data-file");
            out += ".TP\n.BR " + t.name + " (1)\n" + roff(direction_words(t.fact("direction"), true) + ": " +
                                                          t.fact("moves"));
            if (!file.empty()) out += roff("; default data file `" + file + "`");
            out += roff("; `" + t.fact("call") + "`") + "\n";
        }
    }
    out += ".SH CODES\n" +
           roff("The codes of the log and their texts. The tools on the earlier frame write their own texts into "
                "the same log:") +
           "\n";
    for (std::size_t i = 1; i < codes.forms.size(); ++i) {
        out += roff(codes.heading(codes.forms[i])) + (i + 1 < codes.forms.size() ? ",\n" : "\n");
    }
    out += roff("(shown after the text of every other tool). \"other\" stands for any code without a text of its "
                "own; NN is the code.") +
           "\n";
    for (const std::string& code : codes.codes()) {
        out += ".TP\n.B " + roff(code) + "\n";
        const auto& by_form = codes.text.at(code);
        std::string cell;
        for (const auto& form : codes.forms) {
            const auto it = by_form.find(form);
            if (it == by_form.end()) continue;
            if (!cell.empty()) cell += "; " + codes.heading(form) + ": ";
            else if (form != "current") cell += codes.heading(form) + ": ";
            cell += "\"" + it->second + "\"";
        }
        out += roff(cell) + "\n";
    }
    out += ".SH FILES\n.TP\n.B PARGAT.INI\n" +
           roff("the gateway parameters and the relation table of sections, terminals and addresses; created with "
                "a default text by the first tool that finds it missing; check it with") +
           "\n.BR qkini (1).\n.TP\n.B ordenes.err\n" +
           roff("the append-only error log, Windows-1252 text with CR LF line ends; read it with") +
           "\n.BR qkrun (1)\n" + roff("in scripts.") + "\n";
    out += ".SH SEE ALSO\n.BR qkrun (1),\n.BR qkini (1),\n.BR portalemu (1),\n";
    for (const Tool& t : all) out += ".BR " + t.name + " (1)" + (&t == &all.back() ? "\n" : ",\n");
    return out;
}

// ---- The companions' pages, from their --help ----------------------------------------------

std::string verbatim(const std::string& text) {
    std::string out = ".nf\n";
    for (const std::string& line : lines_of(text)) out += roff(line) + "\n";
    return out + ".fi\n";
}

// The first sentence of a text, its first letter in lower case, for NAME.
std::string first_sentence(const std::string& text) {
    std::string flat;
    for (const char c : text) flat += c == '\n' ? ' ' : c;
    auto end = flat.find(". ");
    if (end == std::string::npos) end = flat.find_last_of('.');
    std::string s = flat.substr(0, end);
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

std::string companion_page(const fs::path& bin, const fs::path& scratch, const std::string& name,
                           const std::string& details) {
    const std::string help = output_of(scratch, "", bin / name, "--help");
    std::vector<std::string> lines = lines_of(help);
    if (lines.empty() || !starts_with(lines[0], "usage: " + name)) fail(name + " --help gives no usage line");
    std::string synopsis = lines[0].substr(7 + name.size());
    // A roff text line that starts with a blank breaks the line there.
    synopsis.erase(0, synopsis.find_first_not_of(' '));
    std::string rest;
    for (std::size_t i = 1; i < lines.size(); ++i) rest += lines[i] + "\n";
    while (!rest.empty() && rest[0] == '\n') rest.erase(0, 1);

    std::string out = ".\\\" Generated from " + name + " --help by qk_reference: do not edit.\n";
    out += man_head(name, 1);
    out += ".SH NAME\n" + name + " \\- " + roff(first_sentence(rest)) + "\n";
    out += ".SH SYNOPSIS\n.B " + name + "\n" + roff("`" + synopsis + "`") + "\n";
    out += ".SH DESCRIPTION\n" + verbatim(rest);
    // A program with commands: each command's own --help.
    std::string commands;
    for (const std::string& line : lines) {
        if (line.size() > 4 && starts_with(line, "  ") && line[2] >= 'a' && line[2] <= 'z') {
            const std::string word = line.substr(2, line.find(' ', 2) - 2);
            if (word.find('-') == 0) continue;
            commands += ".SS " + roff(word) + "\n" + verbatim(output_of(scratch, "", bin / name, word + " --help"));
        }
    }
    if (!commands.empty()) out += ".SH COMMANDS\n" + commands;
    out += ".PP\n" + roff(details) + "\n";
    out += ".SH SEE ALSO\n";
    for (const char* other : {"qkrun", "qkini", "portalemu"}) {
        if (name != other) out += ".BR " + std::string(other) + " (1),\n";
    }
    out += ".BR qktools (7)\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) fail("usage: qk_reference BIN DOCS SCRATCH [--check] TITLES family/TOOL...");
    const fs::path bin = argv[1];
    const fs::path docs = argv[2];
    const fs::path out_root = argv[3];  // --check: where the differing texts go
    int next = 4;
    const bool check = std::string(argv[next]) == "--check";
    if (check) ++next;
    if (next >= argc) fail("no titles");
    Titles titles;
    {
        std::istringstream in(argv[next++]);
        std::string item;
        while (std::getline(in, item, '|')) {
            const auto eq = item.find('=');
            if (eq == std::string::npos) fail("a title is family=Title: " + item);
            titles.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        }
    }
    fs::remove_all(out_root);
    const fs::path scratch = out_root / "run";
    fs::create_directories(scratch);

    std::vector<Tool> all;
    for (int i = next; i < argc; ++i) {
        const std::string entry = argv[i];
        const auto slash = entry.find('/');
        if (slash == std::string::npos) fail("a tool is family/NAME: " + entry);
        all.push_back(describe(bin, scratch, entry.substr(0, slash), entry.substr(slash + 1)));
    }
    const CodeTable codes = code_table(all);

    std::map<fs::path, std::string> files;  // relative to docs/
    files["tools.md"] = tools_md(all, titles, codes);
    files["tools.txt"] = tools_txt(all, titles);
    for (const Tool& t : all) files[fs::path("man/man1") / (t.name + ".1")] = t.man;
    files["man/man7/qktools.7"] = overview(all, titles, codes);
    files["man/man1/qkrun.1"] = companion_page(bin, scratch, "qkrun",
        "The full description, with examples for sh and cmd: `qkrun.md` in the documentation "
        "(share/doc/qktools/docs).");
    files["man/man1/qkini.1"] = companion_page(bin, scratch, "qkini",
        "The traps of the format and the JSON report: `qkini.md` in the documentation (share/doc/qktools/docs).");
    files["man/man1/portalemu.1"] = companion_page(bin, scratch, "portalemu",
        "The emulator's state folder, settings, fault plan and journal: `emulator.md` in the documentation "
        "(share/doc/qktools/docs).");
    fs::remove_all(scratch);

    if (!check) {
        // Pages of programs that no longer exist go.
        if (fs::exists(docs / "man")) {
            for (const auto& f : fs::recursive_directory_iterator(docs / "man")) {
                if (f.is_regular_file() && !files.count(fs::relative(f.path(), docs))) fs::remove(f.path());
            }
        }
        for (const auto& [rel, text] : files) write_file(docs / rel, text);
        std::cout << "qk_reference: wrote docs/tools.md, docs/tools.txt and " << files.size() - 2
                  << " manual pages in " << docs.string() << "\n";
        return 0;
    }

    std::vector<std::string> stale;
    for (const auto& [rel, text] : files) {
        if (!fs::exists(docs / rel) || read_file(docs / rel) != text) {
            write_file(out_root / rel, text);
            stale.push_back(rel.string());
        }
    }
    if (fs::exists(docs / "man")) {
        for (const auto& f : fs::recursive_directory_iterator(docs / "man")) {
            if (f.is_regular_file() && !files.count(fs::relative(f.path(), docs))) {
                stale.push_back(fs::relative(f.path(), docs).string() + " (no program describes it)");
            }
        }
    }
    if (!stale.empty()) {
        std::cerr << "qk_reference: these files differ from what the programs say (the new texts are in "
                  << out_root.string() << "):\n";
        for (const auto& s : stale) std::cerr << "  docs/" << s << "\n";
        std::cerr << "Regenerate them: cmake --build <build folder> --target tools_reference\n";
        return 1;
    }
    std::cout << "qk_reference: docs/tools.md, docs/tools.txt and " << files.size() - 2
              << " manual pages match the programs\n";
    return 0;
}
