// Seeding the emulated scales from the data files the download tools wrote:
// a tool's command line (or every download line of a script that ran them)
// names the file, its format and the scale or section it came from.
#pragma once

#include <string>
#include <vector>

#include "emulator/store.h"
#include "site.h"

namespace portalemu {

// One command line of a script: the tool's name (without folder and
// extension) and its arguments.
struct ScriptLine {
    std::size_t number = 0;  // 1-based line of the script
    std::string tool;
    std::vector<std::string> args;
    std::string program;     // the word that names the tool, folder and all
};

// The tool command lines of a script (a shell script or a batch file): every
// line whose first word (after "qkrun" and its options, "call", "@") names
// one of the suite's tools. Blank lines, comments (#, REM, ::) and other
// commands are left out. Words are split at blanks; double or single quotes
// group words and are taken away.
std::vector<ScriptLine> tool_lines(const std::string& script);

// Stores the records of the data file that TOOL wrote when run with ARGS,
// on the scale it names (T n) or on every scale of the section (S n) as the
// site registers it. Each record read replaces the one of the same index;
// the others are left. Appends what it did (one line) to *done; false with
// *error when the file cannot be read back or the section holds no scale.
bool import_download(portallib::Store& store, const Site& site, const std::string& tool,
                     const std::vector<std::string>& args, std::string* done, std::string* error);

}  // namespace portalemu
