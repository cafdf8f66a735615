// Record downloads and uploads, and the memory dump.
#include <cstdint>
#include <iterator>
#include <string>

#include "defaults.h"
#include "handlers.h"
#include "library.h"
#include "qk/platform.h"
#include "qk/text.h"

namespace portallib::handlers {

namespace {

constexpr State& state = g_library.state;

// The record under index of the scale a read reaches, into buf.
int read_record(const Entry& e, const char* kind, int type, int number, int index, char* buf) {
    if (!buf) return kNoConnection;
    int terminal = 0;
    const Records* records = nullptr;
    if (int rc = state.read(type, number, kind, terminal, records)) return rc;
    auto it = records->find(index);
    if (it == records->end()) return kNoRecord;
    copy_out(it->second, buf, e.buffer - 1);
    return 0;
}

// The line kept under index on every scale a write reaches.
int write_line(const char* kind, int type, int number, int index, const char* line) {
    if (!line) return kNoConnection;
    const std::string bytes(line);
    return state.change(type, number, Reach::Writing, {kind},
                        [&](int, const char*, Records& records) { records[index] = bytes; });
}

}  // namespace

int stored(const Entry& e, int type, int number, int first, int, char* buf) {
    return read_record(e, e.kind, type, number, first, buf);
}

// plr: the sixth argument is ignored.
int stored(const Entry& e, int type, int number, int first, int, char* buf, int) {
    return read_record(e, e.kind, type, number, first, buf);
}

// relr: record 0.
int stored(const Entry& e, int type, int number, char* buf) { return read_record(e, e.kind, type, number, 0, buf); }

int stored(const Entry& e, int type, int number, int index, char* buf) {
    return read_record(e, e.kind, type, number, index, buf);
}

int bob_stored(const Entry& e, int type, int number, int first, int, char* buf, int selector) {
    const char* kind = bob_kind(selector);
    if (!kind) return kBadCommand;
    return read_record(e, kind, type, number, first, buf);
}

// Header record 0, when none is stored, counts the records from 1 on.
int totvnx_header(const Entry& e, int type, int number, int first, int, char* buf) {
    if (!buf) return kNoConnection;
    int terminal = 0;
    const Records* records = nullptr;
    if (int code = state.read(type, number, e.kind, terminal, records)) return code;
    auto it = records->find(first);
    if (it != records->end()) {
        copy_out(it->second, buf, e.buffer - 1);
        return 0;
    }
    if (first != 0) return kNoRecord;
    const long long counted = std::distance(records->upper_bound(0), records->end());
    copy_out(portallib::totvnx_header(type, number, counted), buf, e.buffer - 1);
    return 0;
}

// The stored block of a configuration kind, or the kind's default block.
int config_block(const Entry& e, int type, int number, int kind, char* buf) {
    if (!buf) return kNoConnection;
    int terminal = 0;
    const Records* records = nullptr;
    if (int code = state.read(type, number, e.kind, terminal, records)) return code;
    if (config_block_size(kind) == 0) return kBadCommand;
    auto it = records->find(kind);
    copy_out(it != records->end() ? it->second : default_config_block(kind, terminal), buf, e.buffer - 1);
    return 0;
}

// Exactly the byte count asked for, at most 65536.
int dump(const Entry& e, int type, int number, int address, int count, unsigned char* buf) {
    constexpr int kMaxDumpCount = 65536;
    if (!buf) return kNoConnection;
    if (count < 0 || count > kMaxDumpCount) return kBadCommand;
    int terminal = 0;
    const Records* memory = nullptr;
    if (int code = state.read(type, number, e.kind, terminal, memory)) return code;
    for (int k = 0; k < count; ++k)
        buf[k] = memory_byte(*memory, static_cast<std::uint32_t>(address) + static_cast<std::uint32_t>(k), terminal);
    return 0;
}

int store(const Entry& e, int type, int number, int first, int, const char* line) {
    return write_line(e.kind, type, number, first, line);
}

int store(const Entry& e, int type, int number, int index, const char* line) {
    return write_line(e.kind, type, number, index, line);
}

int bob_store(const Entry&, int type, int number, int first, int, const char* line, int selector) {
    const char* kind = bob_kind(selector);
    if (!kind) return kBadCommand;
    return write_line(kind, type, number, first, line);
}

// An ingredient text arrives without its CR and with the command line's
// range; it is kept under the index its own header names (from character 5,
// read like atoi), with CR LF added, so that a download of ingredient texts
// is a file the ingredient upload reads again.
int ingredient_store(const Entry& e, int type, int number, int, int, const char* record) {
    if (!record) return kNoConnection;
    const std::size_t length = std::strlen(record);
    const int index = length > 5 ? qk::text::read_number(record + 5) : 0;
    const std::string bytes = std::string(record, length) + "\r\n";
    return state.change(type, number, Reach::Writing, {e.kind},
                        [&](int, const char*, Records& records) { records[index] = bytes; });
}

}  // namespace portallib::handlers
