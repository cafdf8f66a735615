#include "library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "emulator.h"

namespace portallib {

Library g_library;

void warn(const std::string& text) { std::fprintf(stderr, "portallib: %s\n", text.c_str()); }

void Library::start() {
    if (state.started()) return;
    namespace fs = std::filesystem;
    const fs::path dir = Store::default_dir();
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir, ec);
    const fs::path folder = ec ? dir : absolute;
    state.start(folder);
    const char* journal_setting = std::getenv("PORTALLIB_JOURNAL");
    journal.start(folder, !(journal_setting && std::strcmp(journal_setting, "0") == 0));
    auto add_rules = [this](const std::string& text, const char* where) {
        for (const std::string& bad : plan.add(text))
            warn(std::string("fault rule ignored (") + where + "): " + escape(bad));
    };
    std::ifstream file(folder / "faults.txt", std::ios::binary);
    if (file) add_rules(std::string(std::istreambuf_iterator<char>(file), {}), "faults.txt");
    if (const char* env = std::getenv("PORTALLIB_FAULTS")) add_rules(env, "PORTALLIB_FAULTS");
}

Library::~Library() {
    std::string error;
    if (!state.save(&error)) warn("state not saved: " + error);
}

}  // namespace portallib
