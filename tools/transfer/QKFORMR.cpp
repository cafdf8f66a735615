// QKFORMR: the scale's format image into QKFORMR.BMP: formr(type, number,
// file name). A connection that cannot be opened is logged (46) and closed
// all the same.
#include "transfer/file_transfer.h"

const qk::ToolInfo qk::qk_tool{.name = "QKFORMR", .data_function = "formr",
                               .timeout_mode = qk::TimeoutMode::DisplayIsOne,
                               .open_failure = qk::OpenFailure::LogThenClose};
static const qk::transfer::FileMember member{.extension = ".BMP"};

void qk::set_defaults() { qk::transfer::file_defaults(member); }
void qk::parse_arguments(int argc, char** argv) { qk::transfer::file_arguments(member, argc, argv); }
void qk::run_transfer() { qk::transfer::file_transfer(member); }
