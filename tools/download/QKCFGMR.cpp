// QKCFGMR: one configuration block, cfgmr(type, number, kind, buf), appended
// to QKCFGMR.ASC as the kind's size in bytes plus a line end. Arguments:
// type, number, kind (1..11, default 1), data file name. Any other kind ends
// the run before the connection, silently; a connection that cannot be
// opened is still closed.
#include <cstdio>
#include <cstring>

#include "describe/common.h"
#include "download/fixed.h"

namespace {

// Block sizes in bytes, indexed by kind minus one: kind 1 stores 27 bytes and kind 8 stores 97.
// The number of entries also sets the accepted range of kinds.
constexpr std::size_t kBlockSize[] = {27, 23, 35, 36, 23, 38, 80, 97, 54, 32, 22};
// Derived from the array length, so these 11 entries accept kinds 1 to 11, and adding an entry
// widens the range.
constexpr int kKinds = static_cast<int>(sizeof kBlockSize / sizeof kBlockSize[0]);
// Shared run state: set by set_defaults and parse_arguments, then read by kind_known,
// describe_block and run_transfer.
int kind = 1;

// Given to qk_tool as arguments_acceptable. It keeps kind inside the table, so kBlockSize[kind -
// 1] in run_transfer never indexes outside it, as kind 0 or 12 would.
bool kind_known() { return kind >= 1 && kind <= kKinds; }

using CfgmrFn = int(QK_STDCALL*)(int, int, int, char*);

// The sizes list is built from kBlockSize ("1: 27, 2: 23, ..."), so the description always matches
// the table.
qk::Reference describe_block() {
    namespace d = qk::describe;
    qk::Reference r;
    r.summary = "Downloads one configuration block (" + d::code(qk::qk_tool.data_function) +
                ") of a scale and adds it to a data file.";
    std::string sizes;
    for (int k = 1; k <= kKinds; ++k) {
        sizes += (k > 1 ? ", " : "") + std::to_string(k) + ": " + std::to_string(kBlockSize[k - 1]);
    }
    r.arguments = {d::type_argument(), d::number_argument(),
                   {3, "kind: configuration block kind, 1 to " + std::to_string(kKinds), std::to_string(kind)},
                   d::file_argument(4)};
    r.call = d::call("type, number, kind, buf") + " once; buf (4096 bytes) zero-filled";
    r.data_file = d::file_name() + " added to, text mode (\"a\", every LF byte stored as CR LF): the block as "
                  "exactly its kind's size in bytes (" + sizes + "), then a line end";
    r.console = "the block's text up to its first zero byte, then a line end";
    r.escape = "checked once, before the call: 27 is logged and nothing is read";
    r.codes = {d::file_open_code(), {qk::kGatewayCodes, "the data function's result"}, d::cancel_code(),
               d::file_close_code()};
    r.notes = "a kind outside 1 to " + std::to_string(kKinds) +
              " ends the run right after the arguments are read: no connection, no file, no log line";
    return r;
}

}  // namespace

const qk::ToolInfo qk::qk_tool{.name = "QKCFGMR", .data_function = "cfgmr",
                               .open_failure = qk::OpenFailure::LogThenClose,
                               .arguments_acceptable = kind_known};

// Resets kind to 1, so a run without a third argument reads block kind 1.
void qk::set_defaults() {
    set_describer(describe_block);
    run.dest_type = 'S';
    run.dest_number = 0;
    kind = 1;
    default_file_name(".ASC");
}

void qk::parse_arguments(int argc, char** argv) {
    read_destination(argc, argv);
    // The number is not range-checked here; kind_known does that once the arguments are read.
    if (const char* a = argument(argc, argv, 3)) kind = read_number(a);
    read_file_name(argument(argc, argv, 4));
}

void qk::run_transfer() {
    // Mode "a": the blocks of successive runs pile up in the same file.
    platform::File* f = open_data_file("a");
    if (f == nullptr) return;
    // Escape is checked only once, before the single call. A cancel logs kUserCancel and still
    // reaches the close.
    if (escape_pressed()) {
        log(kUserCancel);
    } else {
        // The buffer is zero-filled, so the echo finds a zero byte, and any bytes the call does
        // not write are stored as zeros.
        char buf[kRecordSize] = {};
        const int rc = data_function<CfgmrFn>()(run.dest_type, run.dest_number, kind, buf);
        if (rc != 0) {
            log(rc);
        } else {
            if (run.params.display != 0) {
                download::echo_record(buf, sizeof buf);
                std::fputs("\n", stdout);
            }
            // Always writes the kind's full size, so a kind-3 block takes 35 bytes plus the line
            // end even when its text is shorter.
            download::store_record(f, buf, kBlockSize[kind - 1], true);
        }
    }
    // Reached after every successful open, whether the run was cancelled, the call failed or the
    // block was stored.
    close_data_file(f);
}
