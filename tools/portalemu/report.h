// What a rehearsal would change: the stores of every scale before and after
// the command, compared record by record, and for every tool the command ran
// what it read from its data file: the lines sent and those passed over, with
// the reason the upload's own line check gives. Written as plain text, JSON
// or one self-contained HTML page (no script, no outside resource).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "site.h"

namespace portalemu {

struct Change {
    std::string kind;    // the store
    std::string what;    // added, changed, deleted, cleared (the whole store), locked, replaced, released
    std::optional<int> index;
    std::string before;  // bytes, as they were
    std::string after;   // bytes, as they would be
    std::size_t count = 0;  // records cleared or ticket lines released
    bool binary = false;    // images, labels, memory: shown by size, not byte by byte
};

struct ScaleChanges {
    int terminal = 0;  // portallib::kGateway for the gateway's own stores
    std::optional<int> section;
    std::vector<Change> changes;
};

// One line of an upload's data file.
struct LineNote {
    std::size_t number = 0;  // 1-based
    std::string bytes;       // the line as read
    std::string verdict;     // "sent", "passed over", "not read"
    std::string reason;      // why, when not sent
};

// One process of the command that loaded the gateway library.
struct ToolRun {
    std::string tool;                // as declared, or the program's own name
    std::vector<std::string> args;   // after the program's name
    std::string folder;              // its working folder
    std::string family;              // upload, ingredient upload, download, command, ...
    std::string file;                // the data file an upload read ("" otherwise)
    std::string note;                // what could not be told, if anything
    std::vector<LineNote> lines;
    std::size_t sent = 0, passed_over = 0, not_read = 0;
};

struct Report {
    std::vector<std::string> command;
    int status = 0;             // the command's exit status
    std::string state;          // the real state folder
    bool kept = false;          // --keep: the changes were written to it
    std::vector<ScaleChanges> scales;
    std::vector<ToolRun> runs;
    std::vector<std::string> warnings;
};

// Compares the stores of two state folders.
std::vector<ScaleChanges> compare_states(const std::filesystem::path& before, const std::filesystem::path& after,
                                         const Site& site);
// The processes listed in a rehearsal's runs file, each analysed.
std::vector<ToolRun> read_runs(const std::filesystem::path& runs_file);

// A scale's ticket lines emptied by a ticket download (its closing call
// releases them) and by no clearing command are reported as released.
void name_released_tickets(std::vector<ScaleChanges>& scales, const std::vector<ToolRun>& runs, const Site& site);

std::string as_text(const Report& report);
std::string as_json(const Report& report);
std::string as_html(const Report& report);

// Bytes shown readably: printable ASCII as it is, CR, LF and tab as \r \n
// \t, every other byte as \xHH (the state files' escapes).
std::string readable(const std::string& bytes);

}  // namespace portalemu
