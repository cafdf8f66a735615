/*
 * Appends journal lines to the file that start names, making its folder once before the first
 * write and going silent after the first failed append.
 */
#include "journal.h"

#include <system_error>

#include "emulator.h"
#include "qk/platform.h"

namespace portallib {

void Journal::start(const std::filesystem::path& state, bool on) {
    file_ = (state / "journal.txt").string();
    on_ = on;
}

void Journal::write(const std::string& line) {
    if (!on_ || failed_) return;
    if (!folder_made_) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
        // Set even when creation fails; a failing append below then reports it.
        folder_made_ = true;
    }
    if (!qk::platform::append_whole(file_.c_str(), line.data(), line.size())) {
        failed_ = true;
        warn("cannot open the journal " + file_);
    }
}

}  // namespace portallib
