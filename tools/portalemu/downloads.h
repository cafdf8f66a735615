// The data files of the download tools, read back: which records of which
// store a file holds, so that the same download from the emulator gives the
// same bytes. What a tool writes is taken from its declaration (the family's
// member record: call form, file mode, record size, line end) and the
// gateway's entry-point table (the store its data function reads), the
// same values the tool itself is built from.
#pragma once

#include <string>
#include <vector>

#include "emulator/store.h"

namespace portalemu {

// What one data file holds.
struct Download {
    std::string tool;        // the tool's name as declared
    bool gateway = false;    // the gateway's own store (the modem texts), not a scale's
    int type = 'S';          // destination of the command line: 'S' or 'T'
    int number = 0;
    std::string kind;        // the store
    portallib::Records records;
    std::vector<std::string> notes;  // what the reader noticed, for the user
};

// Reads the data file that TOOL wrote when run with ARGS (its command line
// after its name: the same words, the data file's name among them, in the
// same places). Relative names are resolved in the working folder as the
// tools resolve them. false with *error for a tool that writes no data file,
// missing arguments, or a file that the tool cannot have written.
bool read_download(const std::string& tool, const std::vector<std::string>& args, Download& out,
                   std::string* error);

// The names of the tools whose data files can be read back, in row order of
// their families.
std::vector<std::string> download_tools();

}  // namespace portalemu
