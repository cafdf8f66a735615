// qkrun [--json] [--ok CODES] TOOL [ARGUMENTS...]
//
// Runs one tool in the current folder, with its arguments unchanged and the
// console handed over as it is, then tells a script how it went: the lines
// the run added to the error log are printed on standard error, each followed
// by a hint where qkrun can see the cause, and the exit status is
//   0  the run logged nothing (or only codes accepted with --ok),
//   1  it logged one or more other codes,
//   2  the tool could not be started (not found, not executable), or qkrun
//      was called wrongly,
//   3  the tool ended abnormally (killed, crashed, or an exit status other
//      than 0, which no tool gives by itself) and logged nothing else.
// With --json one JSON object, and nothing else, is written on standard
// output; the tool's own console output then goes to standard error.
//
// The tool is looked up beside qkrun first, then along the search path,
// whatever the letter case of its name. The error log is the tool's own:
// "ordenes.err" (the earlier-revision tools QKINIMODEM and QKPASS open
// "ORDENES.ERR"), found whatever its letter case.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hints.h"
#include "qk/platform.h"
#include "qk/text.h"
#include "qk/version.h"
#include "runlog.h"


namespace fs = std::filesystem;

namespace {

constexpr int kLogged = 1;
constexpr int kNotStarted = 2;
constexpr int kAbnormal = 3;

// ---- Finding the tool ----------------------------------------------------------

// The entry of the folder that is the file asked for, whatever its letter
// case (the tools' own names, and the target's file system, ignore case).
bool runnable(const fs::path& p) { return qk::platform::is_program(p.string().c_str()); }

std::optional<fs::path> runnable_any_case(const fs::path& candidate) {
    if (runnable(candidate)) return candidate;
    char out[4096];
    qk::platform::resolve_name(candidate.string().c_str(), out, sizeof out);
    const fs::path resolved(out);
    if (resolved != candidate && runnable(resolved)) return resolved;
    return std::nullopt;
}

// The executable to start: TOOL itself when it names a folder; otherwise
// TOOL beside qkrun, then in each folder of the search path.
std::optional<std::string> find_tool(const std::string& tool) {
    const std::string file = qk::platform::program_file(tool);
    if (qk::platform::names_folder(tool)) {
        if (const auto found = runnable_any_case(file)) return found->string();
        return std::nullopt;
    }
    char here[4096];
    qk::platform::executable_dir(here, sizeof here);
    if (const auto beside = runnable_any_case(fs::path(here) / file)) return beside->string();
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    const std::string p(path);
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(qk::platform::path_list_separator(), start);
        if (end == std::string::npos) end = p.size();
        const std::string folder = p.substr(start, end - start);
        if (const auto found = runnable_any_case(fs::path(folder.empty() ? "." : folder) / file)) {
            return found->string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

// ---- The log ---------------------------------------------------------------------

std::string resolved(const char* name) {
    char out[4096];
    qk::platform::resolve_name(name, out, sizeof out);
    return out;
}

std::optional<std::uintmax_t> size_of(const std::string& name) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(name, ec);
    if (ec) return std::nullopt;
    return n;
}

// Bytes of the file from OFFSET to its end; sets *last_before to the byte
// just before OFFSET (when there is one), which tells whether the bytes read
// start a line.
std::string read_from(const std::string& name, std::uintmax_t offset, int* last_before) {
    std::ifstream f(name, std::ios::binary);
    if (!f) return {};
    *last_before = -1;
    if (offset > 0) {
        f.seekg(static_cast<std::streamoff>(offset - 1));
        const int c = f.get();
        if (!f) return {};
        *last_before = c;
    }
    std::string bytes;
    char buf[65536];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) bytes.append(buf, static_cast<std::size_t>(f.gcount()));
    return bytes;
}

std::string iso_now(const qk::platform::LocalTime& t) {
    return qkrun::iso_time({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond});
}

// ---- What the hints look at -------------------------------------------------------

// PARGAT.INI as a tool reads it: text mode, found whatever its letter case.
std::optional<std::string> parameter_file() {
    qk::platform::File* f = qk::platform::open_file("PARGAT.INI", "rt");
    if (f == nullptr) return std::nullopt;
    std::string text;
    char buf[4096];
    for (;;) {
        const std::size_t n = qk::platform::read_file(f, buf, sizeof buf);
        text.append(buf, n);
        if (n == 0 || qk::platform::at_end(f)) break;
    }
    qk::platform::close_file(f);
    return text;
}

// Why NAME cannot be opened to be read (or written), as far as it shows from
// outside; nullopt when nothing is visibly wrong.
std::optional<std::string> file_problem(const std::string& name, bool reading) {
    const fs::path path(resolved(name.c_str()));
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_directory(st)) return name + " is a folder, not a file";
    fs::path folder = path.parent_path();
    const bool has_folder_part = !folder.empty();
    if (!has_folder_part) folder = ".";
    const fs::file_status folder_st = fs::status(folder, ec);
    if (!fs::exists(folder_st)) return "the folder " + folder.string() + " of " + name + " does not exist";
    if (!fs::is_directory(folder_st)) return folder.string() + " (in " + name + ") is not a folder";
    if (fs::exists(st)) {
        if (reading && !qk::platform::may_read(path.string().c_str())) return "no permission to read " + name;
        if (!reading && !qk::platform::may_write(path.string().c_str())) return "no permission to write " + name;
        return std::nullopt;
    }
    if (reading) return name + " does not exist";
    if (!qk::platform::may_write(folder.string().c_str())) {
        return "no permission to create " + name + " in the folder " +
               (has_folder_part ? folder.string() : std::string("(the current folder)"));
    }
    return std::nullopt;
}

// ---- Options --------------------------------------------------------------------

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qkrun [--json] [--ok CODES] TOOL [ARGUMENTS...]\n"
                 "Runs TOOL with ARGUMENTS in the current folder and prints the lines it added to the\n"
                 "error log on standard error, each followed by a hint where qkrun can see the cause.\n"
                 "  --json       write a JSON report on standard output, and nothing else there\n"
                 "               (the tool's own console output goes to standard error)\n"
                 "  --ok CODES   comma-separated codes that count as success, e.g. --ok 8\n"
                 "  --help, -h, -?, /?   this text;  --version   the version\n"
                 "Exit status: 0 nothing logged (or only accepted codes), 1 codes logged,\n"
                 "2 TOOL not started, 3 TOOL ended abnormally.\n");
}

// "8", "8,30", "-1,3": codes as the log writes them.
bool read_codes(const std::string& text, std::set<int>& codes) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string one = text.substr(start, end - start);
        std::size_t digits_at = one.size() > 0 && (one[0] == '-' || one[0] == '+') ? 1 : 0;
        if (one.size() == digits_at || one.size() - digits_at > 9) return false;
        for (std::size_t i = digits_at; i < one.size(); ++i) {
            if (one[i] < '0' || one[i] > '9') return false;
        }
        codes.insert(std::atoi(one.c_str()));
        start = end + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qk::platform::binary_console();
    bool json = false;
    std::set<int> accepted;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string a = argv[first];
        switch (qk::about::asked(argv[first])) {
            case qk::about::Ask::usage:
                usage(stdout);
                return 0;
            case qk::about::Ask::version:
                std::printf("qkrun (%s) %s\n", qk::about::kSuite, qk::about::kVersion);
                return 0;
            case qk::about::Ask::nothing:
                break;
        }
        if (a == "--json") {
            json = true;
        } else if (a == "--ok" || a.rfind("--ok=", 0) == 0) {
            std::string list;
            if (a == "--ok") {
                if (first + 1 >= argc) {
                    std::fprintf(stderr, "qkrun: --ok needs a list of codes, e.g. --ok 8\n");
                    return kNotStarted;
                }
                list = argv[++first];
            } else {
                list = a.substr(5);
            }
            if (!read_codes(list, accepted)) {
                std::fprintf(stderr, "qkrun: --ok takes codes separated by commas, e.g. --ok 8,30 (not %s)\n",
                             list.c_str());
                return kNotStarted;
            }
        } else if (a == "--") {
            ++first;
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "qkrun: unknown option %s\n", a.c_str());
            usage(stderr);
            return kNotStarted;
        } else {
            break;
        }
    }
    if (first >= argc || argv[first][0] == '\0') {
        usage(stderr);
        return kNotStarted;
    }
    const bool utf8 = qk::platform::console_shows_utf8();
    const std::string tool = argv[first];
    const std::vector<std::string> args(argv + first + 1, argv + argc);
    const qkrun::LogForm form = qkrun::form_of(tool);
    const std::string name = qkrun::base_name(tool);

    // Where the run's lines will start: the end of the log as it is now.
    const char* const log = qkrun::log_name(form);
    const std::uintmax_t before = size_of(resolved(log)).value_or(0);

    const qk::platform::LocalTime start_time = qk::platform::local_time();
    const auto start_clock = std::chrono::steady_clock::now();
    qk::platform::ProgramRun outcome;
    const std::optional<std::string> exe = find_tool(tool);
    if (exe) {
        outcome = qk::platform::run_program(*exe, tool, args, json);
    } else {
        outcome.error = "cannot find " + tool + " beside qkrun or on the search path";
    }
    const auto end_clock = std::chrono::steady_clock::now();
    const qk::platform::LocalTime end_time = qk::platform::local_time();

    std::vector<qkrun::LogEntry> lines;
    if (outcome.started) {
        const std::string now = resolved(log);
        const std::uintmax_t after = size_of(now).value_or(0);
        // A log that shrank was replaced during the run: all of it is new.
        const std::uintmax_t offset = after >= before ? before : 0;
        int last_before = -1;
        const std::string appended = read_from(now, offset, &last_before);
        lines = qkrun::select_lines(appended, offset == 0 || last_before == '\n', form, name);
    }

    // The hints, each from what qkrun can see now.
    std::vector<std::optional<std::string>> hints(lines.size());
    if (!lines.empty()) {
        std::error_code ec;
        fs::path exe_path = fs::canonical(*exe, ec);
        if (ec) exe_path = fs::absolute(*exe, ec);
        const fs::path tool_dir = exe_path.parent_path();
        qkrun::HintProbes probes;
        probes.describe = [&] { return qk::platform::program_output(exe_path.string(), "QK_DESCRIBE", "facts"); };
        probes.library_not_loaded = [tool_dir]() -> std::optional<std::string> {
            qk::platform::LibraryLook p = qk::platform::look_for_library(tool_dir.string());
            const bool loaded = !p.path.empty();
            qk::platform::unload_library(p.library);
            if (loaded) return std::nullopt;
            return p.places;
        };
        probes.missing_entry_points = [tool_dir](const std::vector<std::string>& names, std::string& where)
            -> std::optional<std::vector<std::string>> {
            qk::platform::LibraryLook p = qk::platform::look_for_library(tool_dir.string());
            if (p.path.empty()) return std::nullopt;
            std::vector<std::string> missing;
            for (const auto& n : names) {
                if (qk::platform::find_symbol(p.library, n.c_str()) == nullptr) missing.push_back(n);
            }
            where = p.path;
            qk::platform::unload_library(p.library);
            return missing;
        };
        probes.file_problem = file_problem;
        probes.parameter_file = parameter_file;
        qkrun::Hints finder(form, args, probes);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            hints[i] = finder.for_line(lines[i], i > 0 ? &lines[i - 1] : nullptr);
        }
    }

    auto is_accepted = [&](const qkrun::LogEntry& l) { return l.code && accepted.count(*l.code) != 0; };
    bool failed = false;
    for (const auto& l : lines) failed = failed || !is_accepted(l);

    int status = 0;
    if (!outcome.started) status = kNotStarted;
    else if (failed) status = kLogged;
    else if (outcome.exit_code != 0) status = kAbnormal;

    // qkrun's own texts and the log's Windows-1252 bytes, as the terminal
    // shows them.
    auto shown = [utf8](const std::string& bytes) { return utf8 ? qkrun::text_as_utf8(bytes) : bytes; };
    auto shown_log = [utf8](const std::string& bytes) { return utf8 ? qk::text::cp1252_to_utf8(bytes) : bytes; };

    if (!json) {
        if (!outcome.started) std::fprintf(stderr, "qkrun: %s\n", shown(outcome.error).c_str());
        if (status == kAbnormal) {
            if (outcome.exit_code) {
                std::fprintf(stderr, "qkrun: %s ended with exit status %d\n", shown(tool).c_str(), *outcome.exit_code);
            } else {
                std::fprintf(stderr, "qkrun: %s did not end normally\n", shown(tool).c_str());
            }
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line = shown_log(lines[i].line);
            std::fwrite(line.data(), 1, line.size(), stderr);
            if (hints[i]) std::fprintf(stderr, "qkrun: hint: %s\n", shown(*hints[i]).c_str());
        }
        std::fflush(stderr);
        return status;
    }

    using qkrun::json_string;
    std::string out = "{\"tool\":" + json_string(qkrun::text_as_utf8(tool)) + ",\"arguments\":[";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ',';
        out += json_string(qkrun::text_as_utf8(args[i]));
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end_clock - start_clock).count();
    out += "],\"start\":" + json_string(iso_now(start_time)) + ",\"end\":" + json_string(iso_now(end_time)) +
           ",\"duration_ms\":" + std::to_string(ms) + ",\"accepted_codes\":[";
    bool first_code = true;
    for (const int c : accepted) {
        if (!first_code) out += ',';
        first_code = false;
        out += std::to_string(c);
    }
    out += "],\"codes\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (i > 0) out += ',';
        out += "{\"code\":" + (l.code ? std::to_string(*l.code) : std::string("null")) +
               ",\"text\":" + json_string(qk::text::cp1252_to_utf8(l.text)) +
               ",\"time\":" + json_string(qkrun::iso_time(l.time)) +
               ",\"accepted\":" + (is_accepted(l) ? "true" : "false") +
               ",\"hint\":" + (hints[i] ? json_string(qkrun::text_as_utf8(*hints[i])) : std::string("null")) + "}";
    }
    out += "],\"exit_status\":" + std::to_string(status) + ",\"tool_exit_status\":" +
           (outcome.exit_code ? std::to_string(*outcome.exit_code) : std::string("null"));
    if (!outcome.started) out += ",\"error\":" + json_string(qkrun::text_as_utf8(outcome.error));
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return status;
}
