/*
 * Holds the process-wide Library and starts it on the first call: the state folder, the list of
 * runs, the journal and the fault plan, in that order. Its destructor saves the state when the
 * library goes away.
 */
#include "library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "emulator.h"
#include "qk/platform.h"

namespace portallib {

Library g_library;

namespace {

// The signature, kept in the library file where the companion looks for it.
struct Signature {
    char bytes[sizeof kEmulatorSignature];
};
constexpr Signature make_signature() {
    Signature s{};
    for (std::size_t i = 0; i < sizeof kEmulatorSignature; ++i) s.bytes[i] = kEmulatorSignature[i];
    return s;
}
// gnu::used keeps the otherwise unreferenced signature in the library file.
[[gnu::used]] const Signature kSignature = make_signature();

// One line for this process in the rehearsal's list of runs.
void record_run(const std::filesystem::path& folder) {
    std::string line = std::to_string(qk::platform::process_id());
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // A working directory that cannot be read is written as an empty quoted text.
    line += " \"" + escape(ec ? std::string() : here.string()) + '"';
    const std::string args = qk::platform::process_arguments();
    for (std::size_t start = 0; start < args.size();) {
        // The arguments come NUL-separated; a trailing NUL yields no empty item, since start then
        // equals the size.
        std::size_t end = args.find('\0', start);
        if (end == std::string::npos) end = args.size();
        line += " \"" + escape(std::string_view(args).substr(start, end - start)) + '"';
        start = end + 1;
    }
    line += '\n';
    std::filesystem::create_directories(folder, ec);
    qk::platform::append_whole((folder / kRunsFile).string().c_str(), line.data(), line.size());
}

}  // namespace

void warn(const std::string& text) { std::fprintf(stderr, "portallib: %s\n", text.c_str()); }

void Library::start() {
    if (state.started()) return;
    namespace fs = std::filesystem;
    const fs::path dir = Store::default_dir();
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir, ec);
    // Falls back to the relative folder when it cannot be made absolute.
    const fs::path folder = ec ? dir : absolute;
    state.start(folder);
    const char* runs = std::getenv(kRunsEnv);
    // The run list is written only when the variable is exactly "1"; the journal is on unless its
    // variable is exactly "0".
    if (runs && std::strcmp(runs, "1") == 0) record_run(folder);
    const char* journal_setting = std::getenv("PORTALLIB_JOURNAL");
    journal.start(folder, !(journal_setting && std::strcmp(journal_setting, "0") == 0));
    auto add_rules = [this](const std::string& text, const char* where) {
        for (const std::string& bad : plan.add(text))
            warn(std::string("fault rule ignored (") + where + "): " + escape(bad));
    };
    std::ifstream file(folder / "faults.txt", std::ios::binary);
    if (file) add_rules(std::string(std::istreambuf_iterator<char>(file), {}), "faults.txt");
    // The environment's rules are added after the file's, so among rules of the same form they
    // win.
    if (const char* env = std::getenv("PORTALLIB_FAULTS")) add_rules(env, "PORTALLIB_FAULTS");
}

Library::~Library() {
    std::string error;
    // A failed save can only be noted on standard error.
    if (!state.save(&error)) warn("state not saved: " + error);
}

}  // namespace portallib
