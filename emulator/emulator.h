// What every part of the emulator library shares: the codes it answers, the
// row of the entry-point table that a call carries, and its notes on
// standard error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace portallib {

// Result codes.
constexpr int kNoConnection = -1;   // data call without an open connection, or a null pointer
constexpr int kNoAnswer = 3;        // the scale's store cannot be read
constexpr int kNoRecord = 8;        // nothing stored under that index, or a file the library cannot use
constexpr int kBadCommand = 9;      // an argument the scale does not know
constexpr int kBadDestination = 21; // destination letter other than S or T
constexpr int kNoScale = 30;        // no relation-table entry for the destination

// An entry point as the emulator sees it: its row of the table
// (qk/gateway_entry_points.inc).
struct Entry {
    const char* name;
    const char* kind;    // the store its records are kept in
    std::size_t buffer;  // bytes of the caller's buffer it may fill
    bool addressed;      // its first two arguments are a destination
};

// A note on standard error: "portallib: <text>".
void warn(const std::string& text);

// Copies at most cap bytes and a terminating zero into buf (which holds
// cap + 1 bytes): the library never writes past a caller's buffer.
inline void copy_out(const std::string& bytes, char* buf, std::size_t cap) {
    const std::size_t n = std::min(bytes.size(), cap);
    std::memcpy(buf, bytes.data(), n);
    buf[n] = '\0';
}

}  // namespace portallib
