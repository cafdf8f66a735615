// Numbers as the target's C runtime reads them: one reader for the frame's
// command line and parameter file and for the emulator's record headers.
#include <climits>

#include "qk/platform.h"

namespace qk::platform {

int read_number(const char* text) {
    if (text == nullptr) return 0;
    const char* c = text;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r')) ++c;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    long long value = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        // Held at the 32-bit limits: no overflow, whatever the digits.
        if (value <= INT_MAX) value = value * 10 + (*c - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace qk::platform
