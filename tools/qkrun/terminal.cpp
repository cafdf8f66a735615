// Whether the user's terminal shows UTF-8, for the companions' console text.
#include "runlog.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace qkrun {

#ifdef _WIN32

// The console shows UTF-8 when its output code page is 65001.
bool terminal_is_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

#else

// The locale's character set, as the C library would choose it: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty decides. Read from the
// environment itself, so that the answer does not depend on which locales
// the system has installed.
bool terminal_is_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v == nullptr || *v == '\0') continue;
        std::string s;
        for (const char* c = v; *c != '\0'; ++c) s += static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        return s.find("UTF-8") != std::string::npos || s.find("UTF8") != std::string::npos;
    }
    return false;
}

#endif

}  // namespace qkrun
