// Small text conventions every layer shares, written once: numbers read the
// way the C runtime's atoi reads them, line ends as the target's text mode
// stores them, and the log's Windows-1252 bytes as UTF-8. Pure functions:
// no file, no console, no operating system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qk::text {

// atoi-style over the bytes from begin up to end: leading white space, an
// optional sign, digits up to the first other byte; no digits give 0. Never
// reads at or past end; beyond 32 bits the value is held at the nearest
// 32-bit limit.
int read_number(const char* begin, const char* end);
// The same over a zero-terminated text; nullptr reads as 0.
int read_number(const char* text);

// The length of a text in a buffer of bound bytes: up to its first zero
// byte, never past the bound (the whole bound when there is no zero byte,
// as when a gateway filled the buffer to its end).
std::size_t length(const char* text, std::size_t bound);

// Each LF of the size bytes at in stored as CR LF, as the target's text mode
// writes it (a CR already before it is not special). out must hold 2 x size
// bytes; returns the count written.
std::size_t crlf(const char* in, std::size_t size, char* out);

// Windows-1252 bytes as UTF-8; the five bytes the code page leaves undefined
// keep their own number (U+0081, U+008D, U+008F, U+0090, U+009D).
std::string cp1252_to_utf8(std::string_view bytes);

// Appends the code point cp (below U+10000) to out as UTF-8.
void append_utf8(std::string& out, unsigned cp);

}  // namespace qk::text
