/*
 * Runs a command against a throwaway copy of the state folder and reports what the command would
 * change. rehearse first refuses commands whose scripts start tools by a folder path. It then
 * checks that the library beside this program carries the emulator's signature, and under the
 * state folder's lock copies the stores twice into a temporary folder named by process id: one
 * copy is the picture before the run, the other is handed to the command. The emulator and tools
 * are linked or copied into a bin folder put first on PATH, the environment points the emulator at
 * the snapshot, and the command runs. Comparing before with after builds the report, and with
 * keep, keep_changes mirrors the snapshot back under the same lock.
 */
#include "rehearse.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "declared.h"
#include "emulator/store.h"
#include "import.h"
#include "qk/platform.h"
#include "report.h"
#include "site.h"

namespace portalemu {

namespace fs = std::filesystem;

namespace {


// Prints the message with the program's prefix on standard error and returns 1, so callers can
// return fail(...) directly as the exit status.
int fail(const std::string& message) {
    std::fprintf(stderr, "portalemu: %s\n", message.c_str());
    return 1;
}

// Reads the whole file into bytes through the platform layer; false when it cannot be read.
bool read_whole(const fs::path& file, std::string& bytes) {
    return qk::platform::read_whole_file(file.string().c_str(), bytes);
}

// Whether a library file is the emulator: it carries the signature.
bool is_emulator(const fs::path& library) {
    std::string bytes;
    // A missing or unreadable library counts as not the emulator.
    return read_whole(library, bytes) && bytes.find(portallib::kEmulatorSignature) != std::string::npos;
}

// The files of a state folder that hold what the scales keep (and the
// journal); not its lock nor a rehearsal's list of runs.
bool state_file(const fs::path& file) {
    // Only the file name decides: "t3.ticket" passes, while ".lock", the runs file and any name
    // containing ".tmp" anywhere, such as "t3.ticket.tmp", do not.
    const std::string name = file.filename().string();
    return name != ".lock" && name != portallib::kRunsFile && name.find(".tmp") == std::string::npos;
}

// A program placed in the rehearsal's folder: a second name of the same
// file where the file system allows it (a program's own folder is the one
// it is started from), else a copy.
void place(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // The hard link is tried first; on failure ec is cleared and a plain copy is made, so ec
    // afterwards reports only the copy's result, and copy_file with default options fails when the
    // target already exists.
    fs::create_hard_link(from, to, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(from, to, ec);
    }
}

// Copies the state files of FROM, flat and without subfolders, into TO, overwriting files of the
// same name. A missing FROM gives an empty TO and success, so a rehearsal on a new state folder
// starts from nothing. On failure a message goes into *error and the result is false; error must
// not be null.
bool copy_state(const fs::path& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    fs::create_directories(to, ec);
    // The comma expression stores the message and returns false in one statement.
    if (ec) return *error = "cannot create " + to.string() + ": " + ec.message(), false;
    if (!fs::exists(from)) return true;
    // The loop stops on the first iteration error, which the check after it reports; a copy error
    // returns at once.
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || !state_file(it->path())) continue;
        fs::copy_file(it->path(), to / it->path().filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) return *error = "cannot copy " + it->path().string() + ": " + ec.message(), false;
    }
    if (ec) return *error = "cannot read " + from.string() + ": " + ec.message(), false;
    return true;
}

// The file of a program: in FOLDER, else the first folder of PATH that
// holds it; empty when none does.
fs::path find_program(const fs::path& folder, const std::string& file, const fs::path& skip) {
    std::error_code ec;
    // FOLDER is searched before PATH, so the tools beside portalemu win over any found on PATH.
    if (fs::is_regular_file(folder / file, ec)) return folder / file;
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    // Using <= lets a trailing separator, or an empty PATH, produce one last empty entry, which is
    // skipped. With ':' as the separator, "a:b" gives "a" then "b", and start ends at 4.
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find(qk::platform::path_list_separator(), start);
        if (end == std::string::npos) end = rest.size();
        const fs::path dir = rest.substr(start, end - start);
        start = end + 1;
        // Skipping SKIP keeps the rehearsal's own bin folder from being taken as the source of a
        // program.
        if (dir.empty() || dir == skip) continue;
        if (fs::is_regular_file(dir / file, ec)) return dir / file;
    }
    return {};
}

// A script's lines that start a tool from a folder of their own: those
// would load the gateway library beside that copy, not the emulator.
std::vector<std::string> tools_by_path(const std::vector<std::string>& command) {
    std::vector<std::string> found;
    const auto by_path = [](const std::string& word) {
        return word.find('/') != std::string::npos || word.find('\\') != std::string::npos;
    };
    // A first word containing a slash or backslash names its folder; its file name, with a
    // trailing .exe or .EXE dropped, is checked against the declared tools, so "C:\qk\tool.exe" is
    // judged as "tool".
    if (!command.empty() && by_path(command[0])) {
        const std::string name = command[0].substr(command[0].find_last_of("/\\") + 1);
        std::string tool = name;
        if (tool.size() > 4 && (tool.substr(tool.size() - 4) == ".exe" || tool.substr(tool.size() - 4) == ".EXE"))
            tool.resize(tool.size() - 4);
        if (declared::is_tool(tool)) found.push_back("the command starts " + command[0] + " by its folder");
    }
    // Every word naming a regular file is read as a script, up to 4 MiB (1 << 22 bytes), and
    // larger or unreadable files are skipped; each line from tool_lines whose program contains a
    // slash or backslash is listed with its line number.
    for (const std::string& word : command) {
        std::error_code ec;
        if (!fs::is_regular_file(word, ec)) continue;
        std::string text;
        if (!read_whole(word, text) || text.size() > (1u << 22)) continue;
        for (const ScriptLine& l : tool_lines(text))
            if (by_path(l.program))
                found.push_back(word + " line " + std::to_string(l.number) + " starts " + l.program + " by its folder");
    }
    return found;
}

// Writes the snapshot's stores back to the state folder, under its lock.
bool keep_changes(const fs::path& snapshot, const fs::path& state, std::string* error) {
    // Mirrors rather than merges: state files missing from the snapshot are removed first, then
    // each snapshot state file is copied over. Lock, runs and .tmp files are left alone on both
    // sides. Removal errors are ignored; each failed copy overwrites *error and the remaining
    // files are still copied, so only the last failure's message remains.
    std::error_code ec;
    fs::create_directories(state, ec);
    // The lock file is the one Store names for this folder, the same one rehearse takes while
    // copying the state out.
    qk::platform::FileLock* lock = qk::platform::lock_file(portallib::Store::lock_file_for(state).string().c_str());
    if (!lock) return *error = "cannot lock the state folder " + state.string(), false;
    bool ok = true;
    for (fs::directory_iterator it(state, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && state_file(it->path()) && !fs::exists(snapshot / it->path().filename())) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
    for (fs::directory_iterator it(snapshot, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || !state_file(it->path())) continue;
        std::error_code cp;
        fs::copy_file(it->path(), state / it->path().filename(), fs::copy_options::overwrite_existing, cp);
        if (cp) {
            *error = "cannot write " + (state / it->path().filename()).string() + ": " + cp.message();
            ok = false;
        }
    }
    // Released on every path after it is taken; no return sits between lock and unlock.
    qk::platform::unlock_file(lock);
    return ok;
}

}  // namespace

// Preparation failures return 1 through fail before the command runs. After the run, the report
// always goes to standard output and the command's status is returned, with a negative status from
// run_program turned into 1.
int rehearse(const fs::path& state_in, const RehearseOptions& o) {
    if (o.command.empty()) return fail("rehearse needs a command after --");
    std::error_code ec;
    const fs::path state = fs::absolute(state_in, ec);
    if (ec) return fail("cannot resolve the state folder " + state_in.string());

    // Checked before anything is copied, so such a command is refused without touching the state
    // or the temporary folder.
    const std::vector<std::string> by_path = tools_by_path(o.command);
    if (!by_path.empty()) {
        for (const auto& line : by_path) std::fprintf(stderr, "portalemu: %s\n", line.c_str());
        return fail("a tool started by its folder loads the gateway library beside it, not the emulator: "
                    "call the tools by name in a rehearsal");
    }

    // The emulator library must sit in this program's own folder, found through the platform's
    // executable_dir.
    char self[4096];
    qk::platform::executable_dir(self, sizeof self);
    const fs::path self_dir = self;
    const std::string library = qk::platform::library_file("PortalLib");
    const fs::path emulator = self_dir / library;
    if (!is_emulator(emulator))
        return fail(emulator.string() + " is not the scale emulator: a rehearsal needs the emulator's " + library +
                    " beside portalemu");

    // One work folder per process id, emptied first so files left there by an earlier process with
    // the same id do not leak into this rehearsal.
    const fs::path work = fs::temp_directory_path(ec) / ("portalemu-rehearsal-" + std::to_string(qk::platform::process_id()));
    if (ec) return fail("no folder for temporary files: " + ec.message());
    fs::remove_all(work, ec);
    // before stays untouched as the picture to compare against; snapshot is the state the command
    // changes; bin holds the emulator and the tools.
    const fs::path before = work / "before", snapshot = work / "state", bin = work / "bin";
    std::string error;
    {
        // Both copies are made under one hold of the state folder's lock so they show the same
        // moment; the lock is released before the command runs.
        fs::create_directories(state, ec);
        qk::platform::FileLock* lock = qk::platform::lock_file(portallib::Store::lock_file_for(state).string().c_str());
        if (!lock) return fail("cannot lock the state folder " + state.string());
        // The && stops at the first failed copy, leaving that copy's message in error.
        const bool copied = copy_state(state, before, &error) && copy_state(state, snapshot, &error);
        qk::platform::unlock_file(lock);
        if (!copied) {
            fs::remove_all(work, ec);
            return fail(error);
        }
    }

    // The tools, qkrun and qkini, placed beside the emulator: a tool loads
    // the library of its own folder first.
    fs::create_directories(bin, ec);
    // The library is placed under the platform's file name for PortalLib, the name the tools load.
    place(emulator, bin / library, ec);
    if (ec) {
        fs::remove_all(work, ec);
        return fail("cannot copy the emulator library: " + ec.message());
    }
    // A program found neither beside portalemu nor on PATH is skipped without error.
    std::vector<std::string> programs = declared::all_tools();
    programs.push_back("qkrun");
    programs.push_back("qkini");
    for (const std::string& p : programs) {
        const std::string file = qk::platform::program_file(p);
        const fs::path from = find_program(self_dir, file, bin);
        if (from.empty()) continue;
        place(from, bin / file, ec);
        if (ec) {
            fs::remove_all(work, ec);
            return fail("cannot copy " + from.string() + ": " + ec.message());
        }
    }

    const char* path = std::getenv("PATH");
    // bin goes first, followed by one separator and the old PATH; an unset or empty PATH leaves
    // bin alone, e.g. "/tmp/w/bin:/usr/bin" with ':' as the separator.
    const std::string new_path = bin.string() + (path && *path ? std::string(1, qk::platform::path_list_separator()) + path : "");
    // The variables are set in this process, so the command inherits them; the runs file read
    // afterwards is looked for in the snapshot.
    if (!qk::platform::set_environment("PATH", new_path.c_str()) ||
        !qk::platform::set_environment(portallib::kStateEnv, snapshot.string().c_str()) ||
        !qk::platform::set_environment(portallib::kRunsEnv, "1")) {
        fs::remove_all(work, ec);
        return fail("cannot set the rehearsal's environment");
    }
    // argv is a null-terminated array of pointers into o.command, which outlives the call.
    std::vector<const char*> argv;
    for (const auto& w : o.command) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    const int status = qk::platform::run_program(argv.data());

    Report report;
    report.command = o.command;
    report.status = status;
    report.state = state_in.string();  // as the user named it
    // Even then the report shows whatever the snapshot now holds.
    if (status < 0) report.warnings.push_back("the command could not be started, or did not end normally");
    {
        // The site, with each scale's section, is read from the before copy, and both the
        // comparison and the naming of released tickets use it.
        portallib::Store before_store(before);
        const Site site = site_of(before_store);
        report.scales = compare_states(before, snapshot, site);
        report.runs = read_runs(snapshot / portallib::kRunsFile);
        name_released_tickets(report.scales, report.runs, site);
    }
    // Write-back happens only after the comparison and from the same snapshot; a failure becomes a
    // report warning and does not change the exit status.
    if (o.keep) {
        if (keep_changes(snapshot, state, &error)) report.kept = true;
        else report.warnings.push_back(error);
    }
    // The page is written before the text report, so a failure to write it appears among the text
    // report's warnings; the page cannot show that warning itself.
    if (!o.html.empty()) {
        const std::string page = as_html(report);
        std::ofstream out(o.html, std::ios::binary);
        out << page;
        out.close();
        if (!out) report.warnings.push_back("cannot write the HTML page " + o.html);
    }
    const std::string text = o.json ? as_json(report) : as_text(report);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // Removed last, after every use of the snapshot, keep_changes included.
    fs::remove_all(work, ec);
    if (status < 0) return 1;
    return status;
}

}  // namespace portalemu
