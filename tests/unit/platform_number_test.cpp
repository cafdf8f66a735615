// Numbers as the target's runtime reads them (atoi), for the command line,
// the parameter file and the emulator's record headers.

#include <gtest/gtest.h>

#include "qk/platform.h"

namespace {

TEST(PlatformNumber, ReadsLikeAtoiAndHoldsAtThe32BitLimits) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  \t\n\v\f\r-17abc", -17},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {" 1 2", 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
        {"-99999999999999999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qk::platform::read_number(c.text), c.value);
    }
    EXPECT_EQ(qk::platform::read_number(nullptr), 0);
}

}  // namespace
