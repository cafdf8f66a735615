#include "modem/modem.h"

#include <cstdio>
#include <cstring>

#include "describe/common.h"

namespace qk::modem {
namespace {

using InimodemFn = gateway::Modem;

constexpr std::size_t kTextSize = 2000;  // at most 1999 characters and a zero

// The family's run state.
struct ModemState {
    int mode = 1;  // mode of the command line
};
ModemState state;

const ModeRow* find_mode(int m) {
    for (const auto& row : kModes) {
        if (row.mode == m) return &row;
    }
    return nullptr;
}

void run_mode(platform::File* f) {
    const ModeRow* row = find_mode(state.mode);
    if (row == nullptr) return;  // the file stays created and empty
    const bool display = run.params.display != 0;
    if (display) echo(row->title);
    // Cleared for every mode: the sending modes hand the gateway no leftover
    // memory either.
    char text[kTextSize];
    std::memset(text, 0, sizeof text);
    const int rc = data_function<InimodemFn>()(state.mode, text);
    if (rc != 0) {
        log(rc);
        return;
    }
    if (row->reads) {
        // The text up to its first zero byte, never past the buffer.
        const std::size_t n = text::length(text, sizeof text);
        platform::write_file(f, text, n);
        if (display) {
            std::fwrite(text, 1, n, stdout);
            echo("\n");
        }
    } else if (display) {
        echo("sending procedure finished\n");
    }
}

Reference describe_family() {
    namespace d = qk::describe;
    Reference r;
    r.summary = "Reads the office, shop or modem configuration into a text file, or sends the modem "
                "configuration (" + d::code(qk_tool.data_function) + "); opens no connection.";
    r.direction = Direction::ScaleToFileOrCommand;
    r.moves = "the office, shop or modem configuration, read into a file; or the modem configuration, sent";
    std::string modes, titles;
    for (const auto& row : kModes) {
        modes += (modes.empty() ? "" : "; ") + std::to_string(row.mode) + " " + row.does;
        std::string title = row.title;
        if (!title.empty() && title.back() == '\n') title.pop_back();
        titles += (titles.empty() ? "" : "; ") + std::to_string(row.mode) + ": \"" + title + "\"";
    }
    r.arguments = {{1, "mode: " + modes + "; another mode calls nothing (the file is still created empty)",
                    std::to_string(state.mode)},
                   d::file_argument(2)};
    r.call_form = d::call("mode, text");
    r.call = r.call_form + " once; text is a buffer of " + std::to_string(kTextSize) +
             " bytes, zero-filled";
    r.data_file = d::file_name() + " created afresh for every mode, text mode (\"wt\", every LF byte stored as "
                  "CR LF): the configuration text of a reading mode, up to its first zero byte; empty otherwise";
    r.data_file_mode = kModemFileMode;
    r.console = "the mode's title (" + titles + "), then the text read and a line end, or "
                "\"sending procedure finished\" for a sending mode";
    r.escape = "not checked";
    r.codes = {{kFileOpen, "the data file cannot be created, or its name is over 49 characters (no file is "
                           "touched, the gateway is not called)"},
               {kGatewayCodes, "the data function's result"},
               {kFileClose, "the data file cannot be closed"}};
    r.notes = "no connection is opened: no setdebug, settimeouts, opensocket or closesockets";
    return r;
}

}  // namespace

void Modem::defaults(const ModemMember&) {
    set_describer(describe_family);
    state.mode = 1;
    default_file_name(".ASC");
}

void Modem::arguments(const ModemMember&, int argc, char** argv) {
    if (const char* a = argument(argc, argv, 1)) state.mode = read_number(a);
    read_file_name(argument(argc, argv, 2));
}

void Modem::transfer(const ModemMember&) {
    // Created for every mode, replacing any file of that name. A file that
    // cannot be created (or a name too long for its field) is logged (48) and
    // the gateway is not called.
    platform::File* f = open_data_file(kModemFileMode);
    if (f == nullptr) return;
    run_mode(f);
    // Closed when the transfer is over: a failed close (a full disk) is
    // logged (47), so that a lost text is never taken for a success.
    close_data_file(f);
}

}  // namespace qk::modem
