// Logos, formats and labels: the library reads and writes the files the
// tools name, relative to the working directory, through the platform (so a
// name that differs only in letter case from an existing file means that
// file, as on the target).
#include <string>

#include "defaults.h"
#include "handlers.h"
#include "library.h"
#include "qk/platform.h"

namespace portallib::handlers {

namespace {

namespace platform = qk::platform;
constexpr State& state = g_library.state;

bool read_local(const char* name, std::string& bytes) { return platform::read_whole_file(name, bytes); }

bool write_local(const char* name, const std::string& bytes) {
    platform::File* f = platform::open_file(name, "wb");
    if (!f) return false;
    const bool written = platform::write_file(f, bytes.data(), bytes.size()) == bytes.size();
    return platform::close_file(f) && written;
}

// A file's bytes kept under index on every scale a write reaches.
int keep_file(const char* kind, int type, int number, int index, const char* file) {
    std::string bytes;
    if (!file || !read_local(file, bytes)) return kNoRecord;
    return state.change(type, number, Reach::Writing, {kind},
                        [&](int, const char*, Records& records) { records[index] = bytes; });
}

}  // namespace

// logor, formr: the scale's image, or its default image, into the file.
int image_to_file(const Entry& e, int type, int number, const char* file) {
    if (!file) return kNoRecord;
    int terminal = 0;
    const Records* records = nullptr;
    if (int code = state.read(type, number, e.kind, terminal, records)) return code;
    auto it = records->find(0);
    const std::string bytes = it != records->end() ? it->second : default_image(terminal, e.kind);
    return write_local(file, bytes) ? 0 : kNoRecord;
}

int file_to_image(const Entry& e, int type, int number, const char* file) {
    return keep_file(e.kind, type, number, 0, file);
}

int label_to_file(const Entry& e, int type, int number, int label, const char* file) {
    if (!file) return kNoRecord;
    int terminal = 0;
    const Records* labels = nullptr;
    if (int code = state.read(type, number, e.kind, terminal, labels)) return code;
    auto it = labels->find(label);
    if (it == labels->end()) return kNoRecord;
    return write_local(file, it->second) ? 0 : kNoRecord;
}

int file_to_label(const Entry& e, int type, int number, int label, const char* file) {
    return keep_file(e.kind, type, number, label, file);
}

}  // namespace portallib::handlers
