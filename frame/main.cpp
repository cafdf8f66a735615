// main() of every tool: the run sequence of the frame. A first argument
// that asks for the usage or the version is answered instead of a run,
// touching nothing; with QK_DESCRIBE in the environment the tool prints its
// description (Markdown entry, manual page or facts) instead and ends.
#include "qk/frame.h"
#include "qk/version.h"

int main(int argc, char** argv) {
    qk::platform::keep_running_without_console();
    switch (qk::about::asked(argc > 1 ? argv[1] : nullptr)) {
        case qk::about::Ask::usage: return qk::print_usage();
        case qk::about::Ask::version: return qk::print_version();
        case qk::about::Ask::nothing: break;
    }
    if (qk::describe_requested()) return qk::describe_tool(argc, argv);
    return qk::run_tool(argc, argv);
}
