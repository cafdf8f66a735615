// The console's encoding on POSIX systems: the locale's variables. A source
// of its own so that a tool, which asks only this, links none of the code
// that starts programs.
#include <cstdlib>
#include <string>

#include "qk/platform.h"

namespace qk::platform {

void binary_console() {}

bool console_shows_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v == nullptr || *v == '\0') continue;
        std::string s;
        for (const char* c = v; *c != '\0'; ++c) s += static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        return s.find("UTF-8") != std::string::npos || s.find("UTF8") != std::string::npos;
    }
    return false;
}

bool consoles_take_utf8() { return true; }

}  // namespace qk::platform
