// The current parameter reader: every field starts from its initial value,
// the first 999 characters of the file count, sections and terminals 0 to 99,
// INGREDIENTS is read, and a missing file is created with the default text.
// The relation table is registered through AddIPRelTableEntry, looked up for
// the purpose.
#include <cstdio>
#include <cstring>

#include "params.h"
#include "revision.h"

namespace qk {
namespace {

constexpr int kCodes[] = {42, 44, 50, 51, 52, 53, 55, 56};

int read_or_create(char* text) {
    std::memset(text, 0, params::kTextSize);
    platform::File* f = platform::open_file("PARGAT.INI", "rt");
    if (f != nullptr) {
        platform::read_file(f, text, kCurrentReader.read_limit);
        params::upper_case(text);
        if (!platform::close_file(f)) return kIniClose;
        return 0;
    }
    std::memcpy(text, kCurrentReader.default_text, kCurrentReader.default_size);
    params::upper_case(text);
    const int rc = params::create_default_file(text);
    if (rc == kIniCreate) {
        std::printf("Can\xB4t create pargat.ini");
    } else if (rc == kIniWrite) {
        std::printf("Error in writting to pargat.ini");
    }
    return rc;
}

}  // namespace

// A longer file keeps its first 999 characters; the rest is ignored.
const revision::ReaderForm revision::kReader{.reader = &kCurrentReader,
                                             .codes = kCodes,
                                             .code_count = sizeof kCodes / sizeof kCodes[0]};

int read_gateway_parameters(GatewayParams& p) {
    // The initial values, each replaced by its key when the file has it.
    initial_gateway_parameters(p);

    static char text[params::kTextSize];
    if (const int rc = read_or_create(text)) return rc;
    auto add_entry = reinterpret_cast<AddIPRelTableEntryFn>(
        platform::find_symbol(run.library, "AddIPRelTableEntry"));
    return parse_gateway_parameters(text, sizeof text, p, add_entry);
}

}  // namespace qk
