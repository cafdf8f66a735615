// The benchmark variant's front (PortalLib_bench, which bench/ loads; the
// library the tools load has none). Once the connection is open:
//
// PORTALLIB_SYNTHETIC_RECORDS=N (N from 1 to 4095): every download of a
// stored record (the range and index downloads whose handler is `stored` or
// `bob_stored`) answers at once an N-byte text made for the call, without
// journal, fault plan, addressing or store, so that a timing of a download
// measures the tool. The text is the line header of the call (type letter,
// number in two digits, index in seven), the digits 0 to 9 repeated, and
// CR LF, cut to N bytes and to the buffer.
//
// PORTALLIB_ACCEPT_ALL=1: every record upload is accepted at once, without
// journal, fault plan or storing.
//
// Every other call, and every call when neither is set, goes to the adapter.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "call.h"
#include "handlers.h"

namespace portallib {

// The text and its zero byte reach the buffer in whole 16-byte blocks (zeros
// after the zero byte, as far as the block and the buffer go): a caller that
// reads the record in blocks right after the call then takes each from one
// store, rather than waiting for several overlapping ones to land.
struct Synthetic {
    static constexpr std::size_t kLongest = 4095;  // N at most
    int state = -1;        // -1: setting not read yet; 0: off; 1: on
    std::size_t size = 0;  // N
    bool made = false;     // text holds the text of made_type, made_number
    int made_type = 0, made_number = 0;
    std::size_t digits_at = 0;  // where the seven index digits begin
    long long text_index = 0;   // the index whose digits the text holds
    // Bytes of the whole 16-byte blocks that hold the text and its zero byte;
    // 0 when the text is shorter than its header (cut through the digits).
    std::size_t blocks = 0;
    char text[kLongest + 1 + 16];  // the text, then zeros
};
extern Synthetic g_synthetic;

// Reads the setting (first call) and makes the text for a new destination:
// the rare part, kept out of the per-call path.
[[gnu::noinline]] void prepare_synthetic(int type, int number);
// Writes the seven digits of the index (of its magnitude, when it is
// negative; the lowest seven of a larger one) into the text.
[[gnu::noinline]] void write_index_digits(char* digits, long long index);
// PORTALLIB_ACCEPT_ALL: -1 not read yet, 0 off, 1 on ("1").
extern int g_accept_all;
[[gnu::noinline]] void read_accept_all();
// PORTALLIB_ACCEPT_ALL=1 and the connection open.
[[gnu::always_inline]] inline bool accept_all() {
    if (g_accept_all < 0) [[unlikely]] read_accept_all();
    return g_accept_all == 1 && g_library.state.connected;
}

// True when the synthetic mode answered the call (result 0, buffer filled).
[[gnu::always_inline]] inline bool synthetic_record(int type, int number, int index, char* buf, std::size_t cap) {
    Synthetic& s = g_synthetic;
    if (s.state == 0 || !g_library.state.connected || buf == nullptr) return false;
    if (!s.made || s.made_type != type || s.made_number != number) [[unlikely]] {
        prepare_synthetic(type, number);
        if (!s.made) return false;
    }
    char* const digits = s.text + s.digits_at;
    if (index != s.text_index) [[unlikely]] write_index_digits(digits, index);
    if (s.blocks != 0 && s.blocks <= cap + 1) [[likely]] {
        for (std::size_t k = 0; k < s.blocks; k += 16) std::memcpy(buf + k, s.text + k, 16);
    } else {  // cut to the buffer, or shorter than its header
        const std::size_t n = s.size < cap ? s.size : cap;
        std::memcpy(buf, s.text, n);
        buf[n] = '\0';
    }
    // The digits of the next index of a run are written now, long before the
    // next call copies them: a copy right after they were written would wait
    // for those single-byte stores to land. Counting up carries only through
    // the digits that change (and wraps at seven digits, as the lowest seven
    // of the next index do); counting down from a negative index rewrites them.
    const long long next = static_cast<long long>(index) + 1;
    if (index >= 0) [[likely]] {
        for (char* d = digits + 7; d-- != digits;) {
            if (*d != '9') {
                ++*d;
                break;
            }
            *d = '0';
        }
    } else {
        write_index_digits(digits, next);
    }
    s.text_index = next;
    return true;
}

struct SyntheticFront {
    // Every shape the front does not answer.
    template <class... Args>
    [[gnu::always_inline]] static int call(const Entry& entry, std::type_identity_t<Handler<Args...>> handler,
                                           Args... args) {
        return adapt<Args...>(entry, handler, args...);
    }

    // Downloads: ReadRange, ReadRangeWith, ReadIndex.
    [[gnu::always_inline]] static int call(const Entry& entry, Handler<int, int, int, int, char*> handler, int type,
                                           int number, int first, int last, char* buf) {
        if (handler == static_cast<Handler<int, int, int, int, char*>>(handlers::stored) &&
            synthetic_record(type, number, first, buf, entry.buffer - 1))
            return 0;
        return adapt<int, int, int, int, char*>(entry, handler, type, number, first, last, buf);
    }
    [[gnu::always_inline]] static int call(const Entry& entry, Handler<int, int, int, int, char*, int> handler,
                                           int type, int number, int first, int last, char* buf, int value) {
        if ((handler == static_cast<Handler<int, int, int, int, char*, int>>(handlers::stored) ||
             handler == handlers::bob_stored) &&
            synthetic_record(type, number, first, buf, entry.buffer - 1))
            return 0;
        return adapt<int, int, int, int, char*, int>(entry, handler, type, number, first, last, buf, value);
    }
    [[gnu::always_inline]] static int call(const Entry& entry, Handler<int, int, int, char*> handler, int type,
                                           int number, int index, char* buf) {
        if (handler == static_cast<Handler<int, int, int, char*>>(handlers::stored) &&
            synthetic_record(type, number, index, buf, entry.buffer - 1))
            return 0;
        return adapt<int, int, int, char*>(entry, handler, type, number, index, buf);
    }

    // Uploads: WriteRange, WriteRangeWith, WriteIndex.
    [[gnu::always_inline]] static int call(const Entry& entry, Handler<int, int, int, int, const char*> handler,
                                           int type, int number, int first, int last, const char* line) {
        if (accept_all()) return 0;
        return adapt<int, int, int, int, const char*>(entry, handler, type, number, first, last, line);
    }
    [[gnu::always_inline]] static int call(const Entry& entry, Handler<int, int, int, int, const char*, int> handler,
                                           int type, int number, int first, int last, const char* line, int value) {
        if (accept_all()) return 0;
        return adapt<int, int, int, int, const char*, int>(entry, handler, type, number, first, last, line, value);
    }
    [[gnu::always_inline]] static int call(const Entry& entry, Handler<int, int, int, const char*> handler, int type,
                                           int number, int index, const char* line) {
        if (accept_all()) return 0;
        return adapt<int, int, int, const char*>(entry, handler, type, number, index, line);
    }
};

}  // namespace portallib
