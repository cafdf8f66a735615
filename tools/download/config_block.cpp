// Configuration block download: one block, cfgmr(type, number, kind, buf),
// appended to the data file as the kind's size in bytes plus a line end. Any
// kind other than 1..11 ends the run before the connection, silently.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "describe/common.h"
#include "download/fixed.h"

namespace qk::download {
namespace {

using CfgmrFn = qk::gateway::ReadIndex;

// The family's run state.
struct ConfigState {
    // Starts at 1. Only arguments_acceptable keeps it within 1..kConfigKinds before transfer uses
    // it as an index.
    int kind = 1;  // configuration block kind of the command line
};
// Shared by defaults, arguments, arguments_acceptable, describe_block and transfer. Only defaults
// resets it.
ConfigState state;

// Reads state.kind for the default it shows, so the text reflects whatever defaults last set.
Reference describe_block() {
    namespace d = qk::describe;
    Reference r;
    r.summary = "Downloads one configuration block (" + d::code(qk_tool.data_function) +
                ") of a scale and adds it to a data file.";
    r.direction = Direction::ScaleToFile;
    // The byte range is the table's smallest and largest entries; with the sizes in fixed.h it
    // reads "22 to 97 bytes".
    r.moves = "one configuration block of a kind 1 to " + std::to_string(kConfigKinds) + " (" +
              std::to_string(*std::min_element(std::begin(kConfigBlockSize), std::end(kConfigBlockSize))) + " to " +
              std::to_string(*std::max_element(std::begin(kConfigBlockSize), std::end(kConfigBlockSize))) + " bytes)";
    // Builds "1: 27, 2: 23, ..." from the table, so the description follows any change to
    // kConfigBlockSize.
    std::string sizes;
    for (int k = 1; k <= kConfigKinds; ++k) {
        sizes += (k > 1 ? ", " : "") + std::to_string(k) + ": " + std::to_string(kConfigBlockSize[k - 1]);
    }
    r.arguments = {d::type_argument(), d::number_argument(),
                   {3, "kind: configuration block kind, 1 to " + std::to_string(kConfigKinds) +
                           ": selects the block and its size (what each kind holds is the scale's); another kind "
                           "ends the run before the connection",
                    std::to_string(state.kind)},
                   d::file_argument(4)};
    r.call_form = d::call("type, number, kind, buf");
    r.call = r.call_form + " once; buf (4096 bytes) zero-filled";
    r.data_file = d::file_name() + " added to, text mode (\"a\", every LF byte stored as CR LF): the block as "
                  "exactly its kind's size in bytes (" + sizes + "), then a line end";
    // The same constant that transfer opens the file with, so the description cannot drift from
    // the mode in use.
    r.data_file_mode = kConfigFileMode;
    r.console = "the block's text up to its first zero byte, then a line end";
    r.escape = "checked once, before the call: 27 is logged and nothing is read";
    r.codes = {d::file_open_code(), {kGatewayCodes, "the data function's result"}, d::cancel_code(),
               d::file_close_code()};
    r.notes = "a kind outside 1 to " + std::to_string(kConfigKinds) +
              " ends the run right after the arguments are read: no connection, no file, no log line";
    return r;
}

}  // namespace

// This check must pass before transfer runs; kind 0 or 12 would put kConfigBlockSize[state.kind -
// 1] outside the array.
bool Config::arguments_acceptable() { return state.kind >= 1 && state.kind <= kConfigKinds; }

void Config::defaults(const ConfigMember&) {
    set_describer(describe_block);
    destination_defaults(".ASC");
    // Assigning a fresh ConfigState puts kind back to 1 for a run whose command line gives no
    // kind.
    state = ConfigState{};
}

void Config::arguments(const ConfigMember&, int argc, char** argv) {
    read_destination(argc, argv);
    // A missing third argument leaves the kind that defaults set. A present one is taken as read,
    // and range-checked later.
    if (const char* a = argument(argc, argv, 3)) state.kind = read_number(a);
    read_file_name(argument(argc, argv, 4));
}

void Config::transfer(const ConfigMember&) {
    // Opened for adding, so earlier blocks in the file are kept.
    platform::File* f = open_data_file(kConfigFileMode);
    if (f == nullptr) return;
    if (escape_pressed()) {
        log(kUserCancel);
    } else {
        // The buffer is zero-filled, so the echo stops at a zero byte and the bytes of the block
        // the call leaves unwritten are stored as zeros.
        char buf[kRecordSize] = {};
        const int rc = data_function<CfgmrFn>()(run.dest_type, run.dest_number, state.kind, buf);
        if (rc != 0) {
            log(rc);
        } else {
            if (run.params.display != 0) {
                echo_record(buf, sizeof buf);
                std::fputs("\n", stdout);
            }
            // Writes the kind's full size plus a line end, e.g. 97 bytes for kind 8 whatever its
            // text length.
            store_record(f, buf, kConfigBlockSize[state.kind - 1], true);
        }
    }
    // Every path after a successful open closes the file: cancel, failed call or stored block.
    close_data_file(f);
}

}  // namespace qk::download
