// Fixed-size record download: each record is stored as exactly its kind's
// number of bytes (zero bytes included), as a rule followed by a line end,
// in a text-mode data file. The configuration block download
// (config_block.cpp) stores its one block the same way.
#pragma once

#include <cstddef>

#include "declare.h"

namespace qk::download {

enum class FixedCall {
    Four,  // f(type, number, i, buf)
    Five,  // f(type, number, i, i, buf)
};

enum class Reading {
    Range,          // records first..last
    Single,         // record 0 once, after one Escape check
    HeaderCounted,  // header record 0, then records 1..count from the header
};

struct FixedMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    FixedCall call = FixedCall::Five;
    const char* mode = "a";     // "wt" starts the file afresh, "a" adds to it
    std::size_t size = 0;       // bytes stored per record
    bool newline = true;        // a line end after every record
    Reading reading = Reading::Range;
};

// Offset in the header record of the count of records that follow it.
constexpr std::size_t kCountOffset = 94;

struct Fixed {
    using Member = FixedMember;
    static void defaults(const Member& m);
    // 1 type, 2 number, 3 first, 4 last, 5 data file name; the header member
    // reads 1 type, 2 number, 3 data file name.
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

// Bytes of a configuration block of each kind 1..11, and the data file's
// mode: blocks are added to it, in text mode.
inline constexpr std::size_t kConfigBlockSize[] = {27, 23, 35, 36, 23, 38, 80, 97, 54, 32, 22};
inline constexpr int kConfigKinds = static_cast<int>(sizeof kConfigBlockSize / sizeof kConfigBlockSize[0]);
inline constexpr const char* kConfigFileMode = "a";

// One configuration block of a kind (1..11) of the command line.
struct ConfigMember {
    // The head of every declaration (tools/declare.h).
    const char* name = nullptr;
    const char* data_function = nullptr;
    int row = 0;
    Frame frame = Frame::Current;
    OpenFailure open_failure = OpenFailure::LogSkipClose;
};

struct Config {
    using Member = ConfigMember;
    // A kind outside 1..11 ends the run right after the arguments.
    static bool arguments_acceptable();
    static void defaults(const Member& m);
    // 1 type, 2 number, 3 kind, 4 data file name.
    static void arguments(const Member& m, int argc, char** argv);
    static void transfer(const Member& m);
};

// Shared with the configuration block download.
// Prints the record's text (up to its first zero byte, at most the buffer).
void echo_record(const char* buf, std::size_t buffer_size);
// Writes size bytes of the buffer, then a newline byte when asked to.
void store_record(platform::File* f, const char* buf, std::size_t size, bool newline);

}  // namespace qk::download

// QK_FIXED_TOOL(NAME, "function", .row = N, FixedMember fields...)
#define QK_FIXED_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::download::Fixed, NAME, FUNCTION, __VA_ARGS__)
// QK_CONFIG_TOOL(NAME, "function", .row = N, ConfigMember fields...)
#define QK_CONFIG_TOOL(NAME, FUNCTION, ...) QK_DECLARE_TOOL(qk::download::Config, NAME, FUNCTION, __VA_ARGS__)
