// The text conventions every layer shares (qk/text.h): the atoi-style
// number reader over a zero-terminated text and over a bounded range, LF
// stored as CR LF, the length of a text in a buffer, and Windows-1252 as
// UTF-8.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "qk/text.h"

namespace {

using qk::text::read_number;

TEST(TextNumber, ReadsLikeAtoiAndHoldsAtThe32BitLimits) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"42", 42},          {"  \t\n\v\f\r-17x", -17}, {"+8", 8},   {"", 0},
        {"abc", 0},          {"- 5", 0},                {"--5", 0},  {"2147483647", INT_MAX},
        {"2147483648", INT_MAX}, {"-2147483648", INT_MIN}, {"-2147483649", INT_MIN},
        {"000000000000000000000000000012", 12},         {"99999999999999999999999999999", INT_MAX},
        {"12\x00" "34", 12},  {"\xA0" "7", 0},       {"-", 0},    {"+-3", 0},
        {" 1 2", 1},         {"-99999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_number(c.text), c.value);
    }
    EXPECT_EQ(read_number(nullptr), 0);
}

// A bounded range is never read at or past its end, whatever follows it: the
// digits are in a heap block of their exact size, so the sanitizer build
// sees any read beyond it.
TEST(TextNumber, BoundedRangeStopsAtItsEnd) {
    const std::string digits = "  -123456";
    const auto block = std::make_unique<char[]>(digits.size());
    digits.copy(block.get(), digits.size());
    const char* end = block.get() + digits.size();
    EXPECT_EQ(read_number(block.get(), end), -123456);
    EXPECT_EQ(read_number(block.get(), end - 3), -123);
    EXPECT_EQ(read_number(block.get(), block.get() + 3), 0);  // "  -": no digits
    EXPECT_EQ(read_number(end, end), 0);
}

TEST(TextLineEnds, EachLfStoredAsCrLf) {
    const std::string in("a\nb\r\n\n\0c", 8);
    char out[16];
    const std::size_t n = qk::text::crlf(in.data(), in.size(), out);
    EXPECT_EQ(std::string(out, n), std::string("a\r\nb\r\r\n\r\n\0c", 11));
    EXPECT_EQ(qk::text::crlf(in.data(), 0, out), 0u);
}

TEST(TextLength, UpToTheFirstZeroByteNeverPastTheBound) {
    const char filled[4] = {'a', 'b', 'c', 'd'};  // no zero byte
    EXPECT_EQ(qk::text::length(filled, sizeof filled), 4u);
    EXPECT_EQ(qk::text::length("ab\0cd", 5), 2u);
    EXPECT_EQ(qk::text::length("ab", 1), 1u);
    EXPECT_EQ(qk::text::length(filled, 0), 0u);
}

TEST(TextEncoding, Windows1252AsUtf8) {
    EXPECT_EQ(qk::text::cp1252_to_utf8("Can\xB4t open"), "Can\u00B4t open");
    EXPECT_EQ(qk::text::cp1252_to_utf8("funci\xF3n"), "funci\u00F3n");
    EXPECT_EQ(qk::text::cp1252_to_utf8("\x80\x8A\x9F"), "\u20AC\u0160\u0178");
    EXPECT_EQ(qk::text::cp1252_to_utf8("\x81\x9D"), "\u0081\u009D");  // undefined: their own number
    EXPECT_EQ(qk::text::cp1252_to_utf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(qk::text::cp1252_to_utf8("\xA0\xFF"), "\u00A0\u00FF");
}

}  // namespace
