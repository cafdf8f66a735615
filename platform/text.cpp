/*
 * Locale-free helpers on raw bytes: a clamped decimal reader, a bounded length, newline expansion
 * to CR LF, and Windows-1252 to UTF-8 conversion, which maps each byte to a code point and encodes
 * it with append_utf8.
 */
#include "qk/text.h"

#include <climits>
#include <cstring>

namespace qk::text {
namespace {

// Space plus tab through carriage return, the same whatever the locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Windows-1252 0x80..0x9F.
constexpr unsigned short kHighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

int read_number(const char* p, const char* end) {
    if (p == nullptr) return 0;
    while (p != end && is_space(*p)) ++p;
    bool negative = false;
    // A sign counts only right after the blanks, so "- 5" reads as 0.
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long value = 0;
    for (; p != end && is_digit(*p); ++p) {
        // Held at the 32-bit limits: no overflow, whatever the digits.
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    // "3000000000" gives INT_MAX; "-2147483648" fits and gives INT_MIN exactly.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int read_number(const char* text) {
    return text == nullptr ? 0 : read_number(text, text + std::strlen(text));
}

std::size_t length(const char* text, std::size_t bound) {
    // A zero bound skips memchr and gives 0; with no NUL in the first bound bytes the result is
    // bound.
    const void* zero = bound > 0 ? std::memchr(text, 0, bound) : nullptr;
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : bound;
}

// out needs room for size bytes plus one per '\n'; an existing "\r\n" becomes "\r\r\n".
std::size_t crlf(const char* in, std::size_t size, char* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (in[i] == '\n') out[n++] = '\r';
        out[n++] = in[i];
    }
    return n;
}

// Three forms cover code points up to 0xFFFF, which holds every value cp1252_to_utf8 passes.
void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        // Bytes outside 0x80..0x9F keep their own value as the code point, so 0xE9 becomes C3 A9.
        append_utf8(out, b >= 0x80 && b <= 0x9F ? kHighBlock[b - 0x80] : b);
    }
    return out;
}

}  // namespace qk::text
