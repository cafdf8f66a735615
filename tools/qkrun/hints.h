// qkrun's hints: after a log line, one more line that says the cause when
// qkrun can see it from outside the tool (the data file, the library, the
// parameter file, the command line), and nothing when it cannot.
//
//   48  the data file (or password) name over 49 characters, a folder of that
//       name, a folder that does not exist, no permission, a file to read
//       that is not there
//   43  where the library was looked for, and what was found there
//   44  after 43: nothing could be bound; otherwise the entry points of the
//       tool that the library lacks
//   30  a destination that PARGAT.INI's table does not hold, with the
//       sections or terminals it does hold
//   46  the gateway address and ports the connection was tried with
//
// What a tool reads, binds and opens comes from the tool itself (its
// description for programs, QK_DESCRIBE=facts) and from the frame's own
// parameter reader; qkrun keeps no list of its own that could drift from
// the tools.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runlog.h"

namespace qkrun {

struct ToolArgument {
    int position = 0;
    std::string word;            // the word naming it: "type", "number", "file"...
    std::string default_value;   // empty: none
    std::size_t max_length = 0;  // a longer text is refused; 0: no such limit
};

// What qkrun needs of a tool's description.
struct ToolDescription {
    std::vector<std::string> entry_points;  // "entry-points:", in order
    std::vector<ToolArgument> arguments;    // "argument:" and "argument-limit:"
    std::string data_file_mode;             // the mode it opens its data file in; "" when it does not
    bool data_file_code = false;            // it logs 48 when its data file cannot be opened
};

// Reads the `key: value` lines that a tool prints with QK_DESCRIBE=facts.
ToolDescription parse_description(std::string_view facts);

// The outside world as the hints see it; each is asked only when a line
// needs it, and at most once for the description.
struct HintProbes {
    // The tool's reference entry; nullopt when it cannot be had.
    std::function<std::optional<std::string>()> describe;
    // 43: where the library was looked for and what was found; nullopt when
    // it can be loaded from there now (the cause is not visible).
    std::function<std::optional<std::string>()> library_not_loaded;
    // 44: loads the library from where the tool loads it and gives the names
    // it lacks, and where it was loaded from; nullopt when it cannot be loaded.
    std::function<std::optional<std::vector<std::string>>(const std::vector<std::string>& names, std::string& where)>
        missing_entry_points;
    // 48: why the file cannot be opened for reading (or writing), seen from
    // outside; nullopt when nothing is visibly wrong.
    std::function<std::optional<std::string>(const std::string& name, bool reading)> file_problem;
    // PARGAT.INI as a tool reads it (text mode); nullopt when it cannot be read.
    std::function<std::optional<std::string>()> parameter_file;
};

class Hints {
public:
    Hints(LogForm form, std::vector<std::string> args, HintProbes probes)
        : form_(form), args_(std::move(args)), probes_(std::move(probes)) {}

    // The hint for a kept line (previous: the line of the same run just before
    // it, or nullptr), or nullopt.
    std::optional<std::string> for_line(const LogEntry& entry, const LogEntry* previous);

private:
    const ToolDescription* description();
    std::optional<std::string> file_name_hint();
    std::optional<std::string> destination_hint();
    std::optional<std::string> connection_hint();
    std::optional<std::string> entry_point_hint();

    LogForm form_;
    std::vector<std::string> args_;
    HintProbes probes_;
    bool described_ = false;
    std::optional<ToolDescription> description_;
};

}  // namespace qkrun
