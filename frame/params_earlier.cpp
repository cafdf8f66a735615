// The earlier parameter reader, the password tool's: no initial values (the
// defaults step decides what an absent key gives), at most 680 characters
// read, its own default text, no INGREDIENTS, sections and terminals 0 to 31,
// the table registered through the AddIPRelTableEntry bound at start, and the
// file closed only once the table is registered.
#include <cstdio>
#include <cstring>

#include "params.h"
#include "revision.h"

namespace qk {
namespace {

// The file can be neither read nor created: "pargat.ini not found".
constexpr int kIniMissing = 45;

constexpr int kCodes[] = {42, 45, 50, 51, 52, 53};

}  // namespace

// One read of 680 characters; the rest of the file is ignored.
const revision::ReaderForm revision::kReader{.reader = &kEarlierReader,
                                             .codes = kCodes,
                                             .code_count = sizeof kCodes / sizeof kCodes[0]};

int read_gateway_parameters(GatewayParams& p) {
    static char text[params::kTextSize];
    std::memset(text, 0, sizeof text);
    int close_rc = 0;
    // The file read stays open until its table is registered.
    platform::File* f = platform::open_file("PARGAT.INI", "rt");
    if (f != nullptr) {
        platform::read_file(f, text, kEarlierReader.read_limit);
    } else {
        std::memcpy(text, kEarlierReader.default_text, kEarlierReader.default_size);
        const int rc = params::create_default_file(text);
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

}  // namespace qk
