/*
 * Runs the command tools in three steps that share one state. defaults fills CommandState and the
 * frame's run state from the member record, arguments overrides them from the command line, and
 * transfer sends the data function, either once or once per index of the range. Because of that
 * shared state, defaults must run before arguments and before transfer. describe_member builds the
 * tool's reference entry from the state as defaults left it. A failed send is logged, and a member
 * that keeps the connection after failure makes transfer skip closesockets.
 */
#include "command/command.h"

#include <cstring>

#include "describe/common.h"

namespace qk::command {
namespace {

using ValueFn = gateway::CommandValue;
using NoValueFn = gateway::Command;
using RangeFn = gateway::CommandRange;
using PasswordFn = gateway::Text;

// The size counts the terminating zero. arguments zeroes the whole field before copying at most 49
// bytes, so state.password always ends in a zero byte.
constexpr std::size_t kPasswordSize = 50;  // at most 49 characters
constexpr char kDefaultPassword[] = "590817";

// The family's run state.
struct CommandState {
    const CommandMember* member = nullptr;  // the member run, and described
    int value = 0;                          // command parameter or label number
    char password[kPasswordSize] = {};
    // Set when the password argument did not fit its field: sending it cut
    // short would be sending another password, so nothing is sent (code 48).
    bool password_refused = false;
};
// There is one state per program, because each declaration builds its own program with a single
// member.
CommandState state;

// Delete over the range; false when it stopped early (Escape or a failed call).
bool delete_range() {
    // The upper bound is compared as a signed 32-bit value; the index is kept
    // wider so that a range ending at the largest int still ends.
    for (long long i = run.first_index; i <= run.last_index; ++i) {
        // The check comes before each call, so an empty range (first greater than last) never
        // checks Escape and counts as sent.
        if (escape_pressed()) {
            log(kUserCancel);
            return false;
        }
        const int index = static_cast<int>(i);
        // The same index is passed as both ends, so each call covers one index: the default range
        // 0 to 4 makes five calls, each with the same parameter.
        const int rc = data_function<RangeFn>()(run.dest_type, run.dest_number, index, index, state.value);
        if (rc != 0) {
            log(rc);
            return false;
        }
    }
    return true;
}

int send_once(const CommandMember& m) {
    switch (m.call) {
        case Call::Value: return data_function<ValueFn>()(run.dest_type, run.dest_number, state.value);
        case Call::NoValue: return data_function<NoValueFn>()(run.dest_type, run.dest_number);
        case Call::Password:
            // The refusal is returned as a code instead of being sent, so transfer logs it like
            // any failed call.
            if (state.password_refused) return kFileOpen;
            return data_function<PasswordFn>()(run.dest_type, run.dest_number, state.password);
        case Call::Range: break;
    }
    // transfer sends Range members through delete_range and never through this function, so this 0
    // is not reached for them.
    return 0;
}

Reference describe_member() {
    namespace d = qk::describe;
    const CommandMember& m = *state.member;
    Reference r;
    // For QKDELPLU this gives the range sentence, while the four other declared tools get the
    // single-call sentence.
    r.summary = m.call == Call::Range
        ? "Sends the command " + d::code(qk_tool.data_function) + " to a scale or a section once for every index "
          "of a record range."
        : "Sends the command " + d::code(qk_tool.data_function) + " to a scale or a section, once.";
    r.direction = Direction::Command;
    r.moves = m.action;
    r.arguments = {d::type_argument(), d::number_argument()};
    r.escape = "not checked";
    r.codes = {{kGatewayCodes, "the command's result"}};
    // What a value selects is the scale's business: the tools pass it on.
    const std::string parameter = "value: command parameter, passed to " + d::code(qk_tool.data_function) +
                                  " unchanged (what a value selects is the scale's)";
    switch (m.call) {
        case Call::Value:
            if (m.label_number) {
                r.moves += ", chosen by its label number";
                r.arguments.push_back({3, "label: label number, passed to " + d::code(qk_tool.data_function) +
                                              " unchanged (which label a number is, is the scale's); when absent, "
                                              "this tool's own default: each label tool has its own, and nothing "
                                              "in the tools ties one to another",
                                       std::to_string(state.value)});
                r.call_form = d::call("type, number, label");
            } else {
                r.moves += " (with a command parameter)";
                r.arguments.push_back({3, parameter, std::to_string(state.value)});
                r.call_form = d::call("type, number, value");
            }
            // The defaults shown next to each argument come from state.value, which is the
            // member's own value (for example 30 for QKLABELER).
            r.call = r.call_form + " once";
            break;
        case Call::NoValue:
            r.call_form = d::call("type, number");
            r.call = r.call_form + " once";
            break;
        case Call::Range:
            r.moves += " (with a command parameter)";
            r.arguments.insert(r.arguments.end(),
                               {d::first_argument(), d::last_argument(), {5, parameter, std::to_string(state.value)}});
            r.call_form = d::call("type, number, i, i, value");
            r.call = r.call_form + " for every index i from first to last";
            r.escape = "checked before every call: 27 is logged and the loop ends";
            // A range run can log either the gateway's code or the cancel code, because
            // delete_range ends on whichever comes first.
            r.codes = {{kGatewayCodes, "the command's result: the loop ends"}, d::cancel_code()};
            break;
        case Call::Password:
            r.arguments.push_back({3, "password: text of at most " + std::to_string(kPasswordSize - 1) +
                                          " characters (a longer one is refused: 48, nothing sent)",
                                   d::code(state.password), kPasswordSize - 1});
            r.call_form = d::call("type, number, password");
            r.call = r.call_form + " once";
            r.codes.push_back({kFileOpen, "the password is over " + std::to_string(kPasswordSize - 1) + " characters"});
            break;
    }
    // This follows the member flag alone: QKCLRGT and QKDELPLU get the note, QKCLRMERM and
    // QKLABELER do not.
    if (m.keep_connection_after_failure) {
        r.notes = "after a failed command (or an early stop) the connection is left open (no closesockets)";
    }
    r.console = "nothing";
    return r;
}

}  // namespace

// Every field, password_refused included, is reset here, so arguments only has to change what it
// reads.
void Command::defaults(const CommandMember& m) {
    state.member = &m;
    set_describer(describe_member);
    run.dest_type = 'S';
    run.dest_number = 0;
    run.first_index = 0;
    run.last_index = 4;
    state.value = m.value;
    std::memset(state.password, 0, sizeof state.password);
    // Copying sizeof kDefaultPassword also copies the terminating zero; the memset before it
    // clears the rest of the field.
    std::memcpy(state.password, kDefaultPassword, sizeof kDefaultPassword);
    state.password_refused = false;
}

// read_destination reads positions 1 and 2. A missing later argument keeps the value defaults set,
// so QKDELPLU given only "S 3 10" deletes indexes 10 to 4.
void Command::arguments(const CommandMember& m, int argc, char** argv) {
    read_destination(argc, argv);
    switch (m.call) {
        case Call::Value:
            if (const char* a = argument(argc, argv, 3)) state.value = read_number(a);
            break;
        case Call::Range:
            if (const char* a = argument(argc, argv, 3)) run.first_index = read_number(a);
            if (const char* a = argument(argc, argv, 4)) run.last_index = read_number(a);
            if (const char* a = argument(argc, argv, 5)) state.value = read_number(a);
            break;
        case Call::Password:
            if (const char* a = argument(argc, argv, 3)) {
                const std::size_t n = std::strlen(a);
                // A 50-character argument sets the flag and leaves the default password in place.
                // send_once then sends nothing, so the default is never sent in its place.
                if (n > kPasswordSize - 1) {
                    state.password_refused = true;
                } else {
                    std::memset(state.password, 0, sizeof state.password);
                    std::memcpy(state.password, a, n);
                }
            }
            break;
        case Call::NoValue: break;
    }
}

void Command::transfer(const CommandMember& m) {
    bool sent;
    if (m.call == Call::Range) {
        sent = delete_range();
    } else {
        const int rc = send_once(m);
        // Only the single-call path logs here; delete_range logs its own failure or cancel before
        // returning false.
        if (rc != 0) log(rc);
        sent = rc == 0;
    }
    // Here a stop caused by Escape counts the same as a failed call.
    if (!sent && m.keep_connection_after_failure) run.skip_closesockets = true;
}

}  // namespace qk::command
