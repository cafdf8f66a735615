/*
 * Runs the image and label tools that hand one file name to the gateway in a single call. defaults
 * stores the member and its label default in the shared state and installs describe_member;
 * arguments then reads the destination, the optional label and the name; transfer makes the call.
 * describe_member dereferences state.member, so defaults must run before any description is made.
 * Both the direction and the wording of what moves are derived from the data function's name.
 */
#include "transfer/file_transfer.h"

#include "describe/common.h"

namespace qk::transfer {
namespace {

using NameFn = gateway::Text;
using LabelFn = gateway::TextAt;

// The family's run state.
struct FileState {
    // Set by defaults and read through by describe_member and nothing else in this file.
    const FileMember* member = nullptr;  // the member run, and described
    // Starts as the member's label_default and is replaced only when argument 3 is present; tools
    // without a label never read it.
    int label_number = 0;                // label tools: the label of the command line
};
FileState state;

Reference describe_member() {
    namespace d = qk::describe;
    const FileMember& m = *state.member;
    Reference r;
    // The direction comes from the last letter of the data function name: "logor", "formr" and
    // "labelr" end in 'r' and fetch from the scale, while "logow" and "labelw" send to it.
    const bool from_scale = std::string(qk_tool.data_function).back() == 'r';
    // rfind at position 0 is a prefix test: "formr" gives the format image, and any other name
    // without a label, such as "logow", gives the logo image.
    const std::string object = m.has_label ? "a label" : std::string(qk_tool.data_function).rfind("form", 0) == 0
                                                             ? "the format image"
                                                             : "the logo image";
    r.summary = from_scale ? "Fetches " + object + " (" + d::code(qk_tool.data_function) +
                                 ") of a scale into a file; the gateway library writes the file."
                           : "Sends " + object + " in a file to a scale or a section (" +
                                 d::code(qk_tool.data_function) + "); the gateway library reads the file.";
    r.direction = from_scale ? Direction::ScaleToFile : Direction::FileToScale;
    r.moves = object;
    r.arguments = {d::type_argument(), d::number_argument()};
    if (m.has_label) {
        r.moves += ", chosen by its label number";
        r.arguments.push_back({3, "label: label number, passed to " + d::code(qk_tool.data_function) +
                                      " unchanged (which label a number is, is the scale's); when absent, this "
                                      "tool's own default: each label tool has its own, and nothing in the tools "
                                      "ties one to another",
                               std::to_string(state.label_number)});
        r.arguments.push_back(d::file_argument(4));
        r.call_form = d::call("type, number, label, file name");
    } else {
        r.arguments.push_back(d::file_argument(3));
        r.call_form = d::call("type, number, file name");
    }
    r.call = r.call_form + " once; the gateway opens, reads or writes the file itself";
    r.data_file = d::file_name() + (from_scale ? " written" : " read") +
                  " by the gateway library (the tool never opens it); its name is handed over as given";
    r.console = "nothing";
    r.escape = "not checked";
    std::string failed = "the data function's result";
    if (m.keeps_connection_on_failure) failed += ": the connection is left open (no closesockets)";
    r.codes = {{kFileOpen, "the file name is over 49 characters (nothing is handed to the gateway)"},
               {kGatewayCodes, failed}};
    return r;
}

}  // namespace

void FileTransfer::defaults(const FileMember& m) {
    // The whole run state is replaced, so a label number read in an earlier run does not survive.
    state = FileState{.member = &m, .label_number = m.label_default};
    set_describer(describe_member);
    destination_defaults(m.extension);
}

void FileTransfer::arguments(const FileMember& m, int argc, char** argv) {
    read_destination(argc, argv);
    // Without a label the file name sits at position 3; with one, the label takes 3 and the name
    // moves to 4.
    int name_position = 3;
    if (m.has_label) {
        if (const char* a = argument(argc, argv, 3)) state.label_number = read_number(a);
        name_position = 4;
    }
    read_file_name(argument(argc, argv, name_position));
}

void FileTransfer::transfer(const FileMember& m) {
    // A name too long for the field never reaches the gateway: handing it a
    // cut name would read or overwrite some other file.
    if (run.file_name_refused) {
        log(kFileOpen);
        return;
    }
    const int rc = m.has_label
        ? data_function<LabelFn>()(run.dest_type, run.dest_number, state.label_number, run.file_name)
        : data_function<NameFn>()(run.dest_type, run.dest_number, run.file_name);
    if (rc != 0) {
        log(rc);
        // Set only after a failed call and only for members that ask for it; a successful call
        // leaves the flag as it was.
        if (m.keeps_connection_on_failure) run.skip_closesockets = true;
    }
}

}  // namespace qk::transfer
