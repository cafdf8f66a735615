// Command-line conventions and the helpers the transfer loops share.
#include <cstdio>
#include <cstring>

#include "qk/frame.h"

namespace qk {

// The platform's reader: the emulator reads record headers with it too.
int read_number(const char* text) { return platform::read_number(text); }

// Only the first character counts, in either case. Anything else, or a null text, leaves dest_type
// unchanged.
void read_dest_type(const char* text, int& dest_type) {
    if (text == nullptr) return;
    switch (text[0]) {
        case 't': case 'T': dest_type = 'T'; break;
        case 's': case 'S': dest_type = 'S'; break;
        default: break;
    }
}

void read_file_name(const char* text) {
    if (text == nullptr) return;
    // A name of exactly kFileNameSize - 1 characters still fits with its terminating zero.
    if (std::strlen(text) > kFileNameSize - 1) {
        // Cutting the name could silently write another file: refuse it.
        run.file_name_refused = true;
        return;
    }
    // Zeroing first clears the tail of a longer earlier name.
    std::memset(run.file_name, 0, sizeof run.file_name);
    std::memcpy(run.file_name, text, std::strlen(text));
    run.file_name_refused = false;
}

void read_destination(int argc, char** argv) {
    read_dest_type(argument(argc, argv, 1), run.dest_type);
    // The number is read only when the argument is given; otherwise the default stays.
    if (const char* a = argument(argc, argv, 2)) run.dest_number = read_number(a);
}

void default_file_name(const char* extension) {
    std::memset(run.file_name, 0, sizeof run.file_name);
    std::snprintf(run.file_name, sizeof run.file_name, "%s%s", qk_tool.name, extension);
}

void range_defaults(int last_index, const char* extension) {
    run.dest_type = 'S';
    run.dest_number = 0;
    run.first_index = 0;
    run.last_index = last_index;
    default_file_name(extension);
    std::memset(run.record, 0, sizeof run.record);
}

// The last key is kept between calls, so this stays true after Escape until another key is read.
bool escape_pressed_asking() {
    if (platform::key_waiting()) run.last_key = platform::read_key();
    run.keys_ended = platform::keys_ended();
    return run.last_key == kEscape;
}

platform::File* open_data_file(const char* mode) {
    // While the name is refused nothing is opened, and the failure is logged like any failed open.
    platform::File* f = run.file_name_refused ? nullptr : platform::open_file(run.file_name, mode);
    if (f == nullptr) log(kFileOpen);
    return f;
}

void close_data_file(platform::File* f) {
    if (!platform::close_file(f)) log(kFileClose);
}

void echo(const char* text) { std::fputs(text, stdout); }

}  // namespace qk
