// The console's encoding on Windows: binary standard streams, the console's
// code page. A source of its own so that a tool, which asks only this, links
// none of the code that starts programs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "qk/platform.h"

namespace qk::platform {

void binary_console() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool console_shows_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

bool consoles_take_utf8() { return false; }

}  // namespace qk::platform
