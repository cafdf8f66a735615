// portalemu: the scale emulator's companion. Seeds a demo network, imports
// the data files of the download tools, lists and edits what the emulated
// scales hold, and prints the call journal, so that a batch script can be
// tried before it meets real scales.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "defaults.h"
#include "import.h"
#include "rehearse.h"
#include "qk/platform.h"
#include "qk/version.h"
#include "site.h"
#include "store.h"

namespace fs = std::filesystem;
using portallib::Records;
using portallib::Store;

namespace {

// main takes --state out of the words before any "--", wherever it appears, so every command
// accepts it.
const char* const kUsage =
    "usage: portalemu [--state DIR] COMMAND [options]\n"
    "\n"
    "The scale emulator's companion. Commands:\n"
    "  seed-demo   write a demo PARGAT.INI (unless one exists) and seed demo records\n"
    "  import-table  register the scales of a PARGAT.INI (terminal, section, master)\n"
    "  import      store the records of data files the download tools wrote\n"
    "  rehearse    run a command against a snapshot of the state and report what\n"
    "              it would change on each scale\n"
    "  list        list what the emulated scales hold\n"
    "  get         print one record\n"
    "  put         store one record\n"
    "  clear       remove records\n"
    "  journal     print (or empty) the call journal\n"
    "\n"
    "--state DIR   the state folder (default: $PORTALLIB_STATE, else ./portallib-state);\n"
    "              accepted anywhere on the command line before a --\n"
    "'portalemu COMMAND --help' describes each command; 'portalemu --version'\n"
    "prints the version.\n";

const char* const kSeedHelp =
    "usage: portalemu seed-demo [--state DIR]\n"
    "\n"
    "Writes PARGAT.INI in the current folder, unless one exists, with a demo\n"
    "relation table: section 1 with terminals 1 (master) and 2, section 2 with\n"
    "terminal 3 (master); the IP texts are 127.0.0.x, never contacted. Then seeds\n"
    "terminal 1 with lots, families, articles, VAT rates, ticket lines, a memory\n"
    "block and a logo, and terminal 3 with lots and ticket lines.\n";

const char* const kImportTableHelp =
    "usage: portalemu import-table [PARGAT.INI] [--state DIR]\n"
    "\n"
    "Reads the relation table of a parameter file (default: PARGAT.INI of the\n"
    "current folder) with the tools' own reader and keeps its scales (terminal,\n"
    "section, master flag, IP text) in the state, replacing any registered\n"
    "before: an import of a file that came from a section then reaches every\n"
    "scale of it, as an upload to the section would.\n";

const char* const kImportHelp =
    "usage: portalemu import [--state DIR] TOOL ARGUMENTS...\n"
    "       portalemu import [--state DIR] --script FILE\n"
    "\n"
    "Stores on the emulated scales the records of the data file that the\n"
    "download tool TOOL wrote when it ran with ARGUMENTS (the same words: the\n"
    "destination, the indexes and the file's name), so that the same download\n"
    "from the emulator gives back the same bytes. With --script, every line of\n"
    "FILE (a shell script or a batch file) that runs a download tool, directly\n"
    "or through qkrun, is imported in turn; other lines are left out. Relative\n"
    "file names are read from the current folder, as the tools wrote them.\n"
    "\n"
    "A file that came from T n is stored on scale n; one that came from S n on\n"
    "every scale of section n, as registered by import-table (or, when none\n"
    "is, as the PARGAT.INI of the current folder says). Each record read\n"
    "replaces the one of the same index; the scale's other records are left.\n"
    "A file that the tool cannot have written (records of the wrong size,\n"
    "more records than its indexes) is refused and nothing of it is stored.\n"
    "Exit status 1 when any file could not be imported.\n";

const char* const kRehearseHelp =
    "usage: portalemu rehearse [--state DIR] [--keep] [--json] [--html FILE] -- COMMAND [ARGUMENTS...]\n"
    "\n"
    "Runs COMMAND (a batch script or a single tool) against a snapshot of the\n"
    "state folder, then reports, scale by scale, what it would change (records\n"
    "added, changed with the old and new bytes, deleted, cleared, locked;\n"
    "labels, logos and memory replaced; ticket lines released) and, for every\n"
    "upload it ran, the lines of its data file that were sent and those passed\n"
    "over, with the reason the upload's own line check gives.\n"
    "\n"
    "The tools it starts are copies, in a temporary folder put first on PATH,\n"
    "beside a copy of the emulator library that stands beside portalemu: a\n"
    "tool called by name never loads another gateway library. A command or a\n"
    "script line that starts a tool by its folder (/opt/qk/QKLOTW,\n"
    "C:\\QK\\QKLOTW.EXE) would load the library beside that copy: such a\n"
    "command is refused. Data files the command writes are written where it\n"
    "writes them.\n"
    "\n"
    "--keep   write the changes to the state folder afterwards (without it the\n"
    "         state is left exactly as it was)\n"
    "--json   the report as JSON\n"
    "--html FILE  the report also as one HTML page, FILE, for a browser (no\n"
    "         script, nothing fetched from anywhere)\n"
    "Exit status: the command's own; 1 when the rehearsal could not run it.\n";

const char* const kListHelp =
    "usage: portalemu list [--scale N|gateway] [--kind K] [--state DIR]\n"
    "\n"
    "Lists each scale's records, kind by kind, one record per line as\n"
    "'<index> <bytes with C escapes>'.\n";

const char* const kGetHelp =
    "usage: portalemu get --scale N|gateway --kind K --index I [--raw] [--state DIR]\n"
    "\n"
    "Prints one record with C escapes and a line end, or with --raw its bytes\n"
    "exactly. Exit status 1 when no such record is stored.\n";

const char* const kPutHelp =
    "usage: portalemu put --scale N|gateway --kind K --index I (--text TEXT | --file PATH) [--state DIR]\n"
    "\n"
    "Stores one record: TEXT with C escapes (\\\\ \\\" \\r \\n \\t \\xHH), or the bytes\n"
    "of a file. Example:\n"
    "  portalemu put --scale 1 --kind lot --index 3 --text 'S 01 003 LOT0003\\r\\n'\n";

const char* const kClearHelp =
    "usage: portalemu clear [--scale N|gateway] [--kind K] [--index I] [--state DIR]\n"
    "\n"
    "Removes the records chosen by the options: all of them when none is given.\n";

const char* const kJournalHelp =
    "usage: portalemu journal [--clear] [--state DIR]\n"
    "\n"
    "Prints the call journal, one line per library call; --clear empties it.\n";

// Usage mistakes exit with 2 and repeat the command's help; failures of the work itself exit with
// 1 through failure.
int usage_error(const std::string& message, const char* help) {
    std::fprintf(stderr, "portalemu: %s\n", message.c_str());
    std::fputs(help, stderr);
    return 2;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "portalemu: %s\n", message.c_str());
    return 1;
}

// Optional fields tell an absent option from a value of 0. A scale of "gateway" is held as
// portallib::kGateway. When an option is repeated, the last one wins.
struct Options {
    std::optional<int> scale;
    std::optional<std::string> kind;
    std::optional<int> index;
    std::optional<std::string> text;
    std::optional<std::string> file;
    bool raw = false;
    bool clear = false;
    bool help = false;
};

// Reads the options a command allows; returns an error text or "".
std::string parse_options(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                          Options& o) {
    auto allows = [&](const std::string& name) {
        for (const auto& a : allowed)
            if (a == name) return true;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --help is taken for every command, allowed or not. Parsing stops at the first error, so
        // help is shown only when --help comes before a bad option.
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (!allows(a)) return "unknown option '" + a + "'";
        if (a == "--raw") {
            o.raw = true;
            continue;
        }
        if (a == "--clear") {
            o.clear = true;
            continue;
        }
        // The next word is taken as the value whatever it looks like: "--text --raw" stores the
        // text "--raw".
        if (i + 1 >= args.size()) return "option " + a + " needs a value";
        const std::string& v = args[++i];
        int n = 0;
        if (a == "--scale") {
            if (v == "gateway") n = portallib::kGateway;
            else if (!portallib::parse_decimal(v, n)) return "--scale needs a terminal number or 'gateway', not '" + v + "'";
            o.scale = n;
        } else if (a == "--kind") {
            // The kind is checked here, before any file is read, so a bad kind is a usage error
            // rather than a store failure.
            if (!portallib::valid_kind(v)) return "--kind needs 1 to 32 of a-z, 0-9 and _, not '" + v + "'";
            o.kind = v;
        } else if (a == "--index") {
            if (!portallib::parse_decimal(v, n)) return "--index needs a decimal number, not '" + v + "'";
            o.index = n;
        } else if (a == "--text") {
            o.text = v;
        } else if (a == "--file") {
            o.file = v;
        }
    }
    return "";
}

std::string scale_name(int terminal) {
    return terminal == portallib::kGateway ? std::string("gateway") : "scale " + std::to_string(terminal);
}

// ---- seed-demo ----

const char* const kDemoPargat =
    "IP_DESTI=127.0.0.1\r\n"
    "PORT_DESTI=2003\r\n"
    "PORT_LOCAL=2003\r\n"
    "REINTENTS=4\r\n"
    "TIMEOUT=2\r\n"
    "DISPLAY=1\r\n"
    "DEBUG=0\r\n"
    "INGREDIENTS=10\r\n"
    "\r\n"
    "[TABLE]\r\n"
    "NUM_ENTRIES=3\r\n"
    "SEC1=1 TERM1=1 MASTER1=1 IPASIG1=127.0.0.11\r\n"
    "SEC2=1 TERM2=2 MASTER2=0 IPASIG2=127.0.0.12\r\n"
    "SEC3=2 TERM3=3 MASTER3=1 IPASIG3=127.0.0.13\r\n";

// snprintf cuts anything past 159 characters. The format receives section, index and text in that
// order: line("S %02d %03d %s\r\n", 1, 3, "BANANAS") gives "S 01 003 BANANAS\r\n".
std::string line(const char* format, int section, int index, const char* text) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, section, index, text);
    return buf;
}

int seed_demo(Store& store) {
    bool have_pargat = false;
    std::error_code ec;
    // PARGAT.INI is looked for in any letter case, so "pargat.ini" also counts as present. If the
    // folder cannot be listed, ec ends the scan and the demo file is written.
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (name == "PARGAT.INI") have_pargat = true;
    }
    if (have_pargat) {
        std::printf("PARGAT.INI exists: left as it is\n");
    } else {
        std::ofstream out("PARGAT.INI", std::ios::binary);
        out << kDemoPargat;
        // The stream is closed before its state is checked, so a failure while flushing is also
        // reported.
        out.close();
        if (!out) return failure("cannot write PARGAT.INI");
        std::printf("PARGAT.INI written: section 1 = terminals 1 (master) and 2, section 2 = terminal 3\n");
    }

    static const char* const lots[] = {"APPLES GOLDEN", "PEARS CONFERENCE", "ORANGES NAVEL", "BANANAS", "GRAPES WHITE"};
    static const char* const families[] = {"FRUIT", "VEGETABLES", "MEAT", "FISH", "BAKERY"};
    static const char* const articles[] = {"APPLE 1KG   000199", "PEAR 1KG    000249", "ORANGE 1KG  000179",
                                           "BANANA 1KG  000159", "GRAPE 500G  000299"};
    static const char* const rates[] = {"04.00 SUPER REDUCED", "10.00 REDUCED", "21.00 GENERAL", "00.00 EXEMPT"};
    Records& lot = store.records(1, "lot");
    Records& fam = store.records(1, "fam");
    Records& pl = store.records(1, "pl");
    Records& iva = store.records(1, "iva");
    // Demo records overwrite indexes 0 to 4, or 0 to 3 for the rates; records stored at higher
    // indexes stay.
    for (int i = 0; i < 5; ++i) {
        lot[i] = line("S %02d %03d %s\r\n", 1, i, lots[i]);
        fam[i] = line("S %02d %03d %s\r\n", 1, i, families[i]);
        pl[i] = line("S %02d %03d %s\r\n", 1, i, articles[i]);
    }
    for (int i = 0; i < 4; ++i) iva[i] = line("S %02d %03d %s\r\n", 1, i, rates[i]);
    Records& lot3 = store.records(3, "lot");
    // Terminal 3 gets the lots in reverse order under section 2: i = 0 gives "S 02 000 GRAPES
    // WHITE\r\n".
    for (int i = 0; i < 3; ++i) lot3[i] = line("S %02d %03d %s\r\n", 2, i, lots[4 - i]);

    Records& tickets1 = store.records(1, "ticket");
    Records& tickets3 = store.records(3, "ticket");
    // The ticket stores are emptied first, so only the demo lines remain. Unlike the other kinds,
    // these lines carry no line end.
    tickets1.clear();
    tickets3.clear();
    for (int i = 0; i < 5; ++i) tickets1[i] = line("TOTAL %02d LINE %03d %s", 1, i, "SALES 000123.45");
    for (int i = 0; i < 3; ++i) tickets3[i] = line("TOTAL %02d LINE %03d %s", 3, i, "SALES 000067.89");

    store.records(1, "memory")[0x100] = "DEMO SCALE MEMORY";
    store.records(1, "logo")[0] = portallib::default_image(101, "logo");

    std::string error;
    // Nothing reaches the state folder until this save; a failed save exits with 1 after
    // PARGAT.INI may already have been written.
    if (!store.save(&error)) return failure(error);
    std::printf("demo records stored in %s\n", store.dir().string().c_str());
    return 0;
}

// ---- import-table / import ----

// Holds the state folder's lock, which the emulator's read-change-write also
// takes, for the life of a changing command.
struct FolderLock {
    // Null when the lock cannot be taken; each user checks it before changing the state.
    qk::platform::FileLock* lock = nullptr;
    explicit FolderLock(const fs::path& dir) {
        std::error_code ec;
        // The folder is created first so the lock file can be made inside a new state folder; a
        // failure here shows up as a failed lock.
        fs::create_directories(dir, ec);
        lock = qk::platform::lock_file(Store::lock_file_for(dir).string().c_str());
    }
    ~FolderLock() { qk::platform::unlock_file(lock); }
    // Not copyable, so the lock is released by a single destructor.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
};

int import_table(Store& store, const std::vector<std::string>& args) {
    if (args.size() > 1) return usage_error("import-table reads one parameter file", kImportTableHelp);
    const std::string file = args.empty() ? "PARGAT.INI" : args[0];
    portalemu::Site site;
    std::string error;
    // The file is read before the lock is taken, so a bad table fails without touching the state.
    if (!portalemu::read_table(file, site, &error)) return failure(error);
    FolderLock lock(store.dir());
    if (!lock.lock) return failure("cannot lock the state folder " + store.dir().string());
    // Replaces the scales registered before, as kImportTableHelp describes, and lists the kept
    // scales afterwards.
    portalemu::keep_site(store, site);
    if (!store.save(&error)) return failure(error);
    for (const auto& [terminal, s] : site)
        std::printf("scale %d: section %d%s, %s\n", terminal, s.section, s.master ? " (master)" : "", s.ip.c_str());
    return 0;
}

int import(Store& store, const std::vector<std::string>& args) {
    if (args.empty()) return usage_error("import needs a tool's command line or --script FILE", kImportHelp);
    std::vector<portalemu::ScriptLine> lines;
    std::string origin;
    if (args[0] == "--script") {
        if (args.size() != 2) return usage_error("--script needs one file", kImportHelp);
        std::ifstream in(args[1], std::ios::binary);
        if (!in) return failure("cannot read " + args[1]);
        // The whole script is read in binary and split by tool_lines; a script with no tool lines
        // is a failure, not an empty success.
        lines = portalemu::tool_lines(std::string(std::istreambuf_iterator<char>(in), {}));
        if (lines.empty()) return failure(args[1] + " runs none of the tools");
        origin = args[1];
    } else {
        // Line number 0 marks a command given directly, which changes how errors are reported
        // below.
        lines.push_back({0, args[0], std::vector<std::string>(args.begin() + 1, args.end()), args[0]});
    }
    FolderLock lock(store.dir());
    if (!lock.lock) return failure("cannot lock the state folder " + store.dir().string());
    portalemu::Site site = portalemu::site_of(store);
    // With no registered site, the current folder's PARGAT.INI is read and its errors are ignored.
    // If it is missing, the site stays empty and S n imports fail with "holds no scale".
    if (site.empty()) portalemu::read_table("PARGAT.INI", site, nullptr);
    int status = 0;
    std::size_t imported = 0;
    // Each line is imported on its own: a failure sets status 1 and the loop goes on, and records
    // from the lines that worked are still saved below.
    for (const portalemu::ScriptLine& l : lines) {
        std::string done, error;
        if (portalemu::import_download(store, site, l.tool, l.args, &done, &error)) {
            std::fputs(done.c_str(), stdout);
            ++imported;
            continue;
        }
        const std::string where = l.number ? origin + ":" + std::to_string(l.number) + ": " : "";
        // A script's uploads and commands leave no file: passed over quietly.
        if (l.number && error.find("leaves no data file") != std::string::npos) continue;
        std::fprintf(stderr, "portalemu: %s%s\n", where.c_str(), error.c_str());
        status = 1;
    }
    std::string error;
    if (!store.save(&error)) return failure(error);
    // The summary count is printed only for scripts; a single import's own line already says what
    // was stored.
    if (!origin.empty()) std::printf("%zu file%s imported\n", imported, imported == 1 ? "" : "s");
    return status;
}

// ---- list ----

int list(Store& store, const Options& o) {
    // on_disk lists the (terminal, kind) stores present in the state folder; the filters then keep
    // only the chosen scale and kind.
    auto present = store.on_disk();
    bool any = false;
    for (const auto& [terminal, kind] : present) {
        if (o.scale && *o.scale != terminal) continue;
        if (o.kind && *o.kind != kind) continue;
        std::string error;
        Records* records = store.find(terminal, kind, &error);
        // A store that cannot be read stops the whole listing with status 1.
        if (!records) return failure(error);
        any = true;
        std::printf("%s %s: %zu record%s\n", scale_name(terminal).c_str(), kind.c_str(), records->size(),
                    records->size() == 1 ? "" : "s");
        for (const auto& [index, bytes] : *records)
            std::printf("  %d %s\n", index, portallib::escape(bytes).c_str());
    }
    if (!any) std::printf("nothing stored in %s\n", store.dir().string().c_str());
    return 0;
}

// ---- get / put / clear ----

int get(Store& store, const Options& o) {
    if (!o.scale || !o.kind || !o.index) return usage_error("get needs --scale, --kind and --index", kGetHelp);
    std::string error;
    Records* records = store.find(*o.scale, *o.kind, &error);
    if (!records) return failure(error);
    auto it = records->find(*o.index);
    if (it == records->end())
        return failure(scale_name(*o.scale) + " holds no " + *o.kind + " record " + std::to_string(*o.index));
    // --raw prints the bytes with no added line end, so output can be redirected into a file that
    // equals the record.
    if (o.raw) std::fwrite(it->second.data(), 1, it->second.size(), stdout);
    else std::printf("%s\n", portallib::escape(it->second).c_str());
    return 0;
}

int put(Store& store, const Options& o) {
    if (!o.scale || !o.kind || !o.index) return usage_error("put needs --scale, --kind and --index", kPutHelp);
    // Comparing the two has_value results rejects both options given together as well as neither
    // given.
    if (o.text.has_value() == o.file.has_value()) return usage_error("put needs either --text or --file", kPutHelp);
    std::string bytes;
    if (o.text) {
        // A text that unescape rejects is a usage error, exit 2, before the store is opened.
        if (!portallib::unescape(*o.text, bytes))
            return usage_error("--text has a malformed escape or a character outside printable ASCII", kPutHelp);
    } else {
        std::ifstream in(*o.file, std::ios::binary);
        if (!in) return failure("cannot read " + *o.file);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string error;
    Records* records = store.find(*o.scale, *o.kind, &error);
    if (!records) return failure(error);
    (*records)[*o.index] = bytes;
    if (!store.save(&error)) return failure(error);
    return 0;
}

// With no option every store on disk is emptied. Each filter narrows the choice by scale, kind or
// index.
int clear(Store& store, const Options& o) {
    std::size_t removed = 0;
    for (const auto& [terminal, kind] : store.on_disk()) {
        if (o.scale && *o.scale != terminal) continue;
        if (o.kind && *o.kind != kind) continue;
        std::string error;
        Records* records = store.find(terminal, kind, &error);
        if (!records) {
            // With --index, a store that cannot be read is a failure, since its one record cannot
            // be removed alone. Without it, the file is deleted whole and counted as one record.
            if (o.index) return failure(error);
            // A file that cannot be read is removed whole.
            std::error_code ec;
            fs::remove(Store::file_for(store.dir(), terminal, kind), ec);
            if (ec) return failure(error);
            ++removed;
            continue;
        }
        // erase returns 0 or 1, so a missing index adds nothing to the count.
        if (o.index) removed += records->erase(*o.index);
        else {
            removed += records->size();
            records->clear();
        }
    }
    std::string error;
    // Saved even when nothing matched, and the count is printed, "0 records removed" included.
    if (!store.save(&error)) return failure(error);
    std::printf("%zu record%s removed\n", removed, removed == 1 ? "" : "s");
    return 0;
}

int journal(Store& store, const Options& o) {
    fs::path file = store.dir() / "journal.txt";
    if (o.clear) {
        std::error_code ec;
        // Removing a journal that does not exist sets no error, so --clear also succeeds when no
        // journal is kept.
        fs::remove(file, ec);
        if (ec) return failure("cannot remove " + file.string() + ": " + ec.message());
        return 0;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;  // no call journaled yet
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Asked about itself: answered before anything is read or written.
    switch (qk::about::asked(argc > 1 ? argv[1] : nullptr)) {
        case qk::about::Ask::usage: std::fputs(kUsage, stdout); return 0;
        case qk::about::Ask::version:
            std::printf("portalemu (%s) %s\n", qk::about::kSuite, qk::about::kVersion);
            return 0;
        case qk::about::Ask::nothing: break;
    }
    std::vector<std::string> args;
    std::optional<std::string> state;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // "--" itself is kept in args, because rehearse looks for it to find where its command
        // starts.
        if (a == "--") {
            // A rehearsal's command follows: its words are its own.
            for (; i < argc; ++i) args.push_back(argv[i]);
            break;
        }
        if (a == "--state") {
            if (i + 1 >= argc) return usage_error("--state needs a folder", kUsage);
            state = argv[++i];
        } else if (a.compare(0, 8, "--state=") == 0) {
            state = a.substr(8);
        } else {
            args.push_back(a);
        }
    }
    if (state && state->empty()) return usage_error("--state needs a folder", kUsage);
    if (args.empty()) return usage_error("no command given", kUsage);
    std::string command = args.front();
    args.erase(args.begin());
    // A bare "portalemu help" also prints the overview, though it is not in the command table.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }

    struct Command {
        const char* name;
        const char* help;
        std::vector<std::string> options;
    };
    // Each command's list is what parse_options accepts. seed-demo has an empty list, so any
    // option other than --help is unknown to it. import, import-table and rehearse read their own
    // words before that parse is reached.
    const Command commands[] = {
        {"seed-demo", kSeedHelp, {}},
        {"import-table", kImportTableHelp, {}},
        {"import", kImportHelp, {}},
        {"rehearse", kRehearseHelp, {}},
        {"list", kListHelp, {"--scale", "--kind"}},
        {"get", kGetHelp, {"--scale", "--kind", "--index", "--raw"}},
        {"put", kPutHelp, {"--scale", "--kind", "--index", "--text", "--file"}},
        {"clear", kClearHelp, {"--scale", "--kind", "--index"}},
        {"journal", kJournalHelp, {"--clear"}},
    };
    const Command* chosen = nullptr;
    for (const Command& c : commands)
        if (command == c.name) chosen = &c;
    if (!chosen) return usage_error("unknown command '" + command + "'", kUsage);

    // Without --state the library's default folder is used; kUsage names $PORTALLIB_STATE, else
    // ./portallib-state.
    Store store(state ? fs::path(*state) : Store::default_dir());
    if (command == "rehearse") {
        portalemu::RehearseOptions ro;
        std::size_t i = 0;
        // Options end at "--". --html takes the next word as its value unless that word is "--".
        for (; i < args.size() && args[i] != "--"; ++i) {
            if (args[i] == "--help" || args[i] == "-h") {
                std::fputs(kRehearseHelp, stdout);
                return 0;
            }
            if (args[i] == "--keep") ro.keep = true;
            else if (args[i] == "--json") ro.json = true;
            else if (args[i] == "--html" && i + 1 < args.size() && args[i + 1] != "--") ro.html = args[++i];
            else return usage_error("unknown option '" + args[i] + "'", kRehearseHelp);
        }
        // "rehearse --json --" leaves i at "--" with nothing after it, so it is refused; at least
        // one word must follow.
        if (i + 1 >= args.size()) return usage_error("rehearse needs a command after --", kRehearseHelp);
        ro.command.assign(args.begin() + static_cast<long>(i) + 1, args.end());
        try {
            return portalemu::rehearse(store.dir(), ro);
        } catch (const std::exception& e) {
            return failure(e.what());
        }
    }
    // These read their own words: a tool's command line follows.
    if (command == "import" || command == "import-table") {
        // Only the first word is checked for help; a later --help belongs to the tool's command
        // line and is passed on.
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            std::fputs(chosen->help, stdout);
            return 0;
        }
        try {
            return command == "import" ? import(store, args) : import_table(store, args);
        } catch (const std::exception& e) {
            return failure(e.what());
        }
    }

    Options o;
    std::string error = parse_options(args, chosen->options, o);
    // Help is checked before the error, so a --help that comes before a bad option still prints
    // help.
    if (o.help) {
        std::fputs(chosen->help, stdout);
        return 0;
    }
    if (!error.empty()) return usage_error(error, chosen->help);

    // A changing command holds the folder's lock, as the library does.
    std::optional<FolderLock> lock;
    // list, get and journal only read the state, so they run without the lock.
    if (command == "seed-demo" || command == "put" || command == "clear") {
        lock.emplace(store.dir());
        if (!lock->lock) return failure("cannot lock the state folder " + store.dir().string());
    }
    try {
        if (command == "seed-demo") return seed_demo(store);
        if (command == "list") return list(store, o);
        if (command == "get") return get(store, o);
        if (command == "put") return put(store, o);
        if (command == "clear") return clear(store, o);
        // journal is the only command left by this point, so it needs no name test.
        return journal(store, o);
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}
