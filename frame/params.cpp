// The gateway parameter file "PARGAT.INI": what both readers share. The
// text itself is read by the one reader of its keys and relation table
// (parameter_text.cpp), with the limits of the linked revision's reader
// (params_current.cpp or params_earlier.cpp).
#include "params.h"

#include <cstring>

#include "qk/parameter_text.h"
#include "qk/text.h"
#include "revision.h"

namespace qk {
namespace params {

int create_default_file(const char* text) {
    char stored[2 * kTextSize];
    const std::size_t size = text::crlf(text, strnlen(text, kTextSize), stored);
    return platform::create_file_atomically("PARGAT.INI", stored, size);
}

}  // namespace params

int parse_gateway_parameters(const char* data, std::size_t size, GatewayParams& p,
                             AddIPRelTableEntryFn add_entry) {
    return parse_parameter_text(*revision::kReader.reader, data, size, p, add_entry);
}

}  // namespace qk
