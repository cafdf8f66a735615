// qkini [--json] [FILE]
//
// Shows what the tools read from the gateway parameter file PARGAT.INI in
// the current folder (or FILE), through the frame's own reader: the eight
// gateway values and each relation-table entry as it is registered, or the
// code a tool logs for the file; then the traps of the format that the file
// falls into. It never writes the file: a missing one is reported, not
// created. Exit status: 0 clean, 1 warnings only, 2 a tool logs an error for
// the file (or it cannot be read, or qkini was called wrongly).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "inicheck.h"
#include "qk/log_texts.h"
#include "qk/platform.h"
#include "qk/text.h"
#include "qk/version.h"
#include "runlog.h"

namespace {

// Returned only for a wrong call (unknown option, second file name); every other path returns the
// report's own status.
constexpr int kError = 2;

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qkini [--json] [FILE]\n"
                 "Shows what the tools read from PARGAT.INI in the current folder (or FILE): the\n"
                 "gateway values and the relation table as registered, or the code a tool logs;\n"
                 "then the traps of the format the file falls into. The file is never written.\n"
                 "  --json       the same as one JSON object on standard output\n"
                 "  --help, -h, -?, /?   this text;  --version   the version\n"
                 "Exit status: 0 clean, 1 warnings only, 2 a tool logs an error for the file.\n");
}

// Looks the code up in the earlier table when earlier is set, else the current one, and keeps the
// text minus its final character. With no match the result is a generic "Number Error: N", or
// "Numero de error: N" for the earlier table. A matching text one character long also comes out
// empty and falls back the same way.
std::string message(int code, bool earlier) {
    auto find = [code](const auto& table) -> std::string {
        for (const auto& m : table) {
            if (m.code == code) return std::string(m.text.substr(0, m.text.size() - 1));
        }
        return {};
    };
    std::string text = earlier ? find(qk::log_texts::kPass) : find(qk::log_texts::kCurrent);
    return text.empty() ? std::string(earlier ? "Numero de error: " : "Number Error: ") + std::to_string(code) : text;
}

// The whole file as a tool reads it: text mode, found whatever its letter case.
enum class Read { ok, missing, unreadable, not_a_file };
// On a failed open the name is resolved and checked through std::filesystem. Not there gives
// missing, a regular file gives unreadable, and anything else, such as a folder, gives not_a_file.
// A status that cannot be had counts as not existing, so it reports missing.
Read read_file(const std::string& name, std::string& text) {
    qk::platform::File* f = qk::platform::open_file(name.c_str(), "rt");
    if (f == nullptr) {
        char resolved[4096];
        qk::platform::resolve_name(name.c_str(), resolved, sizeof resolved);
        // A name that exists but does not open: a file without permission,
        // or a folder.
        std::error_code ec;
        const auto st = std::filesystem::status(resolved, ec);
        if (!std::filesystem::exists(st)) return Read::missing;
        return std::filesystem::is_regular_file(st) ? Read::unreadable : Read::not_a_file;
    }
    // Each chunk is appended before the stop test, so the last partial read is kept. A read error
    // is checked only after the loop: the text may hold part of the file and still be reported
    // unreadable.
    char buf[4096];
    for (;;) {
        const std::size_t n = qk::platform::read_file(f, buf, sizeof buf);
        text.append(buf, n);
        if (n == 0 || qk::platform::at_end(f)) break;
    }
    const bool failed = qk::platform::read_failed(f);
    qk::platform::close_file(f);
    return failed ? Read::unreadable : Read::ok;
}

// Collects all of the text output so main writes it with one fwrite at the end; utf8 is the
// console check made once in main.
struct Out {
    bool utf8;
    std::string text;
    // Text of the file or of qkini, as the terminal shows it.
    void put(const std::string& s) { text += utf8 ? qkrun::text_as_utf8(s) : s; }
};

// Pads a key to a 12-column field; a key of 12 or more characters gets a single space. For
// example, "DEBUG" (5) gets 7 spaces and "INGREDIENTS" (11) gets 1.
std::string padded(const std::string& key) { return key + std::string(key.size() < 12 ? 12 - key.size() : 1, ' '); }

// Each value is marked absent when the reading says the key was not in the file, so the shown
// value is the starting one. INGREDIENTS is printed only when asked, which main does for the
// current reading alone.
void values(Out& o, const qkini::Reading& r, bool ingredients) {
    auto line = [&](const char* key, const std::string& value) {
        o.put("  " + padded(key) + value + (r.present(key) ? "" : "   (absent: the initial value)") +
              "\n");
    };
    line("IP_DESTI", "\"" + std::string(r.params.ip_desti) + "\"");
    line("PORT_DESTI", std::to_string(r.params.port_desti));
    line("PORT_LOCAL", std::to_string(r.params.port_local));
    line("REINTENTS", std::to_string(r.params.reintents));
    line("TIMEOUT", std::to_string(r.params.timeout) + " s");
    line("DISPLAY", std::to_string(r.params.display) + (r.params.display != 0 ? " (records echoed)" : " (quiet)"));
    line("DEBUG", std::to_string(r.params.debug) + (r.params.debug != 0 ? " (library tracing on)" : ""));
    if (ingredients) line("INGREDIENTS", std::to_string(r.params.ingredients));
}

// Entries are numbered from 1 in registration order. The text shows section before terminal, while
// the JSON form lists terminal first.
void table(Out& o, const qkini::Reading& r) {
    if (!r.present("[TABLE]")) {
        o.put("No [TABLE]: the gateway address alone is registered (terminal 100, section 100, master 2).\n");
    }
    o.put("Relation table, registered in this order (AddIPRelTableEntry):\n");
    if (r.entries.empty()) o.put("  (none)\n");
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        const auto& e = r.entries[i];
        o.put("  " + std::to_string(i + 1) + ": section " + std::to_string(e.section) + ", terminal " +
              std::to_string(e.terminal) + ", master " + std::to_string(e.master) + ", address \"" + e.ip + "\"\n");
    }
}

// The earlier flag picks the message table and leaves INGREDIENTS out of both "parameters" and
// "absent". "message" is null for code 0 and "reason" is null for an empty error. The message goes
// through the Windows-1252 conversion, while file-derived text goes through text_as_utf8.
std::string json_reading(const qkini::Reading& r, const std::string& error, bool earlier) {
    using qkrun::json_string;
    const auto& p = r.params;
    std::string s = "{\"code\":" + std::to_string(r.code) + ",\"message\":" +
                    (r.code != 0 ? json_string(qk::text::cp1252_to_utf8(message(r.code, earlier))) : std::string("null")) +
                    ",\"reason\":" + (error.empty() ? std::string("null") : json_string(qkrun::text_as_utf8(error))) +
                    ",\"parameters\":{\"IP_DESTI\":" + json_string(qkrun::text_as_utf8(p.ip_desti)) +
                    ",\"PORT_DESTI\":" + std::to_string(p.port_desti) + ",\"PORT_LOCAL\":" + std::to_string(p.port_local) +
                    ",\"REINTENTS\":" + std::to_string(p.reintents) + ",\"TIMEOUT\":" + std::to_string(p.timeout) +
                    ",\"DISPLAY\":" + std::to_string(p.display) + ",\"DEBUG\":" + std::to_string(p.debug);
    if (!earlier) s += ",\"INGREDIENTS\":" + std::to_string(p.ingredients);
    s += "},\"absent\":[";
    bool first = true;
    // The absent list always follows this fixed key order, not the order of the file.
    for (const char* key : {"IP_DESTI", "PORT_DESTI", "PORT_LOCAL", "REINTENTS", "TIMEOUT", "DISPLAY", "DEBUG", "INGREDIENTS"}) {
        if (earlier && std::string(key) == "INGREDIENTS") continue;
        if (r.present(key)) continue;
        s += (first ? "\"" : ",\"") + std::string(key) + "\"";
        first = false;
    }
    s += "],\"table\":" + std::string(r.present("[TABLE]") ? "true" : "false") + ",\"entries\":[";
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        const auto& e = r.entries[i];
        if (i > 0) s += ',';
        s += "{\"terminal\":" + std::to_string(e.terminal) + ",\"section\":" + std::to_string(e.section) +
             ",\"master\":" + std::to_string(e.master) + ",\"ip\":" + json_string(qkrun::text_as_utf8(e.ip)) + "}";
    }
    return s + "]}";
}

}  // namespace

// Parses arguments, reads the file without ever writing it, hands the text and how it was obtained
// to qkini::check, then prints the report as JSON or as text; both forms exit with the report's
// status.
int main(int argc, char** argv) {
    qk::platform::binary_console();
    bool json = false;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each argument is tested for help or version before anything else, in order. So "qkini a
        // b --help" still fails on b as a second file, but "qkini --help x" prints the usage.
        switch (qk::about::asked(argv[i])) {
            case qk::about::Ask::usage:
                usage(stdout);
                return 0;
            case qk::about::Ask::version:
                std::printf("qkini (%s) %s\n", qk::about::kSuite, qk::about::kVersion);
                return 0;
            case qk::about::Ask::nothing:
                break;
        }
        if (a == "--json") {
            json = true;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "qkini: unknown option %s\n", a.c_str());
            usage(stderr);
            return kError;
        } else if (name.empty()) {
            name = a;
        } else {
            std::fprintf(stderr, "qkini: one file at a time\n");
            usage(stderr);
            return kError;
        }
    }
    if (name.empty()) name = "PARGAT.INI";

    std::string text;
    const Read read = read_file(name, text);
    const bool utf8 = qk::platform::console_shows_utf8();
    // Maps each read outcome to its report source one for one.
    const qkini::Source source = read == Read::ok           ? qkini::Source::file
                                 : read == Read::missing    ? qkini::Source::missing
                                 : read == Read::unreadable ? qkini::Source::unreadable
                                                            : qkini::Source::not_a_file;
    // check receives the text even when it is empty because the file was missing, unreadable or a
    // folder; the source tells it which case applies.
    const qkini::Report r = qkini::check(text, source);

    if (json) {
        using qkrun::json_string;
        // The JSON object always carries both readings, current and earlier, each with its own
        // error, followed by the warnings and the status.
        std::string out = "{\"file\":" + json_string(qkrun::text_as_utf8(name)) + ",\"source\":" +
                          json_string(r.source == qkini::Source::file         ? "file"
                                      : r.source == qkini::Source::missing    ? "missing"
                                      : r.source == qkini::Source::unreadable ? "unreadable"
                                                                              : "not_a_file") +
                          ",\"characters\":" +
                          std::to_string(r.characters) + ",\"current\":" + json_reading(r.current, r.error, false) +
                          ",\"earlier\":" + json_reading(r.earlier, r.earlier_error, true) + ",\"warnings\":[";
        for (std::size_t i = 0; i < r.warnings.size(); ++i) {
            const auto& w = r.warnings[i];
            if (i > 0) out += ',';
            // A warning with no line number (0 or less) gets null here, and no "line N:" prefix in
            // the text form.
            out += "{\"line\":" + (w.line > 0 ? std::to_string(w.line) : std::string("null")) +
                   ",\"trap\":" + json_string(w.trap) + ",\"text\":" + json_string(qkrun::text_as_utf8(w.text)) + "}";
        }
        out += "],\"status\":" + std::to_string(r.status) + "}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        return r.status;
    }

    Out o{utf8, {}};
    // The header follows the report's source, not the local read outcome.
    switch (r.source) {
        case qkini::Source::file:
            o.put(name + " (" + std::to_string(r.characters) + " characters): what the tools read\n");
            break;
        case qkini::Source::missing:
            o.put(name + " does not exist: what the tools read from the default text they create\n");
            break;
        case qkini::Source::unreadable:
            o.put(name + " cannot be read: what the tools read from the default text instead\n");
            break;
        case qkini::Source::not_a_file:
            o.put(name + " is not a file: a tool reads nothing\n");
            break;
    }
    // For a folder no values or table are printed, but the logged code is still reported below.
    if (r.source != qkini::Source::not_a_file) {
        values(o, r.current, true);
        table(o, r.current);
    }
    if (r.current.code == 0) {
        o.put("A tool logs nothing for this file.\n");
    } else {
        // Uses the current message table. The note about entries registered first appears only
        // when the reading registered any before its code.
        o.put("A tool logs " + std::to_string(r.current.code) + " \"" + message(r.current.code, false) + "\"" +
              (r.error.empty() ? std::string() : ": " + r.error) +
              (r.current.entries.empty() ? std::string() : " (the entries above are registered first)") +
              ", and then does nothing else.\n");
    }
    if (!r.warnings.empty()) {
        o.put("Warnings:\n");
        for (const auto& w : r.warnings) {
            o.put("  " + (w.line > 0 ? "line " + std::to_string(w.line) + ": " : std::string()) + w.text + "\n");
        }
    }
    std::fwrite(o.text.data(), 1, o.text.size(), stdout);
    std::fflush(stdout);
    return r.status;
}
