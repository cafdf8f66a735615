// The gateway parameter file "PARGAT.INI": reading it, or creating it with
// the default text, and handing the text to the one reader of its keys and
// relation table (parameter_text.cpp).
//
// The password tool's frame (QK_FRAME_EARLIER == QK_FRAME_PASS) has the
// earlier reader: no initial values (the defaults step decides what an absent
// key gives), at most 680 characters read, its own default text, no
// INGREDIENTS, sections and terminals 0 to 31, the table registered through
// the AddIPRelTableEntry bound at start, and the file closed only once the
// table is registered.
#include <cstdio>
#include <cstring>

#include "qk/frame.h"
#include "qk/parameter_text.h"

#if defined(QK_FRAME_EARLIER) && QK_FRAME_EARLIER == QK_FRAME_PASS
#define QK_EARLIER_READER 1
#endif

namespace qk {
namespace {

constexpr std::size_t kTextSize = kParameterTextSize;  // 999 characters and a zero

#if defined(QK_EARLIER_READER)
const ParameterReader& kReader = kEarlierReader;
// The file can be neither read nor created: "pargat.ini not found".
constexpr int kIniMissing = 45;
#else
// A longer file keeps its first 999 characters; the rest is ignored.
const ParameterReader& kReader = kCurrentReader;
#endif

// Creates the file with the default text (the text buffer holds it already,
// upper-cased) as stored in text mode: each LF as CR LF. Written to a
// temporary file and renamed, so that a tool started at the same moment never
// reads it half-written.
int create_default_file(const char* text) {
    char stored[2 * kTextSize];
    std::size_t size = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n') stored[size++] = '\r';
        stored[size++] = *c;
    }
    return platform::create_file_atomically("PARGAT.INI", stored, size);
}

#if !defined(QK_EARLIER_READER)

int read_or_create(char* text) {
    std::memset(text, 0, kTextSize);
    platform::File* f = platform::open_file("PARGAT.INI", "rt");
    if (f != nullptr) {
        platform::read_file(f, text, kReader.read_limit);
        upper_case_text(text);
        if (!platform::close_file(f)) return kIniClose;
        return 0;
    }
    std::memcpy(text, kReader.default_text, kReader.default_size);
    upper_case_text(text);
    const int rc = create_default_file(text);
    if (rc == kIniCreate) {
        std::printf("Can\xB4t create pargat.ini");
    } else if (rc == kIniWrite) {
        std::printf("Error in writting to pargat.ini");
    }
    return rc;
}

#endif

}  // namespace

int parse_gateway_parameters(const char* data, std::size_t size, GatewayParams& p,
                             AddIPRelTableEntryFn add_entry) {
    return parse_parameter_text(kReader, data, size, p, add_entry);
}

#if !defined(QK_EARLIER_READER)

int read_gateway_parameters(GatewayParams& p) {
    initial_gateway_parameters(p);

    static char text[kTextSize];
    if (const int rc = read_or_create(text)) return rc;
    auto add_entry = reinterpret_cast<AddIPRelTableEntryFn>(
        platform::find_symbol(run.library, "AddIPRelTableEntry"));
    return parse_gateway_parameters(text, sizeof text, p, add_entry);
}

#else

int read_gateway_parameters(GatewayParams& p) {
    static char text[kTextSize];
    std::memset(text, 0, sizeof text);
    int close_rc = 0;
    // The file read stays open until its table is registered.
    platform::File* f = platform::open_file("PARGAT.INI", "rt");
    if (f != nullptr) {
        platform::read_file(f, text, kReader.read_limit);
    } else {
        std::memcpy(text, kReader.default_text, kReader.default_size);
        const int rc = create_default_file(text);
        if (rc == kIniCreate) {
            std::printf("Can\xB4t create pargat.ini");
            return kIniMissing;
        }
        // The count written is not compared: a short write (56) still parses
        // the default text. A failed close is reported like the close of a
        // file read, once the table is registered.
        if (rc == kIniClose) close_rc = kIniClose;
    }
    int rc = parse_gateway_parameters(text, sizeof text, p, run.add_entry);
    // Closed on every way out; a table error is the code that counts.
    if (f != nullptr && !platform::close_file(f) && rc == 0) rc = kIniClose;
    return rc != 0 ? rc : close_rc;
}

#endif

}  // namespace qk
