// The reading of the gateway parameter text, once it is in memory: the one
// reader of PARGAT.INI. The tools' frame reads the file and hands the text
// here; qkini and qkrun hand the same text here to show what a tool reads.
// Both revisions of the reader are data of the same code: the current one
// and the password tool's earlier one (680 characters, sections and
// terminals 0 to 31, no INGREDIENTS).
#pragma once

#include <cstddef>

#include "qk/frame.h"

namespace qk {

struct ParameterReader {
    std::size_t read_limit;    // characters that one read of the file takes
    int highest_scale;         // highest section and terminal number
    bool reads_ingredients;    // INGREDIENTS is a key
    const char* default_text;  // written when the file is missing (LF line ends)
    std::size_t default_size;  // its characters
};

extern const ParameterReader kCurrentReader;
extern const ParameterReader kEarlierReader;

// The text buffer of the reader: 999 characters and a terminating zero.
constexpr std::size_t kParameterTextSize = 1000;

// Told of every search the reader makes, in the reader's order: the key (or
// "[TABLE]"), the text searched (upper-cased, cut to the read limit, as the
// reader holds it) and where its first match is (nullptr: absent). Whoever
// wants to show a user why a value was read can follow the reader this way
// instead of searching the text a second time.
using KeyWatch = void (*)(void* context, const char* key, const char* text, const char* found);

// Reads the parameters from the first size bytes of data, as far as one read
// of the file takes them (reader.read_limit) and up to the first zero byte;
// case is ignored. Fills the fields whose keys are present and registers the
// relation table through add_entry (nullptr: 44, after the fields are read).
// Returns 0, 44 or 50 to 53.
int parse_parameter_text(const ParameterReader& reader, const char* data, std::size_t size,
                         GatewayParams& params, AddIPRelTableEntryFn add_entry,
                         KeyWatch watch = nullptr, void* context = nullptr);

// The initial values the current reader starts from: IP_DESTI 224.0.0.5,
// ports 2003, REINTENTS 4, TIMEOUT 2, DISPLAY 1, DEBUG 0, INGREDIENTS 10.
void initial_gateway_parameters(GatewayParams& params);

// The defaults step of the tools on the earlier revision: IP_DESTI
// 192.168.2.2, ports 2003, REINTENTS 3, TIMEOUT 2000, DISPLAY 0, DEBUG 0. The
// password tool's reader keeps them for every key absent from the file; the
// current reader, which the modem tool has, replaces them all.
void earlier_gateway_defaults(GatewayParams& params);

// Letters a to z become A to Z, up to the first zero byte.
void upper_case_text(char* text);

}  // namespace qk
