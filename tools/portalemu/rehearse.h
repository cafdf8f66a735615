// A rehearsal: a command (a batch script or a single tool) run against a
// snapshot of the state folder, with copies of the tools beside a copy of
// the emulator library first on the search path, then a report of what it
// would change on each scale and of what every upload it ran read and
// passed over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace portalemu {

struct RehearseOptions {
    bool keep = false;  // write the snapshot's changes back to the state
    bool json = false;  // the report as JSON instead of text
    std::string html;   // also written as an HTML page to this file ("": not)
    std::vector<std::string> command;
};

// Runs the rehearsal; returns the command's exit status (1 when it could
// not be started or the rehearsal could not be prepared, with a message on
// standard error).
int rehearse(const std::filesystem::path& state, const RehearseOptions& options);

}  // namespace portalemu
