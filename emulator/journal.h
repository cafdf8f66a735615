// The call journal: one line per call, "<state>/journal.txt", each appended
// with a single write through the platform, so that lines of tools running
// side by side never tear. Lines end with LF only.
#pragma once

#include <filesystem>
#include <string>

namespace portallib {

class Journal {
public:
    // on: PORTALLIB_JOURNAL is not "0".
    void start(const std::filesystem::path& state, bool on);
    bool on() const { return on_; }
    // Appends one whole line (with its LF). A journal that cannot be
    // written is noted once on standard error and then left alone.
    void write(const std::string& line);

private:
    std::string file_;
    bool on_ = false;
    bool folder_made_ = false;
    bool failed_ = false;
};

}  // namespace portallib
